// The preview dialog: the notes a run would register and its products' warnings, shown for the operator to decide on.
#include "app/FPrevia.h"

#include "generation/Textos.h"

#include "app/Aplicacao.h"
#include "app/ArquivosDoOperador.h"
#include "app/Gauge.h"
#include "app/GeracaoEmSegundoPlano.h"
#include "app/Tela.h"
#include "generation/DadosDaLoja.h"
#include "generation/Planilhas.h"
#include "items/Constantes.h"
#include "platform/widgets/Messages.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <string_view>
#include <tuple>

namespace {

// Computes the notes a run would produce, without blocking the window, and lays them out in four
// tabs for the operator to save, launch or close. The first showEvent queues calcular, which runs
// the work, keeps the result in m_previa and hands it to mostrar; mostrar fills the tables and
// then enables the buttons. ModeloAvisos groups the warnings by kind but only points into
// m_previa, so that result must stay in place while the tree is shown. Closing passes through
// reject, which during the work only asks it to stop and leaves the closing to calcular.
QString DoUtf8(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString DoUtf8(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Starts with no rows; mostrar sets the count once there is a result. The last column stretches to
// fill the table, which GridNotas turns off again.
QTableWidget* Tabela(QWidget* pai, const char* nome, const QStringList& titulos, const char* acessivel)
{
    auto* t = new QTableWidget(0, static_cast<int>(titulos.size()), pai);
    t->setObjectName(DoUtf8(nome));
    t->setHorizontalHeaderLabels(titulos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAccessibleName(DoUtf8(acessivel));
    return t;
}

QTableWidgetItem* Texto(const QString& texto, bool aDireita = false)
{
    auto* item = new QTableWidgetItem(texto);
    if (aDireita)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* CelulaDeContagem(std::size_t n)
{
    return Texto(ContagemParaOperador(n), true);
}

// "3 notas: 2 de 200 itens e 1 de 50"; "1 nota de 37 itens".
QString TamanhosDasNotas(const std::vector<NotaPrevista>& notas)
{
    if (notas.empty())
        return DoUtf8("nenhuma nota");
    if (notas.size() == 1)
        return DoUtf8("1 nota de ") + ContagemParaOperador(notas[0].itens) + DoUtf8(" itens");
    // Counts on each note but the last being full: only the last one's size is read, and the
    // others are stated as kItensPorNota without a look. Splitting the items another way would
    // make this sentence wrong.
    const std::size_t cheias = notas.size() - 1;
    const std::size_t ultima = notas.back().itens;
    // With the last note full too there is no remainder to tell apart, so two notes of 200 read "2
    // notas de 200 itens".
    if (ultima == static_cast<std::size_t>(kItensPorNota))
        return ContagemParaOperador(notas.size()) + DoUtf8(" notas de ") + ContagemParaOperador(ultima)
            + DoUtf8(" itens");
    return ContagemParaOperador(notas.size()) + DoUtf8(" notas: ") + ContagemParaOperador(cheias) + DoUtf8(" de ")
        + QString::number(kItensPorNota) + DoUtf8(" itens e 1 de ") + ContagemParaOperador(ultima);
}

// The amount with its thousands, a decimal comma and at least `casas` decimals.
QString Valor(Currency v, std::size_t casas)
{
    const std::string texto = v.toString(); // "-12461464.4081"
    // The text must have a decimal point, as its position bounds both the trimming of the decimals
    // and the grouping of the thousands.
    const std::size_t ponto = texto.find('.');
    std::size_t fim = texto.size();
    // Drops zeros from the end, down to `casas` decimals and never past another digit: with casas
    // 2, "1.2340" ends as "1,234" and "1.5000" as "1,50".
    while (fim > ponto + 1 + casas && texto[fim - 1] == '0')
        --fim;
    // The sign is copied first and left out of the grouping, so that no point can follow it
    // directly.
    const std::size_t inicio = texto[0] == '-' ? 1 : 0;
    std::string lido(texto, 0, inicio);
    for (std::size_t i = inicio; i < ponto; ++i) {
        // A point goes before a digit when the digits left up to the decimal point are a multiple
        // of three. In "-12461464.4081" the decimal point is at 9, so points fall before positions
        // 3 and 6: "-12.461.464,4081".
        if (i > inicio && (ponto - i) % 3 == 0)
            lido += '.';
        lido += texto[i];
    }
    lido += ',';
    lido.append(texto, ponto + 1, fim - ponto - 1);
    return QString::fromStdString(lido);
}

} // namespace

// The warnings as a tree without an item per cell: one row per kind (the refused first), its warnings beneath,
// those sorted by any column on the operator's click.
class ModeloAvisos : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;

    struct Grupo
    {
        // Points at the object TipoDoAviso returned a reference to, not at a copy, so that object
        // must outlive the group.
        const TipoDeAviso* tipo;
        // Holds positions in *m_avisos, not warnings: sorting moves these numbers and leaves the
        // list itself untouched.
        std::vector<std::size_t> avisos; // in the order shown
    };

    // Keeps the pointer and copies nothing: the list must outlive its use here and must not change
    // without another call. Null leaves the model empty. The reset around the work tells the view
    // to drop the indexes it held.
    void definir(const std::vector<AvisoPrevia>* avisos)
    {
        beginResetModel();
        m_avisos = avisos;
        std::map<int, Grupo> porTipo;
        for (std::size_t i = 0; avisos && i < avisos->size(); ++i) {
            const TipoDeAviso& tipo = TipoDoAviso((*avisos)[i].aviso);
            // The first warning of a kind creates its group and later ones join it. The map's key
            // then gives the order of the rows: kinds of ordem 2, 1, 2 become group 1 with warning
            // 1, then group 2 with warnings 0 and 2.
            porTipo.try_emplace(tipo.ordem, Grupo {&tipo, {}}).first->second.avisos.push_back(i);
        }
        m_grupos.clear();
        for (auto& [ordem, grupo] : porTipo)
            m_grupos.push_back(std::move(grupo));
        endResetModel();
    }
    const std::vector<Grupo>& grupos() const { return m_grupos; }

    // The id must tell a row's level by itself, since parent and data have nothing else to go by.
    // The plus one keeps the warnings of group 0 apart from the groups.
    QModelIndex index(int linha, int coluna, const QModelIndex& pai = {}) const override
    {
        if (!hasIndex(linha, coluna, pai))
            return {};
        // A group's id is 0; a warning's is its group's row plus one.
        return createIndex(linha, coluna, pai.isValid() ? static_cast<quintptr>(pai.row() + 1) : quintptr {0});
    }
    // Undoes what index stored: a warning with id 3 belongs to the group in row 2. The parent is
    // given in column 0, the one column under which rowCount reports children.
    QModelIndex parent(const QModelIndex& filho) const override
    {
        if (!filho.isValid() || filho.internalId() == 0)
            return {};
        return createIndex(static_cast<int>(filho.internalId() - 1), 0, quintptr {0});
    }
    // Without a parent, the groups; under a group's column 0, its warnings. Warnings have nothing
    // beneath them, which ends the tree at two levels.
    int rowCount(const QModelIndex& pai = {}) const override
    {
        if (!pai.isValid())
            return static_cast<int>(m_grupos.size());
        if (pai.internalId() == 0 && pai.column() == 0)
            return static_cast<int>(m_grupos[static_cast<std::size_t>(pai.row())].avisos.size());
        return 0;
    }
    int columnCount(const QModelIndex& = {}) const override { return 4; }

    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override
    {
        static const char* const kTitulos[] = {"Nota", "Código", "Produto", "Aviso"};
        if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < 4)
            return DoUtf8(kTitulos[secao]);
        return {};
    }

    // Handles the group rows first, since below that line internalId() - 1 is used as a position
    // in m_grupos and an id of 0 would wrap around.
    QVariant data(const QModelIndex& indice, int papel) const override
    {
        if (!m_avisos || !indice.isValid())
            return {};
        if (indice.internalId() == 0)
            return dadoDoGrupo(m_grupos[static_cast<std::size_t>(indice.row())], indice.column(), papel);
        const Grupo& g = m_grupos[indice.internalId() - 1];
        const AvisoPrevia& a = (*m_avisos)[g.avisos[static_cast<std::size_t>(indice.row())]];
        if (papel == Qt::TextAlignmentRole && indice.column() == 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // The last column may be too narrow for the whole warning, so its text can also be read by
        // hovering.
        if (papel == Qt::ToolTipRole && indice.column() == 3)
            return DoUtf8(a.aviso);
        if (papel != Qt::DisplayRole)
            return {};
        switch (indice.column()) {
        case 0:
            return a.nota;
        case 1:
            return DoUtf8(a.codigo);
        case 2:
            return DoUtf8(a.produto);
        default:
            return DoUtf8(a.aviso);
        }
    }

    void sort(int coluna, Qt::SortOrder ordem) override
    {
        // The view sorts as soon as setSortingEnabled is called in the constructor, before definir
        // has given any warnings.
        if (!m_avisos)
            return;
        emit layoutAboutToBeChanged();
        // One key type serves each column: the note is compared as a number, while the text
        // columns leave the number at 0 and let the text decide. Codes therefore compare as text,
        // "10" before "9". The views point into the warnings, so comparing copies no strings.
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
        // The groups keep their order, the refused first; the warnings are sorted within each.
        for (Grupo& g : m_grupos)
            std::stable_sort(g.avisos.begin(), g.avisos.end(), [&](std::size_t x, std::size_t y) {
                // Descending swaps the operands instead of negating the result: equal keys must
                // compare false both ways for the sort to be valid. As the sort is stable,
                // ordering by product and then by note leaves the products in order within each
                // note.
                return ordem == Qt::AscendingOrder ? chave(x) < chave(y) : chave(y) < chave(x);
            });
        emit layoutChanged();
    }

private:
    // A group has text in column 0 only; mostrar spans that cell over the row, so the other
    // columns stay empty.
    static QVariant dadoDoGrupo(const Grupo& g, int coluna, int papel)
    {
        if (coluna != 0)
            return {};
        if (papel == Qt::DisplayRole)
            return (g.tipo->recusada ? DoUtf8("A SEFAZ recusa a nota — ") : DoUtf8("Corrigir no cadastro — "))
                + DoUtf8(g.tipo->titulo) + DoUtf8(": ") + ContagemParaOperador(g.avisos.size()) + DoUtf8(" produto(s)");
        if (papel == Qt::FontRole) {
            QFont negrito;
            negrito.setBold(true);
            return negrito;
        }
        return {};
    }

    // Not owned; set by definir, and null until then.
    const std::vector<AvisoPrevia>* m_avisos = nullptr;
    std::vector<Grupo> m_grupos;
};

// Builds the widgets empty and computes nothing: the tables, LblDecisao and the two action buttons
// wait for mostrar.
TFrmPrevia::TFrmPrevia(DadosDaLoja& dados, EntradasGeracao entradas, std::string tipoDeNota, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_dados(dados)
    , m_entradas(std::move(entradas))
    , m_tipoDeNota(QString::fromStdString(tipoDeNota).trimmed().toStdString())
    , m_visualizacao(dados)
{
    setObjectName(QStringLiteral("FrmPrevia"));
    setWindowTitle(DoUtf8("Visualização das notas"));

    auto* layout = new QVBoxLayout(this);
    LblResumo = new QLabel(DoUtf8("Calculando as notas…"), this);
    LblResumo->setObjectName(QStringLiteral("LblResumo"));
    LblResumo->setWordWrap(true);
    QFont negrito(QStringLiteral("Arial"));
    negrito.setPixelSize(14);
    negrito.setBold(true);
    LblResumo->setFont(negrito);
    layout->addWidget(LblResumo);
    LblDecisao = new QLabel(this);
    LblDecisao->setObjectName(QStringLiteral("LblDecisao"));
    LblDecisao->setWordWrap(true);
    LblDecisao->setTextFormat(Qt::PlainText);
    QFont destaque(QStringLiteral("Arial"));
    destaque.setPixelSize(14);
    LblDecisao->setFont(destaque);
    LblDecisao->hide();
    layout->addWidget(LblDecisao);
    GaugePrevia = new Gauge(this);
    GaugePrevia->setObjectName(QStringLiteral("GaugePrevia"));
    GaugePrevia->setFixedHeight(24);
    layout->addWidget(GaugePrevia);

    // The tables show what the registration receives, to the last of its four places; the sentences above them
    // speak in reais.
    LblCasas
        = new QLabel(DoUtf8("Nas tabelas, valores e quantidades vão com as 4 casas decimais que o cadastro da nota "
                            "recebe."),
            this);
    LblCasas->setObjectName(QStringLiteral("LblCasas"));
    LblCasas->setWordWrap(true);
    layout->addWidget(LblCasas);

    Abas = new QTabWidget(this);
    Abas->setObjectName(QStringLiteral("Abas"));
    QStringList titulosNotas {DoUtf8("Nota"), DoUtf8("Itens")};
    // Each total takes one column after the two fixed ones, so the total at position k is in grid
    // column k + 2. mostrar walks the same list from column 2 and depends on that order.
    for (const auto& [titulo, campo] : ColunasDosTotais())
        titulosNotas << DoUtf8(titulo);
    auto* notas = new QWidget(Abas);
    auto* layoutNotas = new QVBoxLayout(notas);
    GridNotas = Tabela(notas, "GridNotas", titulosNotas, "Notas e seus totais");
    GridNotas->horizontalHeader()->setStretchLastSection(false);
    layoutNotas->addWidget(GridNotas);
    ChkColunasZeradas = new QCheckBox(notas);
    ChkColunasZeradas->setObjectName(QStringLiteral("ChkColunasZeradas"));
    ChkColunasZeradas->hide();
    layoutNotas->addWidget(ChkColunasZeradas);
    Abas->addTab(notas, DoUtf8("Notas"));
    GridCodigos
        = Tabela(Abas, "GridCodigos", {DoUtf8("CST/CSOSN"), DoUtf8("Itens"), DoUtf8("Valor")}, "Itens por código");
    Abas->addTab(GridCodigos, DoUtf8("Por código"));
    auto* fora = new QWidget(Abas);
    auto* layoutFora = new QVBoxLayout(fora);
    LblForaDaGeracao = new QLabel(fora);
    LblForaDaGeracao->setObjectName(QStringLiteral("LblForaDaGeracao"));
    LblForaDaGeracao->setWordWrap(true);
    layoutFora->addWidget(LblForaDaGeracao);
    GridForaDaGeracao
        = Tabela(fora, "GridForaDaGeracao", {DoUtf8("Código"), DoUtf8("Produto"), DoUtf8("Estoque"), DoUtf8("Valor")},
            "Produtos com estoque e sem valor de um centavo");
    layoutFora->addWidget(GridForaDaGeracao);
    Abas->addTab(fora, DoUtf8("Fora da geração"));
    GridAvisos = new QTreeView(Abas);
    GridAvisos->setObjectName(QStringLiteral("GridAvisos"));
    // The view is the model's parent and deletes it along with itself.
    m_modeloAvisos = new ModeloAvisos(GridAvisos);
    GridAvisos->setModel(m_modeloAvisos);
    GridAvisos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAvisos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAvisos->setUniformRowHeights(true); // tens of thousands of rows stay quick
    GridAvisos->setIndentation(14);
    GridAvisos->header()->setStretchLastSection(true);
    GridAvisos->setAccessibleName(DoUtf8("Avisos por tipo"));
    GridAvisos->setSortingEnabled(true);
    // This is the fourth tab, index 3, and mostrar writes the number of warnings into the title at
    // that index: a tab added before it must change that index too.
    Abas->addTab(GridAvisos, DoUtf8("Avisos"));
    layout->addWidget(Abas, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BTNSalvar = new QPushButton(DoUtf8("&Salvar"), this);
    BTNSalvar->setObjectName(QStringLiteral("BTNSalvar"));
    BTNSalvar->setToolTip(DoUtf8("Salva todas as abas numa planilha (CSV), na pasta de documentos."));
    // Stays off until mostrar has a result to save.
    BTNSalvar->setEnabled(false);
    BTNLancar = new QPushButton(DoUtf8("&Lançar Items na Nota"), this);
    BTNLancar->setObjectName(QStringLiteral("BTNLancar"));
    BTNLancar->setToolTip(
        DoUtf8("Fecha a visualização e gera estas notas, com as verificações e perguntas de sempre."));
    BTNLancar->setEnabled(false);
    BTNFechar = new QPushButton(DoUtf8("&Fechar"), this);
    BTNFechar->setObjectName(QStringLiteral("BTNFechar"));
    for (QPushButton* b : {BTNSalvar, BTNLancar, BTNFechar})
        b->setAutoDefault(false); // Enter in the tables opens nothing and runs nothing
    botoes->addWidget(BTNSalvar);
    botoes->addWidget(BTNLancar);
    botoes->addWidget(BTNFechar);
    layout->addLayout(botoes);

    connect(BTNSalvar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { salvar(); }); });
    // Launches nothing here: it ends the dialog with kLancar, and whoever opened it acts on that
    // result.
    connect(BTNLancar, &QPushButton::clicked, this, [this] { done(kLancar); });
    // Goes through this class's reject, so the button stops running work just as closing the
    // window does.
    connect(BTNFechar, &QPushButton::clicked, this, [this] { reject(); });
    connect(ChkColunasZeradas, &QCheckBox::toggled, this, [this](bool m) { mostrarColunasZeradas(m); });
    escolherArquivo = [this] {
        return EscolherArquivoParaSalvar(this, DoUtf8("Salvar a visualização"), DoUtf8("visualizacao-das-notas"));
    };
}

TFrmPrevia::~TFrmPrevia() = default;

void TFrmPrevia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Being shown again neither repeats the calculation nor resizes the window.
    if (m_iniciada)
        return;
    m_iniciada = true;
    CaberNaTela(this, {1000, 600});
    // Shown and painted first; the work starts from the event loop.
    QTimer::singleShot(0, this, [this] { ExecutarTratador([this] { calcular(); }); });
}

void TFrmPrevia::calcular()
{
    // Set while the work runs and cleared on both ways out. The operator can still act on the
    // dialog meanwhile, and reject reads this flag to choose between stopping the work and
    // closing.
    m_calculando = true;
    AcompanhamentoGeracao acompanhamento;
    acompanhamento.produtosLidos = [this](std::size_t total) {
        GaugePrevia->setProgress(0);
        // With no products the gauge keeps the maximum it had, rather than getting a range of
        // zero.
        if (total > 0)
            GaugePrevia->setMaxValue(static_cast<int>(total));
    };
    acompanhamento.produtoLancado = [this](std::size_t feitos) { GaugePrevia->setProgress(static_cast<int>(feitos)); };
    // Filled apart from m_previa, so that salvar finds nothing until the work has ended well and
    // was not cancelled.
    Previa previa;
    try {
        RodarEmSegundoPlano([&](ObservadorGeracao& o) { previa = m_visualizacao.visualizar(m_entradas, o); },
            m_dados.Connquintavo, acompanhamento, std::chrono::seconds(40), this);
    } catch (const std::exception& erro) {
        m_calculando = false;
        LblResumo->setText(DoUtf8("Não foi possível visualizar as notas."));
        // The operator had already asked to close, so a failure closes the dialog too; the error
        // still goes on to ExecutarTratador.
        if (m_fecharAoTerminar)
            QDialog::reject();
        throw;
    }
    m_calculando = false;
    // A result that arrives after the operator asked to close is dropped, even if it is complete.
    if (m_fecharAoTerminar) {
        QDialog::reject();
        return;
    }
    // Moved to its lasting place before being shown, because the warnings' model keeps a pointer
    // into what mostrar receives; the local goes away when this method returns.
    m_previa = std::move(previa);
    mostrar(*m_previa);
}

// `p` must live as long as the dialog shows it, as the tree goes on reading its warnings. Runs on
// the window's thread, after the work has ended.
void TFrmPrevia::mostrar(const Previa& p)
{
    GaugePrevia->hide(); // done: the tables say the rest
    LblResumo->setText(ContagemParaOperador(p.produtos) + DoUtf8(" produto(s) com estoque; ")
        + TamanhosDasNotas(p.notas) + DoUtf8("; série ") + DoUtf8(p.serie) + DoUtf8("; tipo de nota: ")
        + DoUtf8(m_tipoDeNota) + DoUtf8("."));

    // The notes, then their grand total; a column zero in every note folds away.
    const auto& colunas = ColunasDosTotais();
    // Adds up each total over the notes, for the last row of the table and for the decision
    // sentence below.
    TTotaisNota soma;
    std::size_t itens = 0;
    const int linhas = static_cast<int>(p.notas.size());
    // One row more than the notes: the grand total goes in row `linhas`, which exists even when
    // there are no notes.
    GridNotas->setRowCount(linhas + 1);
    for (int i = 0; i < linhas; ++i) {
        const NotaPrevista& n = p.notas[static_cast<std::size_t>(i)];
        GridNotas->setItem(i, 0, Texto(QString::number(n.numero), true));
        GridNotas->setItem(i, 1, CelulaDeContagem(n.itens));
        itens += n.itens;
        int coluna = 2;
        for (const auto& [titulo, campo] : colunas) {
            GridNotas->setItem(i, coluna++, Texto(ValorNaColuna(n.totais.*campo), true));
            soma.*campo += n.totais.*campo;
        }
    }
    QFont negrito = GridNotas->font();
    negrito.setBold(true);
    auto total = [&](int coluna, QTableWidgetItem* item) {
        item->setFont(negrito);
        item->setBackground(palette().alternateBase());
        GridNotas->setItem(linhas, coluna, item);
    };
    total(0, Texto(DoUtf8("Total")));
    total(1, CelulaDeContagem(itens));
    // These are the columns the check box hides and shows, so they are gathered anew for this
    // result.
    m_colunasZeradas.clear();
    int coluna = 2;
    for (const auto& [titulo, campo] : colunas) {
        total(coluna, Texto(ValorNaColuna(soma.*campo), true));
        // The note's total and the products always show, whatever they hold.
        bool zerada = coluna > 3;
        // Looks at each note rather than at the sum: amounts of 5 and -5 add up to zero, yet the
        // column has something to show. Without notes, each column past 3 counts as zero.
        for (const NotaPrevista& n : p.notas)
            zerada = zerada && n.totais.*campo == Currency();
        if (zerada)
            m_colunasZeradas.push_back(coluna);
        ++coluna;
    }
    GridNotas->resizeColumnsToContents();
    ChkColunasZeradas->setText(DoUtf8("Mostrar as ") + ContagemParaOperador(m_colunasZeradas.size())
        + DoUtf8(" colunas que são zero em todas as notas"));
    ChkColunasZeradas->setVisible(!m_colunasZeradas.empty());
    // Called directly because setting the text or the visibility does not emit toggled; with the
    // box unchecked, the columns fold away here.
    mostrarColunasZeradas(ChkColunasZeradas->isChecked());

    GridCodigos->setRowCount(static_cast<int>(p.porCodigo.size()));
    for (int i = 0; i < static_cast<int>(p.porCodigo.size()); ++i) {
        const ItensPorCodigo& c = p.porCodigo[static_cast<std::size_t>(i)];
        GridCodigos->setItem(i, 0, Texto(DoUtf8(c.cst)));
        GridCodigos->setItem(i, 1, CelulaDeContagem(c.itens));
        GridCodigos->setItem(i, 2, Texto(ValorNaColuna(c.valor), true));
    }
    GridCodigos->resizeColumnsToContents();

    LblForaDaGeracao->setText(ContagemParaOperador(p.semEstoque)
        + DoUtf8(" produto(s) sem estoque ficam fora (não listados). ") + ContagemParaOperador(p.semValor.size())
        + DoUtf8(" produto(s) com estoque ficam fora por não terem valor de ao menos um centavo:"));
    GridForaDaGeracao->setRowCount(static_cast<int>(p.semValor.size()));
    for (int i = 0; i < static_cast<int>(p.semValor.size()); ++i) {
        const ProdutoSemNota& s = p.semValor[static_cast<std::size_t>(i)];
        GridForaDaGeracao->setItem(i, 0, Texto(DoUtf8(s.codigo)));
        GridForaDaGeracao->setItem(i, 1, Texto(DoUtf8(s.nome)));
        GridForaDaGeracao->setItem(i, 2, Texto(ValorNaColuna(s.estoque), true));
        GridForaDaGeracao->setItem(i, 3, Texto(ValorNaColuna(s.valorUnitario), true));
    }
    GridForaDaGeracao->resizeColumnsToContents();

    // Must come before the sorting and the spanning, which need the groups it creates.
    m_modeloAvisos->definir(&p.avisos);
    GridAvisos->sortByColumn(0, Qt::AscendingOrder);
    // Lets each group's title run across the whole row instead of being cut at the narrow first
    // column.
    for (int g = 0; g < m_modeloAvisos->rowCount(); ++g)
        GridAvisos->setFirstColumnSpanned(g, {}, true);
    GridAvisos->setColumnWidth(0, 62);
    GridAvisos->setColumnWidth(1, 70);
    GridAvisos->setColumnWidth(2, 300);
    // Counts the warnings in the refused groups; the sentence gives the rest as the difference, so
    // 10 warnings with 3 refused read as 3 and 7.
    std::size_t recusados = 0;
    for (const auto& g : m_modeloAvisos->grupos())
        if (g.tipo->recusada)
            recusados += g.avisos.size();
    Abas->setTabText(3, DoUtf8("Avisos (") + ContagemParaOperador(p.avisos.size()) + DoUtf8(")"));

    // What the operator decides by, before any table: how much the notes carry, and what the authority will refuse.
    QString decisao = DoUtf8("Total das notas: ") + DoUtf8(Reais(soma.TotalNota)) + DoUtf8("; ICMS ")
        + DoUtf8(Reais(soma.TotalICMS)) + DoUtf8("; ICMS ST ") + DoUtf8(Reais(soma.TotalICMSST)) + DoUtf8(".");
    if (p.avisos.empty())
        decisao += DoUtf8(" Nenhum aviso.");
    else
        decisao += DoUtf8(" Avisos: ") + ContagemParaOperador(recusados) + DoUtf8(" que a SEFAZ recusa, ")
            + ContagemParaOperador(p.avisos.size() - recusados) + DoUtf8(" para corrigir no cadastro (aba “Avisos”).");
    LblDecisao->setText(decisao);
    LblDecisao->show();
    BTNSalvar->setEnabled(true);
    // Launching needs a calculation that ran to its end and at least one note; saving, enabled
    // above, needs only a result.
    BTNLancar->setEnabled(p.concluida && !p.notas.empty());
}

// Touches only the columns mostrar found to be zero, so the others stay visible whatever the box
// says.
void TFrmPrevia::mostrarColunasZeradas(bool mostrar)
{
    for (int coluna : m_colunasZeradas)
        GridNotas->setColumnHidden(coluna, !mostrar);
}

void TFrmPrevia::salvar()
{
    // m_previa is read further down, so nothing may go on without it.
    if (!m_previa)
        return;
    // An empty path means the operator cancelled, and nothing is written.
    const QString caminho = escolherArquivo ? escolherArquivo() : QString();
    if (caminho.isEmpty())
        return;
    // The heading takes the recipient from the inputs the notes were calculated with.
    const CabecalhoPlanilha cabecalho = CabecalhoDoArquivo(
        "Visualização das notas", m_entradas.nota.destinatario, m_entradas.nota.cpfCnpj, m_dados.Connquintavo);
    SalvarArquivoDoOperador(caminho, CsvPrevia(cabecalho, *m_previa));
}

// The Fechar button, Esc and the window's own close all arrive here. During the work it leaves a
// mark in m_fecharAoTerminar, and calcular then closes with QDialog::reject. Calling it again
// meanwhile only repeats the request.
void TFrmPrevia::reject()
{
    // While it works, closing stops the work first; the dialog goes when the work has.
    if (m_calculando) {
        m_fecharAoTerminar = true;
        m_visualizacao.parar();
        LblResumo->setText(DoUtf8("Parando…"));
        return;
    }
    QDialog::reject();
}

void TFrmPrevia::closeEvent(QCloseEvent* event)
{
    // Refused so that Qt does not close the window by itself while the work runs; reject closes it
    // at once when nothing is running.
    event->ignore();
    reject();
}

// Keeps all four places, zeros included, so that the decimals line up down a column: 1234.5 reads
// "1.234,5000".
QString ValorNaColuna(Currency v)
{
    return Valor(v, 4);
}

QString ContagemParaOperador(std::size_t n)
{
    return QString::fromStdString(::Contagem(n));
}
