#pragma once
// The data grid's model over a query, column by column.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Query;
}

class ModeloGrid;

// One column of a data grid, as a handle on its grid (like db::Field on its query): the title caption, the title
// font's signed pixel height (negative: the character height, so -15 is a 15-pixel font), the colour of its
// cells and the name of the field it shows.
class ColunaGrid
{
public:
    ColunaGrid(ModeloGrid& grid, int indice)
        : m_grid(&grid)
        , m_indice(indice)
    {
    }

    ModeloGrid& grid() const { return *m_grid; }
    int indice() const { return m_indice; }
    const std::string& nomeCampo() const;
    QString titulo() const;
    void setTitulo(const QString& titulo);
    int alturaFonteTitulo() const;
    void setAlturaFonteTitulo(int altura);
    QColor cor() const;
    void setCor(const QColor& cor);
    int largura() const;

private:
    ModeloGrid* m_grid;
    int m_indice;
};

// The rows of a query and the columns of the grid that shows them: the grid's data source and its column list in
// one, since a Qt view takes its titles from its model. Read-only. The query stays the caller's; any change to
// its rows goes through alterarConsulta(), so every view hears of it.
//
// The query's current row is the grid's current row: the view sets it (setLinhaAtual) and the row indicator, the
// vertical title, shows it.
class ModeloGrid : public QAbstractTableModel
{
public:
    struct Coluna
    {
        std::string campo;
        QString titulo;
        int largura = 64;
        int alturaFonteTitulo = -15;
        QColor cor = Qt::white;
    };

    // fonteTitulo: family and weight of every title; the size is each column's own.
    ModeloGrid(db::Query& dataSet, std::vector<Coluna> colunas, QFont fonteTitulo, QObject* parent = nullptr);

    db::Query& dataSet() const { return *m_dataSet; }

    // In display order: the grid's columns cannot be moved.
    std::vector<ColunaGrid> colunas();
    ColunaGrid coluna(int indice) { return ColunaGrid(*this, indice); }

    // Runs a change of the query's rows (open, close, a new statement, a new order) inside a model reset, also
    // when the change fails halfway.
    void alterarConsulta(const std::function<void(db::Query&)>& mudanca);

    // The query's current row, or -1 without rows.
    int linhaAtual() const;
    void setLinhaAtual(int linha);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class ColunaGrid;
    Coluna& definicao(int indice) { return m_colunas.at(static_cast<std::size_t>(indice)); }
    const Coluna& definicao(int indice) const { return m_colunas.at(static_cast<std::size_t>(indice)); }
    void tituloAlterado(int indice);
    void corAlterada(int indice);
    void localizarCampos();

    db::Query* m_dataSet;
    std::vector<Coluna> m_colunas;
    std::vector<std::optional<std::size_t>> m_campos; // column → field of the query, once known
    QFont m_fonteTitulo;
};
