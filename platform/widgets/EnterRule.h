#pragma once
// Enter moves the focus to the next control, as Tab does.

#include <QObject>

class QKeyEvent;
class QWidget;

// The integer every control carries, 0 unless set. Tag 1 exempts a control from the Enter rule.
void setTag(QWidget* control, int tag);
int tag(const QWidget* control);

// Enter acts like Tab in a window: it moves the focus to the next control in tab order that accepts the focus,
// wrapping from the last to the first, and the focused control never receives it, so a memo never gets a new
// line from it. The key is the window's before its controls get it (a key preview), with these exceptions:
// - a control with tag 1 gets Enter as usual;
// - a push or tool button is pressed by it (Qt leaves Enter to a push button only in dialogs; here every
//   button takes it), and keeps the focus; radio buttons and check boxes follow the rule;
// - an open drop-down list (a combo box's popup, a completer) is a window of its own: Enter there chooses the
//   item and the focus stays on the combo box;
// - a masked edit box that may not be left (MaskedEdit::confirmLeave) keeps the focus.
// Every other key reaches the control unchanged. With no control focused, Enter too is left alone.
class EnterRule : public QObject
{
public:
    // Installs the rule for the window of `widget`; it lives as long as that window.
    static EnterRule* install(QWidget* widget);

    // The rule for one key press in `focused`; true when the rule took the key.
    static bool apply(QWidget* focused, const QKeyEvent& key);

    // The next control after `from` in its window's tab order that takes the focus by Tab: enabled, shown with
    // the window, no focus proxy. Null when there is no other.
    static QWidget* nextControl(QWidget* from);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterRule(QWidget* window);

    QWidget* m_window;
};
