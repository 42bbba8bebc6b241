// Edit boxes that take only what ISO 8859-1 can hold.
#include "platform/widgets/Latin1Validator.h"

#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"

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

bool isLatin1(QChar c)
{
    return c.unicode() <= 0xFF;
}

// C0 and C1 controls and DEL: nothing an NF-e can carry, and invisible in a box.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

bool acceptable(QChar c)
{
    return isLatin1(c) && !isControl(c);
}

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
        , m_before(document->toRawText())
    {
        setObjectName(kName);
        memo->installEventFilter(this);
        connect(document, &QTextDocument::contentsChange, this, &Latin1MemoGuard::guard);
    }

    // The memo's guard, made on first use: one per memo, however many settings it gets.
    static Latin1MemoGuard* of(QWidget* memo, QTextDocument* document)
    {
        // Found by name: without a meta-object of its own, a search by type would take any child.
        auto* guard = dynamic_cast<Latin1MemoGuard*>(memo->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
        return guard ? guard : new Latin1MemoGuard(memo, document);
    }

    void setMaxLength(int maxLength)
    {
        m_maxLength = maxLength;
        const int total = sentLength();
        if (m_maxLength > 0 && total > m_maxLength) {
            m_removing = true;
            cut(total - m_maxLength);
            m_removing = false;
        }
        m_before = m_document->toRawText();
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
            Beep();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void guard(int position, int removed, int added)
    {
        if (m_removing)
            return;
        m_removing = true; // the changes below change the document again
        if (added > 0)
            removeForeign(position, added);
        if (m_maxLength > 0 && sentLength() > m_maxLength) {
            // Refused whole, as a key is: a paste cut to fit would lose its end without the operator seeing where.
            Beep();
            undo(position, removed);
        }
        m_before = m_document->toRawText();
        m_removing = false;
    }

    void removeForeign(int position, int added)
    {
        QTextCursor cursor(m_document);
        // The document ends in a mark of its own, which no change inserts.
        const int end = std::min(position + added, m_document->characterCount() - 1);
        // From the end, so that the positions still to visit do not move.
        for (int i = end - 1; i >= position; --i) {
            const QChar c = m_document->characterAt(i);
            if (acceptable(c) || isDocumentMark(c))
                continue;
            int start = i;
            while (start > position && !acceptable(m_document->characterAt(start - 1))
                && !isDocumentMark(m_document->characterAt(start - 1)))
                --start;
            cursor.setPosition(start);
            cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            i = start;
        }
    }

    // Puts back the document as it was before the change at `position`, in the change's own undo step, so that
    // undoing goes past it. The counts Qt reports may reach beyond the text (into the document's closing mark);
    // what follows the change is the same before and after it.
    void undo(int position, int removed)
    {
        const int before = static_cast<int>(m_before.size());
        const int after = before - std::min(before, position + removed);
        const int now = m_document->characterCount() - 1;
        QTextCursor cursor(m_document);
        cursor.joinPreviousEditBlock();
        cursor.setPosition(position);
        cursor.setPosition(now - after, QTextCursor::KeepAnchor);
        cursor.insertText(m_before.mid(position, before - after - position));
        cursor.endEditBlock();
    }

    // The memo's text as it is sent: every line break is the two characters "\r\n".
    int sentLength() const
    {
        const QString text = m_document->toPlainText();
        return static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
    }

    // Takes at least `excess` sent characters off the end of the text, a line break whole.
    void cut(int excess)
    {
        const int end = m_document->characterCount() - 1;
        int from = end;
        while (from > 0 && excess > 0) {
            --from;
            excess -= isDocumentMark(m_document->characterAt(from)) ? 2 : 1;
        }
        QTextCursor cursor(m_document);
        cursor.setPosition(from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

    static inline const QString kName = QStringLiteral("Latin1MemoGuard");

    QTextDocument* m_document;
    QString m_before; // the text as it stood after the last change, with its own marks and no-break spaces
    bool m_removing = false;
    int m_maxLength = 0;
};

} // namespace

bool IsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isLatin1);
}

Latin1Validator::Latin1Validator(QObject* parent, LetterCase letterCase)
    : QValidator(parent)
    , m_case(letterCase)
{
}

QValidator::State Latin1Validator::validate(QString& input, int& /*pos*/) const
{
    if (!std::all_of(input.begin(), input.end(), acceptable))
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

void RestrictToLatin1(QPlainTextEdit* memo)
{
    Latin1MemoGuard::of(memo, memo->document());
}

void RestrictToLatin1(QTextEdit* memo)
{
    Latin1MemoGuard::of(memo, memo->document());
}

void LimitSentLength(QPlainTextEdit* memo, int maxLength)
{
    Latin1MemoGuard::of(memo, memo->document())->setMaxLength(maxLength);
}
