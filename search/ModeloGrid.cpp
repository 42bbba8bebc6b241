// The data grid's model over a query, column by column.
#include "search/ModeloGrid.h"

#include "platform/db/Query.h"

#include <QBrush>

// Presents a query's rows to a table view, with the query's record number as the current row.
// ColunaGrid is a handle, a model and a column index, whose getters and setters work on the
// model's own column definitions. Changes to the query run through alterarConsulta, which resets
// the views and looks the fields up again, because data() reads cells through those stored
// lookups.
const std::string& ColunaGrid::nomeCampo() const
{
    return m_grid->definicao(m_indice).campo;
}

QString ColunaGrid::titulo() const
{
    return m_grid->definicao(m_indice).titulo;
}

// Stores before signalling, because a view answers the signal by asking headerData() again.
void ColunaGrid::setTitulo(const QString& titulo)
{
    m_grid->definicao(m_indice).titulo = titulo;
    m_grid->tituloAlterado(m_indice);
}

int ColunaGrid::alturaFonteTitulo() const
{
    return m_grid->definicao(m_indice).alturaFonteTitulo;
}

void ColunaGrid::setAlturaFonteTitulo(int altura)
{
    m_grid->definicao(m_indice).alturaFonteTitulo = altura;
    m_grid->tituloAlterado(m_indice);
}

QColor ColunaGrid::cor() const
{
    return m_grid->definicao(m_indice).cor;
}

void ColunaGrid::setCor(const QColor& cor)
{
    m_grid->definicao(m_indice).cor = cor;
    m_grid->corAlterada(m_indice);
}

int ColunaGrid::largura() const
{
    return m_grid->definicao(m_indice).largura;
}

// Keeps a pointer to the query, which must outlive the model.
ModeloGrid::ModeloGrid(db::Query& dataSet, std::vector<Coluna> colunas, QFont fonteTitulo, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataSet(&dataSet)
    , m_colunas(std::move(colunas))
    , m_fonteTitulo(std::move(fonteTitulo))
{
    localizarCampos();
}

std::vector<ColunaGrid> ModeloGrid::colunas()
{
    std::vector<ColunaGrid> todas;
    for (int i = 0; i < columnCount(); ++i)
        todas.emplace_back(*this, i);
    return todas;
}

// The reset brackets the whole change, so views drop their old indexes and read the row count
// afresh. A change that throws still ends the reset, since the query may already be closed or
// altered by then; the caller gets the exception afterwards.
void ModeloGrid::alterarConsulta(const std::function<void(db::Query&)>& mudanca)
{
    beginResetModel();
    try {
        mudanca(*m_dataSet);
    } catch (...) {
        localizarCampos();
        endResetModel();
        throw;
    }
    localizarCampos();
    endResetModel();
}

// Keeps m_campos parallel to m_colunas: a field the query does not find leaves an empty entry, and
// its cells show nothing.
void ModeloGrid::localizarCampos()
{
    m_campos.clear();
    for (const Coluna& c : m_colunas)
        m_campos.push_back(m_dataSet->findField(c.campo));
}

// Rows count from 0, and -1 means no current row, which matches no section in headerData().
int ModeloGrid::linhaAtual() const
{
    if (!m_dataSet->active() || m_dataSet->isEmpty())
        return -1;
    return static_cast<int>(m_dataSet->recNo());
}

void ModeloGrid::setLinhaAtual(int linha)
{
    const int anterior = linhaAtual();
    // Stopping at an unchanged row also ends the round trip when a view selects the row the query
    // is already on. An invalid index arrives as row -1 and leaves the record alone.
    if (linha < 0 || linha >= rowCount() || linha == anterior)
        return;
    m_dataSet->setRecNo(static_cast<std::size_t>(linha));
    // Moving from row 2 to row 5 redraws both indicators: one loses the pointer, the other gains
    // it.
    if (anterior >= 0)
        emit headerDataChanged(Qt::Vertical, anterior, anterior);
    emit headerDataChanged(Qt::Vertical, linha, linha);
}

void ModeloGrid::tituloAlterado(int indice)
{
    emit headerDataChanged(Qt::Horizontal, indice, indice);
}

void ModeloGrid::corAlterada(int indice)
{
    // Without rows the last index would be row -1, so there is nothing to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, indice), index(rowCount() - 1, indice), {Qt::BackgroundRole});
}

int ModeloGrid::rowCount(const QModelIndex& parent) const
{
    // A table has no rows beneath a cell, and a closed query counts as empty.
    if (parent.isValid() || !m_dataSet->active())
        return 0;
    return static_cast<int>(m_dataSet->recordCount());
}

int ModeloGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_colunas.size());
}

QVariant ModeloGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto coluna = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const auto& campo = m_campos[coluna];
        if (!campo)
            return {};
        return QString::fromStdString(m_dataSet->valueAt(static_cast<std::size_t>(index.row()), *campo).asString());
    }
    case Qt::TextAlignmentRole: {
        const auto& campo = m_campos[coluna];
        if (!campo)
            return {};
        // Numbers line up on their last digit, as in the store system's grids.
        const auto tipo = m_dataSet->valueAt(static_cast<std::size_t>(index.row()), *campo).kind();
        // Judged by each value's kind, not by its column: digits held as text stay on the left.
        const bool numero
            = tipo == db::Value::Kind::Integer || tipo == db::Value::Kind::Amount || tipo == db::Value::Kind::Double;
        return QVariant::fromValue(Qt::AlignVCenter | (numero ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::BackgroundRole:
        return QBrush(m_colunas[coluna].cor);
    default:
        return {};
    }
}

QVariant ModeloGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Handled before the range check below, which is for columns; here the section is a row.
    if (orientation == Qt::Vertical) {
        // The row indicator: a pointer at the current row, nothing elsewhere.
        if (role == Qt::DisplayRole)
            return section == linhaAtual() ? QStringLiteral("\u25B6") : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const Coluna& c = definicao(section);
    switch (role) {
    case Qt::DisplayRole:
        return c.titulo;
    case Qt::FontRole: {
        // A copy, so that one title's size does not reach the others. The sign is dropped: -15 and
        // 15 both give 15 pixels, and 0 becomes 1 because a pixel size must be positive.
        QFont fonte = m_fonteTitulo;
        // A positive height counts the font's internal leading too; no title here uses one.
        fonte.setPixelSize(qMax(1, c.alturaFonteTitulo < 0 ? -c.alturaFonteTitulo : c.alturaFonteTitulo));
        return fonte;
    }
    default:
        return {};
    }
}

Qt::ItemFlags ModeloGrid::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
