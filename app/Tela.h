#pragma once

#include <QSize>

class QWidget;

// Sizes a window to its design size (at 100%) where its screen has room for it, otherwise to the screen's free area
// less the window's frame, never below what its layout needs, and centres it, title bar included, in that area:
// a store's laptop at 150% gives as little as 853 by 533.
void CaberNaTela(QWidget* janela, QSize desenho);
