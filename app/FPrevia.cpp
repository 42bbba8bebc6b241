/*
 * Works out a preview of the notes on a second thread and shows it in a dialog of four tabs, with
 * an optional export to CSV. The first show event queues the calculation, which waits in a nested
 * event loop, so the window goes on handling clicks and close requests meanwhile. Three flags
 * steer this: started, calculating, and close when done. The finished result moves into a member
 * before the tables are filled, because the warnings model keeps pointing into it and the export
 * reads it later.
 */
#include "app/FPrevia.h"

#include "app/Aplicacao.h"
#include "app/Gauge.h"
#include "app/GeracaoEmSegundoPlano.h"
#include "generation/Planilhas.h"
#include "items/Constantes.h"
#include "platform/widgets/Messages.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QAbstractTableModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string_view>
#include <tuple>

namespace {

// The literals here hold accented text in UTF-8, so they are decoded explicitly.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}


// Builds an empty read-only table owned by `pai`; the number of titles fixes the number of
// columns, and mostrar adds the rows.
QTableWidget* Tabela(QWidget* pai, const char* nome, const QStringList& titulos, const char* acessivel)
{
    auto* t = new QTableWidget(0, static_cast<int>(titulos.size()), pai);
    t->setObjectName(q(nome));
    t->setHorizontalHeaderLabels(titulos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAccessibleName(q(acessivel));
    return t;
}

// A cell that sorts by its number, not by its text.
QTableWidgetItem* Numero(qlonglong n)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, n);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* Texto(const QString& texto, bool aDireita = false)
{
    auto* item = new QTableWidgetItem(texto);
    if (aDireita)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// "3 notas: 2 de 200 itens e 1 de 50"; "1 nota de 37 itens".
QString TamanhosDasNotas(const std::vector<NotaPrevista>& notas)
{
    if (notas.empty())
        return q("nenhuma nota");
    if (notas.size() == 1)
        return q("1 nota de ") + QString::number(notas[0].itens) + q(" itens");
    // Takes every note but the last to be full, so only the last size is looked at. With three
    // notes and a full last one, the text is "3 notas de" followed by that size, without the
    // split.
    const std::size_t cheias = notas.size() - 1;
    const std::size_t ultima = notas.back().itens;
    if (ultima == static_cast<std::size_t>(kItensPorNota))
        return QString::number(notas.size()) + q(" notas de ") + QString::number(ultima) + q(" itens");
    return QString::number(notas.size()) + q(" notas: ") + QString::number(cheias) + q(" de ")
        + QString::number(kItensPorNota) + q(" itens e 1 de ") + QString::number(ultima);
}

} // namespace

// The warnings as a table without an item per cell, sorted by any column on the operator's click.
class ModeloAvisos : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Keeps the pointer without copying the list, so the vector must stay alive and unchanged
    // while the model shows it. Null gives an empty table. The order starts as 0, 1, 2…, the
    // list's own.
    void definir(const std::vector<AvisoPrevia>* avisos)
    {
        beginResetModel();
        m_avisos = avisos;
        m_ordem.resize(avisos ? avisos->size() : 0);
        for (std::size_t i = 0; i < m_ordem.size(); ++i)
            m_ordem[i] = i;
        endResetModel();
    }

    int rowCount(const QModelIndex& pai = {}) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return pai.isValid() ? 0 : static_cast<int>(m_ordem.size());
    }
    int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : 4; }

    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override
    {
        static const char* const kTitulos[] = {"Nota", "Código", "Produto", "Aviso"};
        if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < 4)
            return q(kTitulos[secao]);
        return {};
    }

    QVariant data(const QModelIndex& indice, int papel) const override
    {
        if (!m_avisos || !indice.isValid())
            return {};
        // The view's row goes through m_ordem first: after a sort, row 0 may be entry 7 of the
        // list.
        const AvisoPrevia& a = (*m_avisos)[m_ordem[static_cast<std::size_t>(indice.row())]];
        if (papel == Qt::TextAlignmentRole && indice.column() == 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // The full text as a tooltip, for warnings wider than their column.
        if (papel == Qt::ToolTipRole && indice.column() == 3)
            return q(a.aviso);
        if (papel != Qt::DisplayRole)
            return {};
        switch (indice.column()) {
        case 0:
            return a.nota;
        case 1:
            return q(a.codigo);
        case 2:
            return q(a.produto);
        default:
            return q(a.aviso);
        }
    }

    // Reorders only m_ordem; the warnings stay where they are. The sort is stable, so sorting by
    // product and then by note leaves the products in order within each note.
    void sort(int coluna, Qt::SortOrder ordem) override
    {
        if (!m_avisos)
            return;
        emit layoutAboutToBeChanged();
        // One key type serves all columns: the note column fills the number and leaves the text
        // empty, and the text columns keep the number at 0. So note 9 comes before note 10, while
        // codes compare byte by byte. The views point into the warnings, which avoids copying
        // strings at each comparison.
        auto chave = [&](std::size_t i) -> std::tuple<int, std::string_view> {
            const AvisoPrevia& a = (*m_avisos)[i];
            switch (coluna) {
            case 0:
                return {a.nota, {}};
            case 1:
                return {0, a.codigo};
            case 2:
                return {0, a.produto};
            default:
                return {0, a.aviso};
            }
        };
        std::stable_sort(m_ordem.begin(), m_ordem.end(), [&](std::size_t x, std::size_t y) {
            // Descending swaps the operands instead of negating the result: a negated "less" would
            // be true for equal keys, which std::stable_sort does not allow.
            return ordem == Qt::AscendingOrder ? chave(x) < chave(y) : chave(y) < chave(x);
        });
        emit layoutChanged();
    }

private:
    const std::vector<AvisoPrevia>* m_avisos = nullptr;
    std::vector<std::size_t> m_ordem; // rows in the order shown
};

// Builds the whole window with empty tables; nothing is calculated until it is shown. Widgets
// belong to their Qt parents, so none is deleted by hand.
TFrmPrevia::TFrmPrevia(ObjetosGeracao objetos, EntradasGeracao entradas, std::string tipoDeNota, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_objetos(objetos)
    , m_entradas(std::move(entradas))
    , m_tipoDeNota(QString::fromStdString(tipoDeNota).trimmed().toStdString())
    , m_geracao(objetos)
{
    setObjectName(QStringLiteral("FrmPrevia"));
    setWindowTitle(q("Visualização das notas"));
    resize(1000, 600);

    auto* layout = new QVBoxLayout(this);
    LblResumo = new QLabel(q("Calculando as notas…"), this);
    LblResumo->setObjectName(QStringLiteral("LblResumo"));
    LblResumo->setWordWrap(true);
    LblResumo->setFont([] {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(14);
        f.setBold(true);
        return f;
    }());
    layout->addWidget(LblResumo);
    GaugePrevia = new Gauge(this);
    GaugePrevia->setObjectName(QStringLiteral("GaugePrevia"));
    GaugePrevia->setFixedHeight(24);
    layout->addWidget(GaugePrevia);

    Abas = new QTabWidget(this);
    Abas->setObjectName(QStringLiteral("Abas"));
    QStringList titulosNotas {q("Nota"), q("Itens")};
    // mostrar walks the same list to fill the cells, so titles and totals stay in the same
    // columns.
    for (const auto& [titulo, campo] : ColunasDosTotais())
        titulosNotas << q(titulo);
    GridNotas = Tabela(Abas, "GridNotas", titulosNotas, "Notas e seus totais");
    Abas->addTab(GridNotas, q("Notas"));
    GridCodigos = Tabela(Abas, "GridCodigos", {q("CST/CSOSN"), q("Itens"), q("Valor")}, "Itens por código");
    Abas->addTab(GridCodigos, q("Por código"));
    auto* fora = new QWidget(Abas);
    auto* layoutFora = new QVBoxLayout(fora);
    LblForaDaGeracao = new QLabel(fora);
    LblForaDaGeracao->setObjectName(QStringLiteral("LblForaDaGeracao"));
    LblForaDaGeracao->setWordWrap(true);
    layoutFora->addWidget(LblForaDaGeracao);
    GridForaDaGeracao = Tabela(fora, "GridForaDaGeracao", {q("Código"), q("Produto"), q("Estoque"), q("Valor")},
        "Produtos com estoque e sem valor de um centavo");
    layoutFora->addWidget(GridForaDaGeracao);
    Abas->addTab(fora, q("Fora da geração"));
    GridAvisos = new QTableView(Abas);
    GridAvisos->setObjectName(QStringLiteral("GridAvisos"));
    m_modeloAvisos = new ModeloAvisos(GridAvisos);
    GridAvisos->setModel(m_modeloAvisos);
    GridAvisos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAvisos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAvisos->verticalHeader()->setVisible(false);
    GridAvisos->verticalHeader()->setDefaultSectionSize(22);
    GridAvisos->horizontalHeader()->setStretchLastSection(true);
    GridAvisos->setAccessibleName(q("Avisos por produto"));
    // Switching sorting on makes the view call sort at once, when the model has no list yet;
    // sort's null check covers that.
    GridAvisos->setSortingEnabled(true);
    Abas->addTab(GridAvisos, q("Avisos"));
    layout->addWidget(Abas, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BTNSalvar = new QPushButton(q("&Salvar"), this);
    BTNSalvar->setObjectName(QStringLiteral("BTNSalvar"));
    BTNSalvar->setToolTip(q("Salva as notas e os avisos numa planilha (CSV)."));
    // Stays off until mostrar has a result to save.
    BTNSalvar->setEnabled(false);
    BTNFechar = new QPushButton(q("&Fechar"), this);
    BTNFechar->setObjectName(QStringLiteral("BTNFechar"));
    botoes->addWidget(BTNSalvar);
    botoes->addWidget(BTNFechar);
    layout->addLayout(botoes);

    // The wrapper turns an exception from salvar into a message box before it can reach Qt's
    // signal code.
    connect(BTNSalvar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { salvar(); }); });
    connect(BTNFechar, &QPushButton::clicked, this, [this] { reject(); });
    // Set as a replaceable function so that salvar can run without opening a dialog.
    // getSaveFileName returns an empty string when the operator cancels.
    escolherArquivo = [this] {
        return QFileDialog::getSaveFileName(
            this, q("Salvar a visualização"), QStringLiteral("visualizacao-das-notas.csv"), q("Planilha CSV (*.csv)"));
    };
}

TFrmPrevia::~TFrmPrevia() = default;

void TFrmPrevia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; the flag keeps the calculation to
    // one run.
    if (m_iniciada)
        return;
    m_iniciada = true;
    // Shown and painted first; the work starts from the event loop.
    QTimer::singleShot(0, this, [this] { ExecutarTratador([this] { calcular(); }); });
}

// Does not return until the work ends, but the event loop inside RodarEmSegundoPlano keeps
// delivering events, so reject can run in the middle of this method. m_calculando tells it so.
void TFrmPrevia::calcular()
{
    m_calculando = true;
    AcompanhamentoGeracao acompanhamento;
    // These callbacks are queued to this dialog's thread, so they may touch widgets.
    acompanhamento.produtosLidos = [this](std::size_t total) {
        GaugePrevia->setProgress(0);
        // With no products the gauge keeps its previous maximum, avoiding an empty range.
        if (total > 0)
            GaugePrevia->setMaxValue(static_cast<int>(total));
    };
    acompanhamento.produtoLancado = [this](std::size_t feitos) { GaugePrevia->setProgress(static_cast<int>(feitos)); };
    Previa previa;
    try {
        // The worker fills the local `previa` and is joined before this call returns, so reading
        // it afterwards needs no lock. A wait for the server longer than 40 seconds aborts the
        // connection.
        RodarEmSegundoPlano([&](ObservadorGeracao& o) { previa = m_geracao.visualizar(m_entradas, o); },
            m_objetos.conexao, acompanhamento, std::chrono::seconds(40), this);
    } catch (const std::exception& erro) {
        // Cleared before anything else, so that a later close is no longer put off.
        m_calculando = false;
        LblResumo->setText(q("Não foi possível visualizar as notas."));
        if (m_fecharAoTerminar)
            QDialog::reject();
        // Goes on to ExecutarTratador, which shows the error text, even when the dialog has just
        // been closed.
        throw;
    }
    m_calculando = false;
    // A close asked for during the work is carried out now, and the result is dropped.
    if (m_fecharAoTerminar) {
        QDialog::reject();
        return;
    }
    m_previa = std::move(previa);
    // Must receive the member, not the local: the model keeps the address of its warnings after
    // this method ends.
    mostrar(*m_previa);
}

void TFrmPrevia::mostrar(const Previa& p)
{
    GaugePrevia->hide(); // done: the tables say the rest
    LblResumo->setText(QString::number(p.produtos) + q(" produto(s) com estoque; ") + TamanhosDasNotas(p.notas)
        + q("; série ") + q(p.serie) + q("; tipo de nota: ") + q(m_tipoDeNota) + q("."));

    GridNotas->setRowCount(static_cast<int>(p.notas.size()));
    for (int i = 0; i < static_cast<int>(p.notas.size()); ++i) {
        const NotaPrevista& n = p.notas[static_cast<std::size_t>(i)];
        GridNotas->setItem(i, 0, Numero(n.numero));
        GridNotas->setItem(i, 1, Numero(static_cast<qlonglong>(n.itens)));
        // Columns 0 and 1 hold the note number and item count; the totals follow. Each `campo` is
        // a pointer to a member, applied to this note's totals.
        int coluna = 2;
        for (const auto& [titulo, campo] : ColunasDosTotais())
            GridNotas->setItem(i, coluna++, Texto(ValorParaOperador(n.totais.*campo), true));
    }
    GridNotas->resizeColumnsToContents();

    GridCodigos->setRowCount(static_cast<int>(p.porCodigo.size()));
    for (int i = 0; i < static_cast<int>(p.porCodigo.size()); ++i) {
        const ItensPorCodigo& c = p.porCodigo[static_cast<std::size_t>(i)];
        GridCodigos->setItem(i, 0, Texto(q(c.cst)));
        GridCodigos->setItem(i, 1, Numero(static_cast<qlonglong>(c.itens)));
        GridCodigos->setItem(i, 2, Texto(ValorParaOperador(c.valor), true));
    }
    GridCodigos->resizeColumnsToContents();

    LblForaDaGeracao->setText(QString::number(p.semEstoque) + q(" produto(s) sem estoque ficam fora (não listados). ")
        + QString::number(p.semValor.size())
        + q(" produto(s) com estoque ficam fora por não terem valor de ao menos um centavo:"));
    GridForaDaGeracao->setRowCount(static_cast<int>(p.semValor.size()));
    for (int i = 0; i < static_cast<int>(p.semValor.size()); ++i) {
        const ProdutoSemNota& s = p.semValor[static_cast<std::size_t>(i)];
        GridForaDaGeracao->setItem(i, 0, Texto(q(s.codigo)));
        GridForaDaGeracao->setItem(i, 1, Texto(q(s.nome)));
        GridForaDaGeracao->setItem(i, 2, Texto(ValorParaOperador(s.estoque), true));
        GridForaDaGeracao->setItem(i, 3, Texto(ValorParaOperador(s.valorUnitario), true));
    }
    GridForaDaGeracao->resizeColumnsToContents();

    m_modeloAvisos->definir(&p.avisos);
    // A new list arrives in its own order, so the sort by note is applied here, after definir.
    GridAvisos->sortByColumn(0, Qt::AscendingOrder);
    GridAvisos->setColumnWidth(0, 48);
    GridAvisos->setColumnWidth(1, 70);
    GridAvisos->setColumnWidth(2, 300);
    // Index 3 is the warnings tab by the order of the addTab calls in the constructor; inserting a
    // tab before it would rename the wrong one.
    Abas->setTabText(3, q("Avisos (") + QString::number(p.avisos.size()) + q(")"));
    BTNSalvar->setEnabled(true);
}

void TFrmPrevia::salvar()
{
    if (!m_previa)
        return;
    const QString caminho = escolherArquivo ? escolherArquivo() : QString();
    if (caminho.isEmpty())
        return;
    QFile arquivo(caminho);
    // Generated before the file is opened, so a failure here does not truncate an existing file.
    const std::string csv = CsvPrevia(*m_previa);
    // A short write counts as a failure, and the flush brings out errors, such as a full disk,
    // that buffering would otherwise hold back until after the check.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || arquivo.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size())
        || !arquivo.flush())
        MostrarMensagem(q("Não foi possível salvar em ") + caminho + q(": ") + arquivo.errorString());
}

// The close button, the window's close box and the Escape key all end up here.
void TFrmPrevia::reject()
{
    // While it works, closing stops the work first; the dialog goes when the work has.
    if (m_calculando) {
        // Set before the stop request; calcular reads it once the worker has ended. Closing again
        // meanwhile only repeats the request.
        m_fecharAoTerminar = true;
        m_geracao.parar();
        LblResumo->setText(q("Parando…"));
        return;
    }
    QDialog::reject();
}

void TFrmPrevia::closeEvent(QCloseEvent* event)
{
    // The event is refused so that Qt does not close the window itself while calcular may still be
    // waiting; reject decides whether it goes now or later.
    event->ignore();
    reject();
}

// Money and quantities as the operator reads them: thousands separated by points, a decimal comma and at least two
// decimals ("12.461.464,4081"). Only on the screen: the spreadsheet gets plain numbers.
QString ValorParaOperador(Currency v)
{
    const std::string texto = v.toString(); // "-12461464.4081"
    const std::size_t ponto = texto.find('.');
    std::size_t fim = texto.size();
    // Drops trailing zeros but keeps two decimals: "5.5000" has its point at 1, so the cut stops
    // at 4 and the result is "5,50".
    while (fim > ponto + 3 && texto[fim - 1] == '0')
        --fim;
    // The sign is copied apart so that it does not count as a digit when grouping.
    const std::size_t inicio = texto[0] == '-' ? 1 : 0;
    std::string lido(texto, 0, inicio);
    for (std::size_t i = inicio; i < ponto; ++i) {
        // A separator goes in where the digits left before the point are a multiple of three. In
        // "-12461464.4081" that happens with 6 and 3 left, giving "-12.461.464". The first test
        // keeps "100" from becoming ".100".
        if (i > inicio && (ponto - i) % 3 == 0)
            lido += '.';
        lido += texto[i];
    }
    lido += ',';
    lido.append(texto, ponto + 1, fim - ponto - 1);
    return QString::fromStdString(lido);
}
