// Enter moves the focus to the next control, as Tab does.
#include "platform/widgets/EnterRule.h"

#include "platform/widgets/MaskedEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

namespace {

constexpr char kTagProperty[] = "tag";

} // namespace

void setTag(QWidget* control, int tag)
{
    control->setProperty(kTagProperty, tag);
}

int tag(const QWidget* control)
{
    return control->property(kTagProperty).toInt();
}

EnterRule::EnterRule(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // Keys go to the focused control first; only the application sees them before it does.
    qApp->installEventFilter(this);
}

EnterRule* EnterRule::install(QWidget* widget)
{
    return new EnterRule(widget->window());
}

QWidget* EnterRule::nextControl(QWidget* from)
{
    QWidget* window = from->window();
    // The focus chain is a ring, so the walk comes back to `from` and ends there when nothing else
    // fits.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w == window || w->window() != window)
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window)
            && !w->focusProxy())
            return w;
    }
    return nullptr;
}

bool EnterRule::apply(QWidget* focused, const QKeyEvent& key)
{
    if (!focused || tag(focused) == 1)
        return false;
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(focused);
    // Check boxes and radio buttons are abstract buttons too; they are ruled out here so that they
    // go on to the focus move below.
    if (button && !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)) {
        const auto* push = qobject_cast<QPushButton*>(button);
        if (push && (push->autoDefault() || push->isDefault()))
            return false; // Qt presses these itself
        button->click();
        return true;
    }
    if (auto* masked = qobject_cast<MaskedEdit*>(focused); masked && !masked->confirmLeave())
        return true;
    // The key is taken even when there is no next control, so a memo alone in its window still
    // gets no line break.
    if (QWidget* next = nextControl(focused))
        next->setFocus(Qt::TabFocusReason);
    return true;
}

bool EnterRule::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key that a control passed on to its parent comes by again: the rule looks at it once, at the control.
    if (widget->window() != m_window || widget != m_window->focusWidget())
        return false;
    return apply(widget, *static_cast<QKeyEvent*>(event));
}
