// The check mark of the dialog's "Selecionar" button, drawn in code.
#include "search/MarcaVerificacao.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon MarcaVerificacao()
{
    QPixmap imagem(32, 32);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);

    QPainterPath traco;
    traco.moveTo(5, 17);
    traco.lineTo(13, 25);
    traco.lineTo(27, 7);
    // A dark edge under the green keeps the mark readable on a light or a dark button face.
    pintor.setPen(QPen(QColor(0, 100, 0), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pintor.drawPath(traco);
    pintor.setPen(QPen(QColor(40, 180, 40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pintor.drawPath(traco);
    pintor.end();
    return QIcon(imagem);
}
