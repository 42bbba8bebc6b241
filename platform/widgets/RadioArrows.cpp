// The arrow keys check the radio button they move to.
#include "platform/widgets/RadioArrows.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>

#include <algorithm>
#include <cstddef>

namespace {

// Filters the key presses of a list of radio buttons and turns an arrow into a step of one place
// in that list. The constructor puts the filter on each button. A handled arrow returns true, so
// the button's own arrow handling never sees it, while other keys pass through.
class RadioArrows : public QObject
{
public:
    RadioArrows(const std::vector<QRadioButton*>& buttons, QObject* parent)
        : QObject(parent)
        , m_buttons(buttons)
    {
        for (QRadioButton* b : m_buttons)
            b->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the numeric keypad carry KeypadModifier and still count; Shift, Ctrl or Alt
        // leave the key to the button.
        if (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        default:
            return false;
        }
        const auto at = std::find(m_buttons.begin(), m_buttons.end(), watched);
        if (at == m_buttons.end())
            return false;
        const auto here = static_cast<std::ptrdiff_t>(at - m_buttons.begin());
        const auto last = static_cast<std::ptrdiff_t>(m_buttons.size()) - 1;
        // With three buttons, Right on index 2 gives 3, clamped back to 2: the target is the
        // focused button itself.
        QRadioButton* target = m_buttons[static_cast<std::size_t>(std::clamp(here + step, std::ptrdiff_t {0}, last))];
        if (!target->isEnabled())
            return true;
        target->setFocus(Qt::OtherFocusReason);
        if (!target->isChecked())
            target->click(); // as a mouse would: toggled and clicked are emitted
        return true;
    }

private:
    std::vector<QRadioButton*> m_buttons;
};

} // namespace

void SelectOnArrowKeys(const std::vector<QRadioButton*>& buttons)
{
    // The first button owns the filter, which goes when that button does.
    if (!buttons.empty())
        new RadioArrows(buttons, buttons.front());
}
