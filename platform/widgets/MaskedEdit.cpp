// The masked edit box.
#include "platform/widgets/MaskedEdit.h"

#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <array>

namespace {

// Built on first use and kept until the program ends, so the returned reference stays valid for
// every caller.
const QString& invalidInputMessage()
{
    static const QString text
        = QStringLiteral("Valor de entrada inválido. Complete o campo ou tecle Esc para desfazer a alteração.");
    return text;
}

// Lays every text that reaches the QLineEdit by its own paths (setText through a base pointer, insert, a drop)
// onto the mask, so what the box holds is always a text of the mask.
class FollowsMask : public QValidator
{
public:
    // The box is also the QObject parent: it owns the validator, and m_edit stays valid for as
    // long as the validator is asked anything.
    explicit FollowsMask(MaskedEdit* edit)
        : QValidator(edit)
        , m_edit(edit)
    {
    }

    // Rewrites the text instead of refusing it, so the answer is Acceptable whatever came in. The
    // text is read into the mask's cells and drawn again with the blank that suits the focus, the
    // same blank present() uses; with a different one, each would keep rewriting the other's text.
    State validate(QString& input, int& pos) const override
    {
        const EditMask& mask = m_edit->mask();
        const QString shown = mask.display(mask.cellsFromText(input), m_edit->hasFocus() ? mask.blank() : QChar(u' '));
        if (shown != input) {
            input = shown;
            // The redrawn text can be shorter than the input, and the caret must not point past
            // its end.
            pos = std::min(pos, static_cast<int>(shown.size()));
        }
        return Acceptable;
    }

private:
    MaskedEdit* m_edit;
};

// Picks out the keys that may go to QLineEdit because they leave the text as it is. A key sequence
// that changes text must not be added here: QLineEdit would insert or remove characters and shift
// the rest across the mask.
bool movesOrSelects(QKeyEvent* event)
{
    static constexpr std::array kKeys = {
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll,
        QKeySequence::Copy,
    };
    return std::any_of(
        kKeys.begin(), kKeys.end(), [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

// QLineEdit counts positions in int, the mask in qsizetype.
int toInt(qsizetype position)
{
    return static_cast<int>(position);
}

} // namespace

MaskedEdit::MaskedEdit(const QString& mask, QWidget* parent)
    : QLineEdit(parent)
    , m_mask(mask)
{
    // From here on every text set is checked against mask(), so m_mask must already hold its
    // value; the initializer list sees to that.
    setValidator(new FollowsMask(this));
    setAcceptDrops(false);
    // nextInput answers a negative number when there is no input position, and the caret then goes
    // to 0.
    present(m_mask.blankCells(), std::max<qsizetype>(m_mask.nextInput(0), 0));
    m_entryMask = m_mask;
    m_entryCells = cells();
    m_lastText = maskedText();
    // textChanged also fires when only the blanks change, as when an empty CEP goes from "     -
    // " to "_____-___" on getting the focus. Comparing the mask's text keeps such redraws from
    // being announced. Connected last, so the constructor's own drawing announces nothing.
    connect(this, &QLineEdit::textChanged, this, [this] {
        const QString now = maskedText();
        if (now != m_lastText) {
            m_lastText = now;
            emit maskedTextChanged(now);
        }
    });
}

// The box keeps no second copy of its contents: they are read back from what QLineEdit shows, so a
// text set through a base pointer is seen here too.
QString MaskedEdit::cells() const
{
    return m_mask.cellsFromText(QLineEdit::text());
}

QChar MaskedEdit::shownBlank() const
{
    return hasFocus() ? m_mask.blank() : QChar(u' ');
}

QString MaskedEdit::maskedText() const
{
    return m_mask.text(cells());
}

// Also moves the point Escape returns to: the entry mask, cells and flag become those of the new
// text. The caret goes to the first blank, or to the end when nothing is blank. The flag is
// cleared after present(), which would otherwise put the old one back.
void MaskedEdit::setMaskedText(const QString& text)
{
    const QString c = m_mask.aligned(m_mask.cellsFromText(text));
    const qsizetype blank = m_mask.firstBlank(c);
    present(c, blank >= 0 ? blank : m_mask.size());
    setModified(false);
    m_entryMask = m_mask;
    m_entryCells = c;
    m_entryModified = false;
}

void MaskedEdit::changeMask(const QString& mask, const QString& text)
{
    // The mask changes before anything is drawn, because the validator lays the new text onto
    // mask(). The entry fields are left alone, so Escape can bring the old mask back.
    m_mask = EditMask(mask);
    const QString c = m_mask.aligned(m_mask.cellsFromText(text));
    // Finds the position after the last one filled, then skips literals. With "12345-   " the last
    // filled position is 4, so the caret starts at 5, and nextInput moves it past the hyphen to 6.
    qsizetype caret = 0;
    for (qsizetype i = 0; i < m_mask.size(); ++i)
        if (m_mask.isInput(i) && c[i] != u' ')
            caret = i + 1;
    const qsizetype next = m_mask.nextInput(caret);
    present(c, next >= 0 ? next : caret);
    setModified(true);
    emit textEdited(QLineEdit::text());
}

bool MaskedEdit::isComplete() const
{
    return m_mask.firstMissing(cells()) < 0;
}

bool MaskedEdit::confirmLeave()
{
    if (mayLoseFocus())
        return true;
    Beep();
    ShowMessage(invalidInputMessage());
    if (!hasFocus()) {
        // While this is set, focusInEvent keeps the entry fields. Without it the incomplete text
        // would become the entry state, and Escape could no longer give back the earlier one.
        m_reclaiming = true;
        setFocus(Qt::OtherFocusReason);
        m_reclaiming = false;
    }
    setCursorPosition(toInt(m_mask.firstMissing(cells())));
    return false;
}

// QLineEdit::setText clears the modified flag and sends the caret to the end, so the flag is saved
// and restored around it and the caret is placed last. Its selection is lost as well.
void MaskedEdit::present(const QString& c, qsizetype caret)
{
    const bool modified = isModified();
    QLineEdit::setText(m_mask.display(c, shownBlank()));
    setModified(modified);
    setCursorPosition(toInt(caret));
}

void MaskedEdit::refreshDisplay()
{
    const QString c = cells();
    // Setting the text drops the selection, so nothing is set when the right blanks are already
    // shown.
    if (QLineEdit::text() != m_mask.display(c, shownBlank()))
        present(c, cursorPosition());
}

void MaskedEdit::edit(const QString& c, qsizetype caret)
{
    // Compared before present(), since cells() reads the text on show. setText does not emit
    // textEdited, so it is emitted below by hand. An edit that changes nothing still moves the
    // caret but does not mark the box modified.
    const bool changed = c != cells();
    present(c, caret);
    if (changed) {
        setModified(true);
        emit textEdited(QLineEdit::text());
    }
}

// Blanks the input positions and passes over literals: with "12345-678" and "45-6" selected,
// positions 3, 4 and 6 are blanked, which leaves "123  - 78". Without a selection the range is
// empty.
void MaskedEdit::blankSelection(QString& c) const
{
    const qsizetype start = selectionStart();
    const qsizetype end = start + selectedText().size();
    for (qsizetype i = start; i < end; ++i)
        if (m_mask.isInput(i))
            c[i] = u' ';
}

// Works on a copy of the cells and shows it once at the end. A refused character beeps and stops
// the run, but those accepted before it stay. When the first is refused nothing is touched, not
// even the selection.
void MaskedEdit::typeText(QStringView typed)
{
    QString c = cells();
    bool selection = hasSelectedText();
    qsizetype p = selection ? selectionStart() : cursorPosition();
    bool typedAny = false;
    for (const QChar ch : typed) {
        const qsizetype q = m_mask.nextInput(p);
        // q is negative when no input position is left; the loop counts on accept() answering null
        // for it, because c[q] is written next.
        const QChar accepted = m_mask.accept(q, ch);
        if (accepted.isNull()) {
            Beep();
            break;
        }
        if (selection) {
            blankSelection(c); // typing over a selection replaces it, as in any edit box
            selection = false;
        }
        c[q] = accepted;
        p = q + 1;
        typedAny = true;
    }
    if (!typedAny)
        return;
    const qsizetype next = m_mask.nextInput(p);
    edit(c, next >= 0 ? next : p);
}

void MaskedEdit::backspace()
{
    QString c = cells();
    if (hasSelectedText()) {
        const qsizetype start = selectionStart();
        blankSelection(c);
        edit(c, start);
        return;
    }
    // The caret lands on the position just blanked, so repeated presses walk left and step over
    // literals: from 6 in a CEP, just after the hyphen, position 4 is blanked.
    const qsizetype q = m_mask.previousInput(cursorPosition());
    if (q < 0)
        return;
    c[q] = u' ';
    edit(c, q);
}

// Unlike Backspace, the caret stays where it was. On a literal, the next input position after it
// is the one blanked. Cutting and the menu's "Excluir" end here too.
void MaskedEdit::deleteForward()
{
    QString c = cells();
    const qsizetype caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText()) {
        blankSelection(c);
    } else {
        const qsizetype q = m_mask.nextInput(caret);
        if (q < 0)
            return;
        c[q] = u' ';
    }
    edit(c, caret);
}

void MaskedEdit::pasteClipboard()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    QString c = cells();
    const bool selection = hasSelectedText();
    const qsizetype from = selection ? selectionStart() : cursorPosition();
    if (selection)
        blankSelection(c);
    // Only the local copy has been blanked so far, so a paste of which nothing fits leaves the
    // selected characters in place.
    const qsizetype after = m_mask.fill(c, from, pasted);
    if (after == from) {
        Beep(); // nothing in it fits: the box stays as it was
        return;
    }
    const qsizetype next = m_mask.nextInput(after);
    edit(c, next >= 0 ? next : after);
}

void MaskedEdit::cutSelection()
{
    if (!hasSelectedText())
        return;
    // Copied first, as the deletion removes the selection. The clipboard gets the characters as
    // shown, literals and blank characters included.
    copy();
    deleteForward();
}

bool MaskedEdit::revertToEntry()
{
    // The flag is compared too: a box edited and then brought back to its entry text still counts
    // as modified, and Escape must clear that.
    if (m_mask.source() == m_entryMask.source() && cells() == m_entryCells && isModified() == m_entryModified)
        return false;
    m_mask = m_entryMask;
    present(m_entryCells, 0);
    setModified(m_entryModified);
    selectAll();
    return true;
}

void MaskedEdit::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        return;
    }
    // On Windows Shift+Delete is a Cut as well, so this test has to come before the Key_Delete
    // case.
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        backspace();
        return;
    case Qt::Key_Delete:
        deleteForward();
        return;
    case Qt::Key_Escape:
        if (!revertToEntry())
            event->ignore(); // nothing to give back: let the window have it
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QLineEdit::keyPressEvent(event); // returnPressed, then on to the window
        return;
    default:
        break;
    }
    if (movesOrSelects(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // all_of is true for an empty text, hence the separate test; keys such as the function keys
    // carry no text.
    if (!shortcut && !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        typeText(typed);
        return;
    }
    // Undo, redo and the word deletions would move characters across the mask's positions.
    event->ignore();
}

void MaskedEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text goes in, through the same path as typed keys. QLineEdit's handler is not
    // called, as it would insert the text itself.
    if (!isReadOnly() && !event->commitString().isEmpty())
        typeText(event->commitString());
    event->accept();
}

void MaskedEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // A click beyond what was typed puts the caret where typing can go on.
    if (event->button() == Qt::LeftButton && !hasSelectedText()) {
        // With "123__-___" on show, a click at position 8 puts the caret at 3, while one at
        // position 1 stays there. firstBlank is negative when nothing is blank.
        const qsizetype blank = m_mask.firstBlank(cells());
        if (blank >= 0 && cursorPosition() > blank)
            setCursorPosition(toInt(blank));
    }
}

void MaskedEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // A message box or a menu that took the focus for a moment, or the box taking it back, is not a new visit.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_reclaiming) {
        m_entryMask = m_mask;
        m_entryCells = cells();
        m_entryModified = isModified();
    }
    refreshDisplay();
    QLineEdit::focusInEvent(event);
    if (!hasSelectedText() && m_mask.isBlank(cells()))
        setCursorPosition(toInt(std::max<qsizetype>(m_mask.nextInput(0), 0)));
    // The filter sits on the whole application, so it is kept only while the box has the focus;
    // the flag pairs each installation with one removal.
    if (!m_watchingClicks) {
        qApp->installEventFilter(this);
        m_watchingClicks = true;
    }
}

void MaskedEdit::focusOutEvent(QFocusEvent* event)
{
    if (m_watchingClicks) {
        qApp->removeEventFilter(this);
        m_watchingClicks = false;
    }
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return; // the operator is still in the box; redrawing would lose the selection
    present(m_mask.aligned(cells()), cursorPosition());
    // A click that reached a widget without passing through the window (a synthesized one) moved the focus
    // before anything could stop it: take it back.
    if (reason == Qt::MouseFocusReason && !mayLoseFocus()) {
        QPointer<MaskedEdit> self(this);
        // Waits for the event loop, so the focus change under way is finished before a message box
        // opens and the focus is moved again. confirmLeave() checks the state afresh by then.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->confirmLeave();
        });
    }
}

bool MaskedEdit::focusNextPrevChild(bool next)
{
    // True tells Qt the key was dealt with, so the focus stays; false would let the Tab go on as
    // an ordinary key press.
    if (!confirmLeave())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

// False when the press would leave the focus where it is: nothing up to the window takes it, or
// the taker is this box, directly or as a focus proxy. Such presses go through even while the box
// is incomplete.
bool MaskedEdit::clickWouldTakeFocus(QWidget* target) const
{
    // The walk Qt makes on a click: the first enabled widget up from the one clicked that takes focus by click.
    for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QWidget* taker = w;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus
            && (taker->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return taker != this;
    }
    return false;
}

bool MaskedEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse presses are caught where they enter the window, before Qt hands the focus to the widget clicked.
    const QEvent::Type type = event->type();
    // Every event of the application passes here, so the cheap type test comes first. The same
    // press is delivered again to the widget; only the window's handle is heeded, where the
    // position is in window coordinates, as childAt needs.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && !mayLoseFocus()
        && watched == window()->windowHandle()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* target = window()->childAt(mouse->position().toPoint());
        if (clickWouldTakeFocus(target ? target : window())) {
            confirmLeave();
            // Swallows the press, so the widget under it neither gets the focus nor acts on the
            // click.
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void MaskedEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Our own menu: the standard one's actions edit the text without regard for the mask.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool writable = !isReadOnly();
    const bool selected = hasSelectedText();
    menu->addAction(QStringLiteral("Recortar"), this, &MaskedEdit::cutSelection)->setEnabled(writable && selected);
    menu->addAction(QStringLiteral("Copiar"), this, &QLineEdit::copy)->setEnabled(selected);
    menu->addAction(QStringLiteral("Colar"), this, &MaskedEdit::pasteClipboard)
        ->setEnabled(writable && !QGuiApplication::clipboard()->text().isEmpty());
    menu->addAction(QStringLiteral("Excluir"), this, &MaskedEdit::deleteForward)->setEnabled(writable && selected);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Selecionar tudo"), this, &QLineEdit::selectAll);
    menu->popup(event->globalPos());
}
