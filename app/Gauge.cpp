#include "app/Gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// What assistive technology reads of the gauge: a progress bar, its range and its value, and the percentage
// it shows as text.
class GaugeAcessivel : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit GaugeAcessivel(Gauge* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        return tipo == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(tipo);
    }
    QString text(QAccessible::Text tipo) const override
    {
        return tipo == QAccessible::Value ? QString::number(gauge()->percent()) + QLatin1Char('%')
                                          : QAccessibleWidget::text(tipo);
    }

    QVariant currentValue() const override { return gauge()->progress(); }
    void setCurrentValue(const QVariant&) override { } // only the run moves it
    QVariant maximumValue() const override { return gauge()->maxValue(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    Gauge* gauge() const { return static_cast<Gauge*>(widget()); }
};

// Gauge has no meta-object of its own, so the factory knows it by its type, not by its class name.
QAccessibleInterface* FabricaDeAcessiveis(const QString&, QObject* objeto)
{
    auto* gauge = dynamic_cast<Gauge*>(objeto);
    return gauge ? new GaugeAcessivel(gauge) : nullptr;
}

} // namespace

Gauge::Gauge(QWidget* parent)
    : QWidget(parent)
{
    static const bool fabricaInstalada = (QAccessible::installFactory(FabricaDeAcessiveis), true);
    (void)fabricaInstalada;
    setAttribute(Qt::WA_OpaquePaintEvent); // it paints every pixel: nothing beneath needs painting first
    setAccessibleName(QStringLiteral("Progresso"));
}

void Gauge::setProgress(int value)
{
    int novo = std::clamp(value, m_min, std::max(m_min, m_max));
    if (novo == m_progress)
        return;
    // A run advances the gauge once per product, far more often than an eye can follow: repaint about 30 times a
    // second while it moves, and at once when it reaches either end.
    m_progress = novo;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent mudou(this, novo);
        QAccessible::updateAccessibility(&mudou);
    }
    if (novo == m_min || novo == m_max || !m_ultimaPintura.isValid() || m_ultimaPintura.elapsed() >= 33) {
        update();
        m_ultimaPintura.start();
    }
}

int Gauge::filledWidth() const
{
    int largura = width() - 1;
    return m_max > m_min ? static_cast<int>(static_cast<long long>(largura) * (m_progress - m_min) / (m_max - m_min))
                         : 0;
}

void Gauge::setMaxValue(int value)
{
    m_max = value;
    m_progress = std::clamp(m_progress, m_min, std::max(m_min, m_max));
    update();
}

int Gauge::percent() const
{
    if (m_max <= m_min)
        return 0;
    return static_cast<int>(static_cast<long long>(m_progress - m_min) * 100 / (m_max - m_min));
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Every pixel painted, the border with fills of one point each side rather than an outline, so that 125% or
    // 150% paint it whole on all four sides, as 100% does.
    p.fillRect(rect(), Qt::white);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    int largura = filledWidth();
    QRect cheio(r.left(), r.top(), largura, r.height());
    p.fillRect(cheio, Qt::black);
    QString texto = QString::number(percent()) + QLatin1Char('%');
    p.setPen(Qt::black);
    p.setClipRect(QRect(cheio.right() + 1, r.top(), r.width() - largura, r.height()));
    p.drawText(r, Qt::AlignCenter, texto);
    p.setPen(Qt::white);
    p.setClipRect(cheio);
    p.drawText(r, Qt::AlignCenter, texto);
    p.setClipping(false);
    const QColor borda(Qt::gray);
    p.fillRect(QRect(0, 0, width(), 1), borda);
    p.fillRect(QRect(0, height() - 1, width(), 1), borda);
    p.fillRect(QRect(0, 0, 1, height()), borda);
    p.fillRect(QRect(width() - 1, 0, 1, height()), borda);
}
