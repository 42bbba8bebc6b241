// Every message box and question of the program, and the seam tests read them through.
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

namespace {

MessageCapture* g_capture = nullptr;
std::function<void(Shown, const QString&)> g_log; // widgets live on one thread: no lock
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
    // Ctrl+C copies the whole text, on every system (the toolkit does it only on Windows); a selection made in the
    // text copies itself.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(text());
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QWidget* active = QApplication::activeWindow();
        QScreen* screen = active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        // The frame, title bar included, is centred: in a 1920x1040 area at (0,0), a 400x200 frame
        // lands at (760,420).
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

void SetMessageLog(std::function<void(Shown, const QString&)> log)
{
    g_log = std::move(log);
}

void ShowMessage(const QString& text)
{
    if (g_log)
        g_log(Shown::Message, text);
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
    // The operator copies what support needs, with the mouse or Ctrl+C, instead of writing it down.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setStandardButtons(QMessageBox::Ok);
    box.execWithPointer();
}

namespace {

Answer Logged(Answer answer)
{
    if (g_log)
        g_log(Shown::Answer,
            answer == Answer::Yes      ? QStringLiteral("Sim")
                : answer == Answer::No ? QStringLiteral("Não")
                                       : QStringLiteral("Cancelar"));
    return answer;
}

} // namespace

Answer Ask(const QString& text, Answer preferred, bool withCancel)
{
    if (g_log)
        g_log(Shown::Question, text);
    if (g_capture) {
        g_capture->m_questions.append(text);
        if (g_capture->m_onShow)
            g_capture->m_onShow(text);
        if (g_capture->m_answers.empty())
            return Logged(g_capture->m_unqueued.value_or(preferred));
        const Answer queued = g_capture->m_answers.front();
        g_capture->m_answers.pop_front();
        return Logged(queued);
    }
    ScreenCentredBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    QPushButton* cancel = withCancel ? box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(preferred == Answer::Yes ? yes : preferred == Answer::No || !cancel ? no : cancel);
    box.setEscapeButton(cancel ? cancel : no);
    box.execWithPointer();
    if (box.clickedButton() == yes)
        return Logged(Answer::Yes);
    if (box.clickedButton() == no)
        return Logged(Answer::No);
    return Logged(cancel ? Answer::Cancel : Answer::No);
}

// The box of a notice: the same box, shown without a loop of its own, gone once closed.
class Notice::Box : public ScreenCentredBox
{
};

Notice::Notice(const QString& text)
    : m_text(text)
{
    if (g_log)
        g_log(Shown::Message, text);
    if (g_capture) {
        m_capture = g_capture;
        g_capture->m_texts.append(text);
        g_capture->m_notices.append(text);
        if (g_capture->m_onShow)
            g_capture->m_onShow(text);
        return;
    }
    m_box = new Box;
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->setWindowTitle(QGuiApplication::applicationDisplayName());
    m_box->setIcon(QMessageBox::NoIcon);
    m_box->setTextFormat(Qt::PlainText);
    m_box->setText(text);
    m_box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_box->setStandardButtons(QMessageBox::Ok);
    m_box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(m_box, &QObject::destroyed, [this] { m_box = nullptr; });
    m_box->show();
}

Notice::~Notice()
{
    if (m_capture) {
        m_capture->m_notices.removeOne(m_text);
        return;
    }
    if (m_box) {
        QObject::disconnect(m_box, &QObject::destroyed, nullptr, nullptr);
        m_box->close();
    }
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
