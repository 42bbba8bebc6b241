/*
 * Draws a frame around the control that has the keyboard focus. A focus change reaches seguir(),
 * which moves the event filter to the new control and puts the one ring under the same parent;
 * posicionar() then fits the ring to it. While the focus stays, the filter calls posicionar()
 * again whenever the control moves, resizes, shows, hides or changes parent.
 */
#include "app/MarcaDeFoco.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The ring itself: paints nothing but its edge, and lets every click through to what is beneath.
class Anel : public QWidget
{
public:
    explicit Anel(QWidget* pai)
        : QWidget(pai)
    {
        setObjectName(QStringLiteral("MarcaDeFoco"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor cor = palette().color(QPalette::Active, QPalette::Highlight);
        const int e = MarcaDeFoco::kEspessura;
        p.fillRect(QRect(0, 0, width(), e), cor);
        p.fillRect(QRect(0, height() - e, width(), e), cor);
        p.fillRect(QRect(0, 0, e, height()), cor);
        p.fillRect(QRect(width() - e, 0, e, height()), cor);
    }
};

} // namespace

MarcaDeFoco::MarcaDeFoco(QObject* parent)
    : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) { seguir(agora); });
}

void MarcaDeFoco::seguir(QWidget* alvo)
{
    // Null when the control was destroyed meanwhile; its filter went with it.
    if (m_alvo)
        m_alvo->removeEventFilter(this);
    m_alvo = alvo;
    // A window that takes the focus itself has no control to ring.
    if (!alvo || alvo->isWindow() || !alvo->parentWidget()) {
        if (m_anel)
            m_anel->hide();
        return;
    }
    QWidget* pai = alvo->parentWidget();
    if (!m_anel)
        m_anel = new Anel(pai);
    else if (m_anel->parentWidget() != pai)
        m_anel->setParent(pai);
    alvo->installEventFilter(this);
    // A ring just created or given a new parent is hidden, so this call is what makes it appear.
    posicionar();
}

void MarcaDeFoco::posicionar()
{
    if (!m_anel)
        return;
    // Geometry is relative to the parent: under different parents the two rectangles would not
    // match, so the ring hides until the next focus change.
    if (!m_alvo || !m_alvo->isVisible() || m_alvo->parentWidget() != m_anel->parentWidget()) {
        m_anel->hide();
        return;
    }
    const int d = kEspessura + kFolga;
    // With 2 + 1 = 3 pixels a side, a 100x20 control at (10, 10) gets a 106x26 ring at (7, 7).
    m_anel->setGeometry(m_alvo->geometry().adjusted(-d, -d, d, d));
    m_anel->raise();
    m_anel->show();
    m_anel->update();
}

bool MarcaDeFoco::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_alvo) {
        switch (evento->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            posicionar();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the control still receives the event.
    return QObject::eventFilter(objeto, evento);
}
