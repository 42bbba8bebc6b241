#include "app/Tela.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The frame the window system draws around the window; before it has drawn one, what a title bar takes.
QMargins Moldura(const QWidget* janela)
{
    const QRect quadro = janela->frameGeometry();
    const QRect dentro = janela->geometry();
    const QMargins medida(dentro.left() - quadro.left(), dentro.top() - quadro.top(), quadro.right() - dentro.right(),
        quadro.bottom() - dentro.bottom());
    if (!medida.isNull())
        return medida;
    const int titulo = janela->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, janela);
    return {4, titulo + 4, 4, 4};
}

} // namespace

void CaberNaTela(QWidget* janela, QSize desenho)
{
    QScreen* tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect livre = tela->availableGeometry();
    const QMargins moldura = Moldura(janela);
    const QSize cabe(
        livre.width() - moldura.left() - moldura.right(), livre.height() - moldura.top() - moldura.bottom());
    const QSize tamanho = desenho.boundedTo(cabe).expandedTo(janela->minimumSizeHint());
    janela->resize(tamanho);
    QRect quadro(QPoint(),
        QSize(tamanho.width() + moldura.left() + moldura.right(), tamanho.height() + moldura.top() + moldura.bottom()));
    quadro.moveCenter(livre.center());
    // Never above or left of the free area: the title bar and its close box stay reachable.
    quadro.moveTopLeft(QPoint(std::max(quadro.left(), livre.left()), std::max(quadro.top(), livre.top())));
    janela->move(quadro.topLeft());
}
