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
    void exibir()
    {
        const bool ocupado = QApplication::overrideCursor() != nullptr;
        if (ocupado)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        exec();
        if (ocupado)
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

void MostrarMensagem(const QString& texto)
{
    if (g_capture) {
        g_capture->m_texts.append(texto);
        if (g_capture->m_aoMostrar)
            g_capture->m_aoMostrar(texto);
        return;
    }
    ScreenCentredBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText); // a server's error text may hold "<" and must read as it came
    box.setText(texto);
    box.setStandardButtons(QMessageBox::Ok);
    box.exibir();
}

Resposta Perguntar(const QString& texto, Resposta padrao, bool comCancelar)
{
    if (g_capture) {
        g_capture->m_questions.append(texto);
        if (g_capture->m_aoMostrar)
            g_capture->m_aoMostrar(texto);
        if (g_capture->m_answers.empty())
            return padrao;
        const Resposta r = g_capture->m_answers.front();
        g_capture->m_answers.pop_front();
        return r;
    }
    ScreenCentredBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(texto);
    QPushButton* sim = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* nao = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    QPushButton* cancelar = comCancelar ? box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(padrao == Resposta::Sim ? sim : padrao == Resposta::Nao || !cancelar ? nao : cancelar);
    box.setEscapeButton(cancelar ? cancelar : nao);
    box.exibir();
    if (box.clickedButton() == sim)
        return Resposta::Sim;
    if (box.clickedButton() == nao)
        return Resposta::Nao;
    return cancelar ? Resposta::Cancelar : Resposta::Nao;
}

void AbrirPasta(const QString& pasta)
{
    if (g_capture) {
        g_capture->m_folders.append(pasta);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(pasta));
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
