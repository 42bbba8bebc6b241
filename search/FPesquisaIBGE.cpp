// The municipality search dialog.
#include "search/FPesquisaIBGE.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/EnterRule.h"
#include "platform/widgets/Latin1Validator.h"
#include "platform/widgets/Messages.h"
#include "search/AnfitriaoPesquisa.h"
#include "search/MarcaVerificacao.h"
#include "search/ModeloGrid.h"
#include "search/TextoInteiro.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int kLarguraIndicador = 16;

QFont fonteArial(bool negrito = false)
{
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPixelSize(15);
    fonte.setBold(negrito);
    return fonte;
}

void pintarTexto(QWidget* controle, QPalette::ColorRole papel, const QColor& cor)
{
    QPalette paleta = controle->palette();
    paleta.setColor(papel, cor);
    controle->setPalette(paleta);
}

bool imprimivel(const QString& texto)
{
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isPrint(); });
}

} // namespace

TFrmPesquisaIBGE::TFrmPesquisaIBGE(AnfitriaoPesquisa& anfitriao, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_anfitriao(anfitriao)
    , TBIBGE(anfitriao.conexao())
{
    setObjectName(QStringLiteral("FrmPesquisaIBGE"));
    setWindowTitle(QStringLiteral("Pesquisa de códigos de municípios do IBGE"));
    setFont(fonteArial());
    setFixedSize(608, 270);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 593, 41);

    Label1 = new QLabel(QStringLiteral("Digite o nome do municipio"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Drawn 176 wide; our Arial stand-in needs a few pixels more, which the gap before the search box gives.
    Label1->setGeometry(8, 13, 182, 17);
    pintarTexto(Label1, QPalette::WindowText, Qt::black);

    IB_SearchEdit1 = new QLineEdit(GroupBox1);
    IB_SearchEdit1->setObjectName(QStringLiteral("IB_SearchEdit1"));
    IB_SearchEdit1->setGeometry(190, 8, 395, 25);
    setTag(IB_SearchEdit1, 1); // Enter belongs to the box: it runs the search
    pintarTexto(IB_SearchEdit1, QPalette::Base, QColor(200, 240, 240));
    pintarTexto(IB_SearchEdit1, QPalette::Text, Qt::black);
    RestrictToLatin1(IB_SearchEdit1);
    IB_SearchEdit1->installEventFilter(this);

    IB_Grid1 = new QTableView(this);
    IB_Grid1->setObjectName(QStringLiteral("IB_Grid1"));
    IB_Grid1->setGeometry(8, 55, 593, 162);

    // Beside "Selecionar": a search that found nothing says so.
    LblNenhum = new QLabel(this);
    LblNenhum->setObjectName(QStringLiteral("LblNenhum"));
    LblNenhum->setGeometry(8, 223, 416, 41);
    LblNenhum->setWordWrap(true);
    LblNenhum->hide();

    BitBtn1 = new QPushButton(MarcaVerificacao(), QStringLiteral("Selecionar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(432, 223, 169, 41);
    BitBtn1->setIconSize(QSize(32, 32));

    TBIBGE.setSqlLines({
        "SELECT ID",
        "     , NOME",
        "     , IDUF",
        "FROM MUNICIPIOS",
        // PT_BR compares without regard to case or accents ("sao paulo" finds "São Paulo") in both search modes.
        // It belongs to ISO8859_1, the connection's character set: the name is read in it first, whatever the
        // column's own.
        "WHERE CAST(NOME AS VARCHAR(60) CHARACTER SET ISO8859_1) COLLATE PT_BR STARTING WITH :NOME",
        "ORDER BY NOME",
    });
    DSIBGE = new ModeloGrid(TBIBGE,
        {
            {"ID", QStringLiteral("Código"), 80},
            {"NOME", QStringLiteral("Município"), 386},
            {"IDUF", QStringLiteral("Estado"), 76},
        },
        fonteArial(true), this);

    IB_Grid1->setModel(DSIBGE);
    IB_Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    IB_Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    IB_Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    IB_Grid1->setShowGrid(true);
    IB_Grid1->setWordWrap(false);
    IB_Grid1->setCornerButtonEnabled(false);
    IB_Grid1->setSortingEnabled(false); // OrdenarGrid sorts, through the query
    // The chosen row stays visible when the focus moves on to "Selecionar".
    QPalette paleta = IB_Grid1->palette();
    for (auto papel : {QPalette::Highlight, QPalette::HighlightedText})
        paleta.setColor(QPalette::Inactive, papel, paleta.color(QPalette::Active, papel));
    IB_Grid1->setPalette(paleta);

    QHeaderView* titulos = IB_Grid1->horizontalHeader();
    titulos->setSectionsClickable(true);
    titulos->setSectionsMovable(false);
    titulos->setHighlightSections(false);
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    titulos->setStretchLastSection(false);
    titulos->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titulos->setAttribute(Qt::WA_Hover);
    for (const ColunaGrid& coluna : DSIBGE->colunas())
        IB_Grid1->setColumnWidth(coluna.indice(), coluna.largura());

    QHeaderView* indicador = IB_Grid1->verticalHeader();
    indicador->setSectionResizeMode(QHeaderView::Fixed);
    indicador->setDefaultSectionSize(IB_Grid1->fontMetrics().height() + 4);
    indicador->setSectionsClickable(false);
    indicador->setHighlightSections(false);
    indicador->setFixedWidth(kLarguraIndicador);

    IB_Grid1->installEventFilter(this);
    // The pointer's shape follows it over every part of the grid, the title row included.
    for (QWidget* parte : {IB_Grid1->viewport(), titulos->viewport(), indicador->viewport(),
             static_cast<QWidget*>(IB_Grid1->findChild<QAbstractButton*>())}) {
        if (!parte)
            continue;
        parte->setMouseTracking(true);
        parte->installEventFilter(this);
    }

    connect(IB_Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& atual) { DSIBGE->setLinhaAtual(atual.row()); });
    connect(DSIBGE, &QAbstractItemModel::modelReset, this, &TFrmPesquisaIBGE::mostrarLinhaAtual);
    connect(titulos, &QHeaderView::sectionClicked, this,
        [this](int coluna) { IB_Grid1TitleClick(DSIBGE->coluna(coluna)); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmPesquisaIBGE::BitBtn1Click);
    // A double click on a municipality picks it, as "Selecionar" does.
    connect(IB_Grid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& municipio) {
        if (!municipio.isValid())
            return;
        DSIBGE->setLinhaAtual(municipio.row());
        BitBtn1Click();
    });

    setTabOrder(IB_SearchEdit1, IB_Grid1);
    setTabOrder(IB_Grid1, BitBtn1);
    // A screen reader announces the box by its label and the list by what it holds.
    Label1->setBuddy(IB_SearchEdit1);
    NameControlsAfterLabels(this);
    IB_Grid1->setAccessibleName(QStringLiteral("Municípios"));
    EnterRule::install(this); // FormKeyPress: Enter moves on, as in the main window
    IB_SearchEdit1->setFocus(Qt::OtherFocusReason);

    // Centred on the screen, not on the window that opened it.
    const QScreen* tela = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (tela)
        move(tela->availableGeometry().center() - rect().center());

    FormCreate();
}

TFrmPesquisaIBGE::~TFrmPesquisaIBGE()
{
    // The model reads TBIBGE, which goes before the children do: the model goes first.
    IB_Grid1->setModel(nullptr);
    delete DSIBGE;
}

void TFrmPesquisaIBGE::FormCreate()
{
    try {
        DSIBGE->alterarConsulta([this](db::Query& q) {
            m_anfitriao.ConfiguraPesquisa(q);
            // Without a connection (the window could not make one, and has said why) the list starts empty.
            if (q.connection().connected())
                q.open();
        });
    } catch (const db::DbError& e) {
        // Shown like any other failure; the dialog still opens, with an empty list.
        ShowMessage(QString::fromStdString(e.what()));
    }
}

void TFrmPesquisaIBGE::FormClose()
{
    DSIBGE->alterarConsulta([](db::Query& q) { q.close(); });
}

void TFrmPesquisaIBGE::done(int resultado)
{
    FormClose();
    QDialog::done(resultado);
}

void TFrmPesquisaIBGE::keyPressEvent(QKeyEvent* event)
{
    // Escape closes nothing here, and an Enter that a control passed on (the search box's) presses no default
    // button: the search box and the Enter rule decide what Enter does.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFrmPesquisaIBGE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == IB_SearchEdit1 && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) // a held key is released once
            IB_SearchEdit1KeyUp(*key);
        return false;
    }
    if (watched == IB_Grid1 && event->type() == QEvent::KeyPress)
        return IB_Grid1KeyDown(*static_cast<QKeyEvent*>(event));
    if (watched == IB_Grid1 && event->type() == QEvent::InputMethod) {
        // A character composed with a dead key ("~" then "a") arrives this way.
        const auto* composto = static_cast<QInputMethodEvent*>(event);
        return !composto->commitString().isEmpty() && IB_Grid1Digitado(composto->commitString());
    }
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        auto* parte = static_cast<QWidget*>(watched);
        if (parte == IB_Grid1 || IB_Grid1->isAncestorOf(parte))
            IB_Grid1MouseMove(parte->mapTo(IB_Grid1, static_cast<QMouseEvent*>(event)->position().toPoint()));
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPesquisaIBGE::IB_SearchEdit1KeyUp(const QKeyEvent& key)
{
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (enter || IB_SearchEdit1->text().isEmpty()) {
        const std::string valor = IB_SearchEdit1->text().toStdString();
        DSIBGE->alterarConsulta([&](db::Query& q) { m_anfitriao.SearchRegister(q, "NOME", valor); });
    }
    if (enter) {
        const bool achou = TBIBGE.recordCount() > 0;
        LblNenhum->setText(achou
                ? QString()
                : QStringLiteral("Nenhum município encontrado com “") + IB_SearchEdit1->text() + QStringLiteral("”."));
        LblNenhum->setVisible(!achou);
        if (achou)
            IB_Grid1->setFocus(Qt::OtherFocusReason);
        else
            IB_SearchEdit1->selectAll(); // the next letter starts a new search text
    } else if (IB_SearchEdit1->text().isEmpty()) {
        LblNenhum->hide(); // every municipality is listed again
    }
}

bool TFrmPesquisaIBGE::IB_Grid1KeyDown(const QKeyEvent& key)
{
    // The grid keeps Tab and does nothing with it: cells mean nothing on their own here, and Enter leads on.
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        return true;
    // Shortcuts stay with the grid; Enter is the Enter rule's, the arrows, pages, Home and End move the row.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return IB_Grid1Digitado(key.text());
}

// A typed character starts a new search text in the search box; the operator searches with Enter there.
// Keys that type nothing (arrows, Shift, F5) give no text and stay with the grid.
bool TFrmPesquisaIBGE::IB_Grid1Digitado(const QString& texto)
{
    if (!imprimivel(texto))
        return false;
    if (!IsLatin1(texto)) { // the search box would refuse it too: the database cannot hold it
        QApplication::beep();
        return true;
    }
    IB_SearchEdit1->setFocus(Qt::OtherFocusReason);
    IB_SearchEdit1->setText(texto);
    IB_SearchEdit1->setCursorPosition(static_cast<int>(texto.size()));
    return true;
}

void TFrmPesquisaIBGE::IB_Grid1MouseMove(QPoint naGrid)
{
    // The title row, the indicator's corner with it, is where a click sorts.
    const bool naLinhaDeTitulos = naGrid.y() <= IB_Grid1->horizontalHeader()->geometry().bottom();
    IB_Grid1->setCursor(naLinhaDeTitulos ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TFrmPesquisaIBGE::IB_Grid1TitleClick(const ColunaGrid& Column)
{
    m_anfitriao.OrdenarGrid(Column);
}

QString TFrmPesquisaIBGE::textoDoCampo(std::string_view campo)
{
    // Before a first successful opening the query knows no fields: an empty text, as for an empty list.
    if (!TBIBGE.findField(campo))
        return {};
    return QString::fromStdString(TBIBGE.fieldByName(campo).asString());
}

void TFrmPesquisaIBGE::BitBtn1Click()
{
    DefinirTextoInteiro(m_anfitriao.caixaCodIBGE(), textoDoCampo("ID"));
    DefinirTextoInteiro(m_anfitriao.caixaCidade(), textoDoCampo("NOME"));
    DefinirTextoInteiro(m_anfitriao.caixaEstado(), textoDoCampo("IDUF"));
    accept();
}

void TFrmPesquisaIBGE::mostrarLinhaAtual()
{
    const int linha = DSIBGE->linhaAtual();
    if (linha >= 0)
        IB_Grid1->selectionModel()->setCurrentIndex(
            DSIBGE->index(linha, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int AbrirPesquisaIBGE(AnfitriaoPesquisa& anfitriao, QWidget* parent, QWidget* focoAoFechar)
{
    int resultado = QDialog::Rejected;
    {
        TFrmPesquisaIBGE dialogo(anfitriao, parent);
        resultado = dialogo.exec();
    }
    if (focoAoFechar)
        focoAoFechar->setFocus(Qt::OtherFocusReason);
    return resultado;
}
