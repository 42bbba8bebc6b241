// Every message box and question of the program, and the seam tests read them through.
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

namespace {

MessageCapture* g_capture = nullptr; // widgets live on one thread: no lock
BeepCount* g_beeps = nullptr;

// QMessageBox settles its size only while it is being shown, so the centring waits for the show event.
class ScreenCentredBox : public QMessageBox
{
public:
    // A box can come in the middle of long work that shows the busy cursor: it gets the usual pointer.
    void execWithPointer()
    {
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        exec();
        if (busy)
            QApplication::restoreOverrideCursor();
    }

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

MessageCapture::~MessageCapture()
{
    g_capture = m_previous;
}

void ShowMessage(const QString& text)
{
    if (g_capture) {
        g_capture->m_texts.append(text);
        if (g_capture->m_onShow)
            g_capture->m_onShow(text);
        return;
    }
    ScreenCentredBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText); // a server's error text may hold "<" and must read as it came
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.execWithPointer();
}

Answer Ask(const QString& text, Answer preferred, bool withCancel)
{
    if (g_capture) {
        g_capture->m_questions.append(text);
        if (g_capture->m_onShow)
            g_capture->m_onShow(text);
        if (g_capture->m_answers.empty())
            return preferred;
        const Answer queued = g_capture->m_answers.front();
        g_capture->m_answers.pop_front();
        return queued;
    }
    ScreenCentredBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    QPushButton* cancel = withCancel ? box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(preferred == Answer::Yes ? yes : preferred == Answer::No || !cancel ? no : cancel);
    box.setEscapeButton(cancel ? cancel : no);
    box.execWithPointer();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return cancel ? Answer::Cancel : Answer::No;
}

void OpenFolder(const QString& folder)
{
    if (g_capture) {
        g_capture->m_folders.append(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

BeepCount::BeepCount()
    : m_previous(g_beeps)
{
    g_beeps = this;
}

BeepCount::~BeepCount()
{
    g_beeps = m_previous;
}

void Beep()
{
    if (g_beeps) {
        ++g_beeps->m_count;
        return;
    }
    QApplication::beep();
}
