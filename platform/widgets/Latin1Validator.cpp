#include "platform/widgets/Latin1Validator.h"

#include "platform/widgets/MaskedEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

bool isLatin1(QChar c) { return c.unicode() <= 0xFF; }

// The document's own marks for line and paragraph breaks and frame edges: they become line breaks or nothing
// in the plain text, never characters of their own.
bool isDocumentMark(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c.unicode() == 0xFDD0
        || c.unicode() == 0xFDD1;
}

QChar withCase(QChar c, Latin1Validator::LetterCase letterCase)
{
    QChar changed = c;
    if (letterCase == Latin1Validator::LetterCase::Upper)
        changed = c.toUpper();
    else if (letterCase == Latin1Validator::LetterCase::Lower)
        changed = c.toLower();
    return isLatin1(changed) ? changed : c;
}

// Watches one memo: its key presses and input-method commits, and its document's changes.
class Latin1MemoGuard : public QObject
{
public:
    Latin1MemoGuard(QWidget* memo, QTextDocument* document)
        : QObject(memo)
        , m_document(document)
    {
        memo->installEventFilter(this);
        connect(document, &QTextDocument::contentsChange, this, &Latin1MemoGuard::removeForeign);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QString typed;
        if (event->type() == QEvent::KeyPress)
            typed = static_cast<QKeyEvent*>(event)->text();
        else if (event->type() == QEvent::InputMethod)
            typed = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!IsLatin1(typed)) {
            QApplication::beep();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void removeForeign(int position, int /*removed*/, int added)
    {
        if (m_removing || added <= 0)
            return;
        m_removing = true; // the removal below changes the document again
        QTextCursor cursor(m_document);
        // From the end, so that the positions still to visit do not move.
        for (int i = position + added - 1; i >= position; --i) {
            const QChar c = m_document->characterAt(i);
            if (isLatin1(c) || isDocumentMark(c))
                continue;
            int start = i;
            while (start > position && !isLatin1(m_document->characterAt(start - 1))
                && !isDocumentMark(m_document->characterAt(start - 1)))
                --start;
            cursor.setPosition(start);
            cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            i = start;
        }
        m_removing = false;
    }

    QTextDocument* m_document;
    bool m_removing = false;
};

} // namespace

bool IsLatin1(QStringView text) { return std::all_of(text.begin(), text.end(), isLatin1); }

Latin1Validator::Latin1Validator(QObject* parent, LetterCase letterCase)
    : QValidator(parent)
    , m_case(letterCase)
{
}

QValidator::State Latin1Validator::validate(QString& input, int& /*pos*/) const
{
    if (!IsLatin1(input))
        return Invalid;
    if (m_case != LetterCase::AsTyped)
        std::transform(input.begin(), input.end(), input.begin(), [this](QChar c) { return withCase(c, m_case); });
    return Acceptable;
}

void RestrictToLatin1(QLineEdit* edit, Latin1Validator::LetterCase letterCase)
{
    if (qobject_cast<MaskedEdit*>(edit))
        return;
    edit->setValidator(new Latin1Validator(edit, letterCase));
}

void RestrictToLatin1(QPlainTextEdit* memo) { new Latin1MemoGuard(memo, memo->document()); }

void RestrictToLatin1(QTextEdit* memo) { new Latin1MemoGuard(memo, memo->document()); }
