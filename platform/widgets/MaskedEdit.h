#pragma once
// The masked edit box.

#include "platform/widgets/EditMask.h"

#include <QLineEdit>
#include <QString>

// A masked edit box: a QLineEdit whose text follows an EditMask ("00000\-999;1;_" for a CEP).
//
// The mask's text is the mask's literals with a space for every unfilled position: an untouched CEP reads
// "     -   ". It has names of its own (maskedText(), setMaskedText(), clearMaskedText(), the "maskedText"
// property), so no name of QLineEdit means something else here: text() is what the box shows, through any pointer.
// While the box has the focus it shows the mask's blank character ("_") in unfilled positions; without the focus it
// shows the mask's text itself.
//
// Typing overwrites the next input position and the caret skips literals; Backspace and Delete blank positions
// without moving the others; refused characters beep. Anything that sets the QLineEdit's text directly (the
// program through a QLineEdit pointer, say) is laid onto the mask as EditMask::cellsFromText says.
//
// The focus rule: a box that the operator has edited (isModified()) and that lacks a required digit does not let
// Tab, Backtab, Enter (EnterRule) or a mouse click elsewhere in its window take the focus away. It beeps, shows
// "Valor de entrada inválido. Complete o campo ou tecle Esc para desfazer a alteração." and puts the caret on
// the first missing required position. A box emptied again after an edit still counts as edited; Escape gives
// back what the box held when it got the focus, and with it the untouched state, so the operator can always get
// out. A box that the program filled (setMaskedText, clearMaskedText) counts as untouched until the operator edits
// it.
//
// Don't give it a validator of your own: the one it has keeps every text on the mask.
class MaskedEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString maskedText READ maskedText WRITE setMaskedText NOTIFY maskedTextChanged)

public:
    explicit MaskedEdit(const QString& mask, QWidget* parent = nullptr);

    const EditMask& mask() const { return m_mask; }

    QString maskedText() const;
    // Takes the text laid out like the mask ("12345-678") or just its characters in order ("12345678").
    void setMaskedText(const QString& text);
    void clearMaskedText() { setMaskedText({}); }
    // The box takes another mask, holding `text` laid onto it as setMaskedText lays a text, as an edit of the
    // operator's (a telephone that grows a digit): it counts as modified, and Escape gives back the mask and the
    // text the box held on entry. The caret goes after the last character filled.
    void changeMask(const QString& mask, const QString& text);

    // Every required position filled; optional positions may be blank.
    bool isComplete() const;
    bool mayLoseFocus() const { return !isModified() || isComplete(); }
    // Asked before the focus is taken away: when the box may not be left it beeps, shows the message, keeps the
    // focus and puts the caret on the first missing position, and answers false.
    bool confirmLeave();

signals:
    void maskedTextChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString cells() const;
    QChar shownBlank() const;
    // Shows `cells` with the caret at `caret`; the modified flag is kept.
    void present(const QString& cells, qsizetype caret);
    // Shows the blank character that suits the focus, when it is not shown already.
    void refreshDisplay();
    // An edit by the operator: shows it, marks the box modified when something changed.
    void edit(const QString& cells, qsizetype caret);
    void typeText(QStringView typed);
    void blankSelection(QString& cells) const;
    void backspace();
    void deleteForward();
    void pasteClipboard();
    void cutSelection();
    bool revertToEntry();
    bool clickWouldTakeFocus(QWidget* target) const;

    EditMask m_mask;
    QString m_lastText;
    EditMask m_entryMask;
    QString m_entryCells;
    bool m_entryModified = false;
    bool m_watchingClicks = false;
    bool m_reclaiming = false;
};
