// The masks of the masked edit boxes: their positions, and texts laid onto them.
#include "platform/widgets/EditMask.h"

#include <algorithm>

namespace {

// Turns a mask string into a list of typed positions once, in the constructor, and then answers
// questions about contents that the caller keeps as a string of cells. The object stores no
// contents itself, and the methods index cells by mask position, so a cells string needs at least
// size() characters. Contents come in through cellsFromText or fill, both of which put each
// character through accept. They go out through text, which aligns the optional runs first, or
// through display, which leaves them where they stand.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isOptional(EditMask::Kind kind)
{
    return kind == EditMask::Kind::OptionalDigit || kind == EditMask::Kind::OptionalAlphanumeric;
}

} // namespace

EditMask::EditMask(QStringView mask)
    : m_source(mask.toString())
{
    qsizetype i = 0;
    if (mask.startsWith(u'!')) {
        m_leadingBlanks = true;
        i = 1;
    }
    for (; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u';')
            break;
        // The escaped character is consumed here, so "\;" gives a literal and does not end the
        // positions. A backslash that ends the mask has nothing to escape and becomes a literal
        // itself.
        if (c == u'\\' && i + 1 < mask.size()) {
            m_positions.push_back({Kind::Literal, mask[++i]});
            continue;
        }
        switch (c.unicode()) {
        case u'0':
            m_positions.push_back({Kind::RequiredDigit, {}});
            break;
        case u'9':
            m_positions.push_back({Kind::OptionalDigit, {}});
            break;
        case u'A':
            m_positions.push_back({Kind::OptionalAlphanumeric, {}});
            break;
        default:
            m_positions.push_back({Kind::Literal, c});
        }
    }
    // Without a ";" the member defaults stand: literals kept in the text, "_" as the blank.
    if (i >= mask.size())
        return;
    const QStringView rest = mask.mid(i + 1);
    const qsizetype second = rest.indexOf(u';');
    const QStringView literals = second < 0 ? rest : rest.left(second);
    // Only a section that is exactly "0" drops the literals. For "00;0;_" the rest is "0;_", so
    // second is 1, the literals section is "0" and the blank is "_".
    m_literalsInText = literals != u"0";
    if (second >= 0 && second + 1 < rest.size())
        m_blank = rest[second + 1];
}

// An index outside the mask, such as the -1 of a failed search, counts as no input, so accept
// refuses it too.
bool EditMask::isInput(qsizetype i) const
{
    return i >= 0 && i < size() && m_positions[static_cast<std::size_t>(i)].kind != Kind::Literal;
}

bool EditMask::isRequired(qsizetype i) const
{
    return i >= 0 && i < size() && m_positions[static_cast<std::size_t>(i)].kind == Kind::RequiredDigit;
}

QChar EditMask::accept(qsizetype i, QChar c) const
{
    if (!isInput(i))
        return {};
    // Digits fit every input kind, so only letters depend on the kind below.
    if (isAsciiDigit(c))
        return c;
    if (m_positions[static_cast<std::size_t>(i)].kind != Kind::OptionalAlphanumeric)
        return {};
    if (c >= u'A' && c <= u'Z')
        return c;
    if (c >= u'a' && c <= u'z')
        return c.toUpper();
    return {};
}

qsizetype EditMask::nextInput(qsizetype from) const
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < size(); ++i)
        if (isInput(i))
            return i;
    return -1;
}

qsizetype EditMask::previousInput(qsizetype before) const
{
    for (qsizetype i = std::min(before, size()) - 1; i >= 0; --i)
        if (isInput(i))
            return i;
    return -1;
}

QString EditMask::blankCells() const
{
    QString cells;
    cells.reserve(size());
    for (const Position& p : m_positions)
        cells.append(p.kind == Kind::Literal ? p.literal : QChar(u' '));
    return cells;
}

bool EditMask::isBlank(const QString& cells) const
{
    return firstFilled(cells) < 0;
}

qsizetype EditMask::firstFilled(const QString& cells) const
{
    // The isInput test keeps a literal that is itself a space from being taken for a blank.
    for (qsizetype i = 0; i < size(); ++i)
        if (isInput(i) && cells[i] != u' ')
            return i;
    return -1;
}

qsizetype EditMask::firstMissing(const QString& cells) const
{
    for (qsizetype i = 0; i < size(); ++i)
        if (isRequired(i) && cells[i] == u' ')
            return i;
    return -1;
}

qsizetype EditMask::firstBlank(const QString& cells) const
{
    for (qsizetype i = 0; i < size(); ++i)
        if (isInput(i) && cells[i] == u' ')
            return i;
    return -1;
}

QString EditMask::aligned(const QString& cells) const
{
    QString out = cells;
    qsizetype i = 0;
    while (i < size()) {
        const Kind kind = m_positions[static_cast<std::size_t>(i)].kind;
        if (!isOptional(kind)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        QString filled;
        // A run ends where the kind changes, so a "9" beside an "A" is aligned apart from it. Gaps
        // inside a run close up: "1 2" under "999" becomes "12 ", or " 12" with a leading "!".
        while (end < size() && m_positions[static_cast<std::size_t>(end)].kind == kind) {
            if (cells[end] != u' ')
                filled.append(cells[end]);
            ++end;
        }
        const qsizetype blanks = end - i - filled.size();
        const QString run = m_leadingBlanks ? QString(blanks, u' ') + filled : filled + QString(blanks, u' ');
        out.replace(i, end - i, run);
        i = end;
    }
    return out;
}

QString EditMask::text(const QString& cells) const
{
    // Alignment needs the literals in place, because they separate the runs and keep cells and
    // positions in step.
    const QString all = aligned(cells);
    if (m_literalsInText)
        return all;
    QString inputs;
    for (qsizetype i = 0; i < size(); ++i)
        if (isInput(i))
            inputs.append(all[i]);
    return inputs;
}

QString EditMask::display(const QString& cells, QChar blank) const
{
    QString out = cells;
    for (qsizetype i = 0; i < size(); ++i)
        if (isInput(i) && cells[i] == u' ')
            out[i] = blank;
    return out;
}

bool EditMask::laidOutLikeMask(QStringView text, bool withLiterals) const
{
    if (!withLiterals) {
        qsizetype inputs = 0;
        for (qsizetype i = 0; i < size(); ++i)
            inputs += isInput(i) ? 1 : 0;
        return text.size() == inputs;
    }
    if (text.size() != size())
        return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (!isInput(i) && text[i] != m_positions[static_cast<std::size_t>(i)].literal)
            return false;
    return true;
}

QString EditMask::cellsFromText(QStringView text) const
{
    QString cells = blankCells();
    const bool withLiterals = laidOutLikeMask(text, true);
    // A text without literals counts as laid out only when the mask drops them. Under
    // "00000\-999;0;_", "0131 100" then keeps its fifth position blank, where fill would skip the
    // space and shift the later digits left.
    if (!withLiterals && !(!m_literalsInText && laidOutLikeMask(text, false))) {
        fill(cells, 0, text);
        return cells;
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!isInput(i)) {
            k += withLiterals ? 1 : 0;
            continue;
        }
        // A refused character, a space or "_" for instance, still uses up its place in the text
        // and leaves the cell blank.
        const QChar c = accept(i, text[k++]);
        if (!c.isNull())
            cells[i] = c;
    }
    return cells;
}

qsizetype EditMask::fill(QString& cells, qsizetype from, QStringView text) const
{
    qsizetype p = from;
    for (const QChar c : text) {
        const qsizetype q = nextInput(p);
        if (q < 0)
            break;
        const QChar accepted = accept(q, c);
        // The position stays open for the next character. With "12.345-678" under "00000\-999",
        // the "." is refused at position 2, which then takes the "3".
        if (accepted.isNull())
            continue;
        cells[q] = accepted;
        p = q + 1;
    }
    return p;
}
