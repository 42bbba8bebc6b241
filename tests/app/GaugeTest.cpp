/*
 * Reads the gauge through Qt's accessibility interface while its range and progress change. One
 * interface is queried at the start and kept, so later reads must follow the live widget and not a
 * copy of its first state.
 */
#include "app/Gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>

#include <gtest/gtest.h>

namespace {

// A screen reader meets the gauge as a progress bar whose value follows the run.
TEST(Gauge, AcessivelComoBarraDeProgressoComSeuValor)
{
    Gauge gauge;
    gauge.setMaxValue(200);
    QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(&gauge);
    ASSERT_NE(acessivel, nullptr);
    EXPECT_EQ(acessivel->role(), QAccessible::ProgressBar);
    EXPECT_EQ(acessivel->text(QAccessible::Name), QStringLiteral("Progresso"));
    QAccessibleValueInterface* valor = acessivel->valueInterface();
    ASSERT_NE(valor, nullptr);
    EXPECT_EQ(valor->minimumValue().toInt(), 0);
    EXPECT_EQ(valor->maximumValue().toInt(), 200);

    struct Passo {
        int progresso;
        int esperado;
        const char* texto;
    };
    // The percentage is cut, not rounded: 199 of 200 is 99.5% and reads "99%". Values outside the
    // range are clamped, 250 to 200 and -3 to 0.
    const Passo kPassos[] = {{0, 0, "0%"}, {50, 50, "25%"}, {199, 199, "99%"}, {250, 200, "100%"}, {-3, 0, "0%"}};
    for (const auto& p : kPassos) {
        SCOPED_TRACE(p.progresso);
        gauge.setProgress(p.progresso);
        EXPECT_EQ(valor->currentValue().toInt(), p.esperado);
        EXPECT_EQ(acessivel->text(QAccessible::Value), QString::fromUtf8(p.texto));
    }
    valor->setCurrentValue(10); // only the run moves it
    // The last step, -3, left the gauge at 0, so 0 here shows that the 10 was ignored.
    EXPECT_EQ(gauge.progress(), 0);
    gauge.setMaxValue(10);
    gauge.addProgress(4);
    EXPECT_EQ(valor->maximumValue().toInt(), 10);
    EXPECT_EQ(valor->currentValue().toInt(), 4);
}

} // namespace
