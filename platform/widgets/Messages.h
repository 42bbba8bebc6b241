#pragma once

#include <QString>
#include <QStringList>

// Every message of the program goes through here: a plain modal box with the text and an OK button, no icon and
// no question, centred on the screen rather than on any window. The program never asks the operator anything.
void MostrarMensagem(const QString& texto);

// While one exists, MostrarMensagem records its texts here instead of showing a box, so a test never waits on a
// modal window. Captures nest; destroying one gives the seam back to the one before it, or to the box.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const QStringList& texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    friend void MostrarMensagem(const QString& texto);

    QStringList m_texts;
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
