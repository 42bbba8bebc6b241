#pragma once
// Every message box and question of the program, and the seam tests read them through.

#include "platform/Answer.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Every message of the program goes through here: a plain modal box with the text and an OK button, no icon,
// centred on the screen rather than on any window.
void ShowMessage(const QString& text);

// The few choices the operator must make (a run that would repeat notes, a record to discard, a note only the
// management system can tell about): a box of the same kind with "Sim" and "Não", and "Cancelar" when asked for.
// The default button, the one Enter presses, is `preferred`; Esc answers Cancel, or No when there is no Cancel.
// Yes, No and Cancel are the buttons "Sim", "Não" and "Cancelar".
Answer Ask(const QString& text, Answer preferred, bool withCancel = false);

// Where every text and question goes as it is shown, captured or not, and every answer given (its button's
// caption): the program's log. None: nowhere.
enum class Shown { Message, Question, Answer };
void SetMessageLog(std::function<void(Shown, const QString&)> log);

// Opens a folder in the system's file manager, for the operator to find a file just saved.
void OpenFolder(const QString& folder);

// A message about something under way, which must not outlive it: a box like ShowMessage's that the program does
// not wait on, and that goes away when the Notice is destroyed (the work it speaks of is over), or earlier with its
// OK. Logged and captured as ShowMessage's texts are.
class Notice
{
public:
    explicit Notice(const QString& text);
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

private:
    class Box;
    Box* m_box = nullptr; // none under a capture
    class MessageCapture* m_capture = nullptr;
    QString m_text;
};

// While one exists, ShowMessage records its texts here instead of showing a box, so a test never waits on a
// modal window. Captures nest; destroying one gives the seam back to the one before it, or to the box.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const QStringList& texts() const { return m_texts; }
    void clear()
    {
        m_texts.clear();
        m_questions.clear();
        m_folders.clear();
    }

    // Questions are recorded apart and answered in turn from `queueAnswer`; with none left, the default answers.
    const QStringList& questions() const { return m_questions; }
    // Folders OpenFolder was asked to open, none of them opened.
    const QStringList& folders() const { return m_folders; }
    // The texts of the notices still up, in the order shown (each is among texts() too).
    const QStringList& openNotices() const { return m_notices; }
    void queueAnswer(Answer answer) { m_answers.push_back(answer); }
    // With none queued, `answer` answers every question instead of its default (a test that runs again and again
    // on purpose).
    void answerUnqueuedWith(Answer answer) { m_unqueued = answer; }

    // Called with each text or question as it comes, while the program waits on it as on a box: a test reads the
    // window as the operator sees it behind the box. None: nothing is called.
    void onShow(std::function<void(const QString&)> observer) { m_onShow = std::move(observer); }

private:
    friend void ShowMessage(const QString& text);
    friend Answer Ask(const QString& text, Answer preferred, bool withCancel);
    friend void OpenFolder(const QString& folder);
    friend class Notice;

    QStringList m_texts;
    QStringList m_notices;
    QStringList m_questions;
    QStringList m_folders;
    std::deque<Answer> m_answers;
    std::optional<Answer> m_unqueued;
    std::function<void(const QString&)> m_onShow;
    MessageCapture* m_previous;
};

// Every refusal of a box beeps through here: a key, a paste or a drop that does not go in.
void Beep();

// While one exists, Beep counts instead of sounding, so a test can tell a refusal from a silent cut. Counts nest as
// captures do.
class BeepCount
{
public:
    BeepCount();
    ~BeepCount();
    BeepCount(const BeepCount&) = delete;
    BeepCount& operator=(const BeepCount&) = delete;

    int count() const { return m_count; }

private:
    friend void Beep();

    int m_count = 0;
    BeepCount* m_previous;
};
