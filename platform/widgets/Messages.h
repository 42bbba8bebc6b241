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
