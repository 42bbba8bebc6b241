#pragma once
// Edit boxes that take only what ISO 8859-1 can hold.

#include <QStringView>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// The database holds its texts in ISO 8859-1. A box that takes only what that character set can hold never
// hands over a text that would be altered on its way there.
bool IsLatin1(QStringView text);

// For a QLineEdit: refuses any text with a character beyond ISO 8859-1, so a typed "€" or a paste holding one
// does not go in; a text with a control character (C0, DEL or C1: a pasted tab, line break or NUL) is refused
// the same way. It can also set the letter case as the operator types (the upper-case state and IBGE boxes,
// the lower-case e-mail); a letter whose other case lies outside ISO 8859-1 ("ÿ", "ß", "µ") stays as typed.
class Latin1Validator : public QValidator
{
public:
    enum class LetterCase { AsTyped, Upper, Lower };

    explicit Latin1Validator(QObject* parent = nullptr, LetterCase letterCase = LetterCase::AsTyped);

    State validate(QString& input, int& pos) const override;

private:
    LetterCase m_case;
};

// Gives `edit` a Latin1Validator owned by it. A MaskedEdit is left as it is: its mask takes ASCII only, and its
// own validator must stay.
void RestrictToLatin1(QLineEdit* edit, Latin1Validator::LetterCase letterCase = Latin1Validator::LetterCase::AsTyped);

// For a memo: a typed or composed character beyond ISO 8859-1 is refused with a beep; characters beyond it, and
// control characters (C0, DEL, C1: a tab, a NUL), that arrive by any other way (a paste, a drop, the program's
// own setPlainText) are taken out of what was inserted, so the memo shows exactly what will be stored. Line
// breaks stay.
void RestrictToLatin1(QPlainTextEdit* memo);
void RestrictToLatin1(QTextEdit* memo);

// Keeps a Latin-1 memo's text within `maxLength` characters as it is sent, each line break counting as the two
// characters "\r\n": a key, a paste, a drop or the program's own text that would go beyond it is refused whole,
// with a beep, and the memo keeps the text it had (setPlainText empties it first); a text already longer when the
// limit is set loses its end. 0 lifts the limit.
void LimitSentLength(QPlainTextEdit* memo, int maxLength);
