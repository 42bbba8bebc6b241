// Sorting a grid by the column whose title was clicked.
#include "search/OrdenarGrid.h"

#include "platform/db/Query.h"
#include "search/ModeloGrid.h"

#include <QApplication>
#include <QPalette>

#include <string>

namespace {

bool marcado(const QString& titulo)
{
    return titulo.contains(u'\u25B2') || titulo.contains(u'\u25BC');
}

// The space before a marker goes with it, so captions do not grow from click to click.
QString semMarcadores(QString titulo)
{
    titulo.replace(QStringLiteral(" \u25BC"), QString(), Qt::CaseInsensitive);
    titulo.replace(QStringLiteral(" \u25B2"), QString(), Qt::CaseInsensitive);
    return titulo;
}

} // namespace

void OrdenarGrid(const ColunaGrid& Column)
{
    ModeloGrid& grid = Column.grid();
    db::Query& Q = grid.dataSet();
    const std::string& F = Column.nomeCampo();
    // Read once: every step decides on the order as it was before the click.
    const bool ascendentePorF = Q.indexFieldNames() == F;
    const QString tituloClicado = Column.titulo();

    for (ColunaGrid C : grid.colunas()) {
        // Columns are told apart by their captions, which the markers keep distinct.
        if (C.titulo() == tituloClicado) {
            if (!ascendentePorF) {
                // A column without a marker shrinks, say from -15 to -14; one going from ▼ back to
                // ▲ is small already.
                if (!marcado(C.titulo()))
                    C.setAlturaFonteTitulo(C.alturaFonteTitulo() + 1);
                C.setTitulo(semMarcadores(C.titulo()) + QStringLiteral(" \u25B2"));
            } else {
                C.setTitulo(semMarcadores(C.titulo()) + QStringLiteral(" \u25BC"));
            }
            C.setCor(QApplication::palette().color(QPalette::ToolTipBase));
        } else {
            if (marcado(C.titulo()))
                C.setAlturaFonteTitulo(C.alturaFonteTitulo() - 1);
            C.setTitulo(semMarcadores(C.titulo()));
            C.setCor(Qt::white);
        }
    }

    // Repeated clicks on field F give F, F:D, F again.
    const std::string ordem = ascendentePorF ? F + ":D" : F;
    grid.alterarConsulta([&](db::Query& q) { q.setIndexFieldNames(ordem); });
}
