#include "app/Gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QtMath>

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

    struct Passo
    {
        int progresso;
        int esperado;
        const char* texto;
    };
    const Passo kPassos[] = {{0, 0, "0%"}, {50, 50, "25%"}, {199, 199, "99%"}, {250, 200, "100%"}, {-3, 0, "0%"}};
    for (const auto& p : kPassos) {
        SCOPED_TRACE(p.progresso);
        gauge.setProgress(p.progresso);
        EXPECT_EQ(valor->currentValue().toInt(), p.esperado);
        EXPECT_EQ(acessivel->text(QAccessible::Value), QString::fromUtf8(p.texto));
    }
    valor->setCurrentValue(10); // only the run moves it
    EXPECT_EQ(gauge.progress(), 0);
    gauge.setMaxValue(10);
    gauge.addProgress(4);
    EXPECT_EQ(valor->maximumValue().toInt(), 10);
    EXPECT_EQ(valor->currentValue().toInt(), 4);
}

// The figure reads wherever the bar stands: white where the black bar covers it, black on the white beyond.
TEST(Gauge, FiguraLegivelDosDoisLadosDaBarra)
{
    Gauge gauge;
    gauge.resize(961, 28);
    gauge.setMaxValue(1000);
    for (int progresso : {0, 30, 470, 480, 487, 490, 495, 505, 520, 970, 1000}) {
        SCOPED_TRACE(progresso);
        gauge.setProgress(progresso);
        const QImage imagem = gauge.grab().toImage();
        const int cheio = 960 * progresso / 1000; // columns the bar covers
        // The figure's columns, centred as the gauge draws it; claro counts light pixels under the bar there,
        // escuro dark ones beyond it.
        const QString figura = QString::number(progresso / 10) + QLatin1Char('%');
        const int largura = gauge.fontMetrics().horizontalAdvance(figura);
        const int esquerda = (960 - largura) / 2, direita = esquerda + largura;
        int claro = 0, escuro = 0;
        for (int y = 1; y < 27; ++y)
            for (int x = esquerda; x < direita; ++x) {
                const int luz = qGray(imagem.pixel(x, y));
                if (x < cheio)
                    claro += luz > 160;
                else
                    escuro += luz < 96;
            }
        if (cheio > esquerda + 2) { // the bar covers part of the figure
            EXPECT_GT(claro, 0);
        }
        if (cheio < direita - 2) {
            EXPECT_GT(escuro, 0);
        }
        // Beside the figure the bar is plain: black under it, white beyond.
        EXPECT_EQ(qGray(imagem.pixel(5, 14)), progresso >= 6 ? 0 : 255);
        EXPECT_EQ(qGray(imagem.pixel(955, 14)), progresso == 1000 ? 0 : 255);
    }
}

// At 125%, 150% and 200% every pixel of the gauge is painted, and its border is the same on all four sides: none
// cut off, none left to whatever was beneath (the right edge came out black at 150%).
TEST(Gauge, BordaInteiraEmQualquerEscala)
{
    Gauge gauge;
    gauge.resize(961, 28);
    gauge.setMaxValue(100);
    for (const qreal escala : {1.0, 1.25, 1.5, 2.0}) {
        for (const int progresso : {0, 50}) {
            SCOPED_TRACE(std::to_string(escala) + " " + std::to_string(progresso));
            gauge.setProgress(progresso);
            // The device pixels the gauge covers whole.
            QImage imagem(QSize(qFloor(961 * escala), qFloor(28 * escala)), QImage::Format_ARGB32);
            imagem.setDevicePixelRatio(escala);
            const QRgb kNaoPintado = qRgb(255, 0, 255);
            imagem.fill(kNaoPintado);
            gauge.render(&imagem);
            const int w = imagem.width(), h = imagem.height();
            int naoPintados = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    naoPintados += imagem.pixel(x, y) == kNaoPintado;
            EXPECT_EQ(naoPintados, 0);
            // The outermost pixels all round are the border's grey, at mid-height and mid-width.
            for (const QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 4, 0), QPoint(w / 4, h - 1),
                     QPoint(3 * w / 4, 0), QPoint(3 * w / 4, h - 1)}) {
                SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
                const int cinza = qGray(imagem.pixel(p));
                EXPECT_GT(cinza, 80);
                EXPECT_LT(cinza, 200);
            }
            // Just inside the right border: the empty part of the bar, white.
            EXPECT_EQ(qGray(imagem.pixel(w - 1 - qCeil(escala), h / 2)), 255);
        }
    }
}

} // namespace
