/*
 * Checks when the callback given to RunAfterFirstPaint runs: once after a paint, after about a
 * second if the window is never painted, and not at all if the window is destroyed first. The
 * tests count runs in a local captured by reference and turn the event loop with QTest waits.
 */
#include "platform/widgets/AfterFirstPaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the paint events a window has had.
class Pinturas : public QObject
{
public:
    int vezes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++vezes;
        // False lets the event go on to the window, which still paints itself.
        return false;
    }
};

TEST(AfterFirstPaint, DepoisDaPrimeiraPinturaUmaSoVez)
{
    QWidget janela;
    janela.resize(200, 100);
    Pinturas pinturas;
    janela.installEventFilter(&pinturas);
    int execucoes = 0;
    // Stays -1 unless the callback runs, which is distinct from running with zero paints.
    int pinturasAntes = -1;
    RunAfterFirstPaint(&janela, [&] {
        ++execucoes;
        pinturasAntes = pinturas.vezes;
    });
    janela.show();
    EXPECT_EQ(execucoes, 0); // never inside show()
    ASSERT_TRUE(QTest::qWaitFor([&] { return execucoes > 0; }, 5000));
    EXPECT_GE(pinturasAntes, 1);
    janela.update();
    QTest::qWait(50);
    EXPECT_EQ(execucoes, 1);
}

TEST(AfterFirstPaint, JanelaNuncaPintadaRecebeDepoisDeUmSegundo)
{
    QWidget janela; // never shown: never painted
    int execucoes = 0;
    QElapsedTimer relogio;
    relogio.start();
    RunAfterFirstPaint(&janela, [&] { ++execucoes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return execucoes > 0; }, 5000));
    // Less than the full second, so a timer firing slightly early still passes.
    EXPECT_GE(relogio.elapsed(), 900);
    EXPECT_EQ(execucoes, 1);
}

TEST(AfterFirstPaint, JanelaDestruidaAntesNaoRecebeNada)
{
    int execucoes = 0;
    {
        auto janela = std::make_unique<QWidget>();
        RunAfterFirstPaint(janela.get(), [&] { ++execucoes; });
        janela->show();
    }
    // Outlasts the one-second fallback, so a callback still pending would be counted.
    QTest::qWait(1200);
    EXPECT_EQ(execucoes, 0);
}

} // namespace
