#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace {

MessageCapture* g_capture = nullptr; // widgets live on one thread: no lock
BeepCount* g_beeps = nullptr;

// QMessageBox settles its size only while it is being shown, so the centring waits for the show event.
class ScreenCentredBox : public QMessageBox
{
protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QWidget* active = QApplication::activeWindow();
        QScreen* screen = active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

MessageCapture::MessageCapture()
    : m_previous(g_capture)
{
    g_capture = this;
}

MessageCapture::~MessageCapture() { g_capture = m_previous; }

void MostrarMensagem(const QString& texto)
{
    if (g_capture) {
        g_capture->m_texts.append(texto);
        return;
    }
    ScreenCentredBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText); // a server's error text may hold "<" and must read as it came
    box.setText(texto);
    box.setStandardButtons(QMessageBox::Ok);
    // A message can come in the middle of long work that shows the busy cursor: the box gets the usual pointer.
    const bool ocupado = QApplication::overrideCursor() != nullptr;
    if (ocupado)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (ocupado)
        QApplication::restoreOverrideCursor();
}

BeepCount::BeepCount()
    : m_previous(g_beeps)
{
    g_beeps = this;
}

BeepCount::~BeepCount() { g_beeps = m_previous; }

void Beep()
{
    if (g_beeps) {
        ++g_beeps->m_count;
        return;
    }
    QApplication::beep();
}
