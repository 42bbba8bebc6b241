// The history dialog: the completed runs of the database, and their spreadsheet.
#include "app/FHistorico.h"

#include "app/ArquivosDoOperador.h"
#include "app/Tela.h"
#include "generation/Planilhas.h"
#include "generation/Textos.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the completed runs as a read-only table and writes the same rows to a file the operator
// picks. ProblemaDoHistorico puts into words what kept the history from being read, and that text
// goes into the dialog's constructor, which shows it above the table. The constructor reverses the
// runs once, so the grid and the saved file share one order. The width measured from the columns
// there waits in m_largura until the first showEvent applies it.
QString DoUtf8(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The caller hands the new item to the table through setItem, and the table then owns it. Numbers
// go to the right so that their digits line up.
QTableWidgetItem* Celula(const QString& texto, bool numero = false)
{
    auto* item = new QTableWidgetItem(texto);
    if (numero)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// The connection is checked first, since without one the file says nothing useful. An empty result
// means there is nothing to report.
QString ProblemaDoHistorico(bool conectado, const std::string& arquivo)
{
    if (!conectado)
        return QStringLiteral("Sem conexão com o banco de dados, o histórico dele não pôde ser lido: confira a "
                              "conexão (a mensagem dela diz o que conferir) e abra o histórico de novo.");
    const QFileInfo info(DoUtf8(arquivo));
    // A path with nothing there is no problem: it gives the empty answer, like an empty path. A
    // folder at that path, or a file that won't open, is one. The file is really opened, not just
    // asked for its permissions, and the temporary QFile closes it again at once.
    if (!arquivo.empty() && info.exists() && (!info.isFile() || !QFile(info.filePath()).open(QIODevice::ReadOnly)))
        return QStringLiteral("O arquivo do histórico não pôde ser lido: ")
            + QDir::toNativeSeparators(info.absoluteFilePath());
    return {};
}

// Takes the runs oldest first. The connection is kept by reference for salvar, so it must outlive
// the dialog.
TFrmHistorico::TFrmHistorico(
    std::vector<GeracaoConcluida> geracoes, const db::Connection& conexao, QWidget* parent, const QString& problema)
    : QDialog(parent)
    , m_geracoes(std::move(geracoes))
    , m_conexao(conexao)
{
    setObjectName(QStringLiteral("FrmHistorico"));
    setWindowTitle(QStringLiteral("Gerações de notas concluídas"));
    std::reverse(m_geracoes.begin(), m_geracoes.end()); // newest first

    LblProblema = new QLabel(problema, this);
    LblProblema->setObjectName(QStringLiteral("LblProblema"));
    LblProblema->setWordWrap(true);
    LblProblema->setTextFormat(Qt::PlainText);
    LblProblema->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Said only when there is no problem to tell: an empty list after a failed read does not prove
    // that no run was completed.
    if (m_geracoes.empty() && problema.isEmpty())
        LblProblema->setText(QStringLiteral("Nenhuma geração de notas foi concluída neste banco de dados."));
    // Decided after both texts had their chance, so the label takes no room when it has nothing to
    // say.
    LblProblema->setVisible(!LblProblema->text().isEmpty());

    GridHistorico = new QTableWidget(this);
    GridHistorico->setObjectName(QStringLiteral("GridHistorico"));
    GridHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QStringList titulos {QStringLiteral("Concluída em"), QStringLiteral("Destinatário"), QStringLiteral("CNPJ"),
        QStringLiteral("Perfil"), QStringLiteral("Tipo de nota"), QStringLiteral("Notas"), QStringLiteral("Produtos"),
        QStringLiteral("Total")};
    GridHistorico->setColumnCount(static_cast<int>(titulos.size()));
    GridHistorico->setHorizontalHeaderLabels(titulos);
    GridHistorico->setRowCount(static_cast<int>(m_geracoes.size()));
    for (int i = 0; i < static_cast<int>(m_geracoes.size()); ++i) {
        const GeracaoConcluida& g = m_geracoes[static_cast<std::size_t>(i)];
        GridHistorico->setItem(i, 0, Celula(DoUtf8(DataHora(g.quando))));
        GridHistorico->setItem(i, 1, Celula(DoUtf8(g.destinatario).trimmed()));
        GridHistorico->setItem(i, 2, Celula(DoUtf8(g.cnpj).trimmed()));
        // Whatever is not Perfil::Venda is shown as a transfer.
        GridHistorico->setItem(
            i, 3, Celula(g.perfil == Perfil::Venda ? QStringLiteral("Venda") : QStringLiteral("Transferência")));
        GridHistorico->setItem(i, 4, Celula(DoUtf8(g.tipoNota).trimmed()));
        GridHistorico->setItem(i, 5, Celula(DoUtf8(Contagem(g.notas)), true));
        GridHistorico->setItem(i, 6, Celula(DoUtf8(Contagem(g.produtos)), true));
        GridHistorico->setItem(i, 7, Celula(DoUtf8(Reais(g.total)), true));
    }
    // Every column as wide as its widest cell; the recipient's takes what the window has left, or gives it up.
    GridHistorico->resizeColumnsToContents();
    // Added up before column 1 is set to stretch, while that column still has the width of its
    // contents; afterwards its width would follow the window instead.
    int largura = GridHistorico->verticalHeader()->sizeHint().width() + 2 * GridHistorico->frameWidth() + 24;
    for (int c = 0; c < GridHistorico->columnCount(); ++c)
        largura += GridHistorico->columnWidth(c);
    GridHistorico->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Never under 900: columns adding up to 756 open at 900, columns adding up to 1056 at 1056.
    m_largura = std::max(900, largura);

    BTNSalvar = new QPushButton(QStringLiteral("&Salvar"), this);
    BTNSalvar->setObjectName(QStringLiteral("BTNSalvar"));
    BTNSalvar->setEnabled(!m_geracoes.empty());
    BTNFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    BTNFechar->setObjectName(QStringLiteral("BTNFechar"));
    BTNFechar->setDefault(true);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BTNSalvar);
    botoes->addWidget(BTNFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblProblema);
    layout->addWidget(GridHistorico);
    layout->addLayout(botoes);

    escolherArquivo = [this] {
        return EscolherArquivoParaSalvar(
            this, QStringLiteral("Salvar as gerações concluídas"), QStringLiteral("geracoes-concluidas"));
    };
    // escolherArquivo is read at the click, so one put in its place after construction is the one
    // used.
    connect(BTNSalvar, &QPushButton::clicked, this, [this] {
        const QString caminho = escolherArquivo ? escolherArquivo() : QString();
        if (!caminho.isEmpty())
            salvar(caminho);
    });
    connect(BTNFechar, &QPushButton::clicked, this, &QDialog::accept);
}

// A dialog can be shown more than once; it is sized the first time only, so a size the operator
// chose later stays.
void TFrmHistorico::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_mostrado)
        CaberNaTela(this, {m_largura, 420});
    m_mostrado = true;
}

// The two empty texts leave the heading without a recipient and its number, as the rows may belong
// to several. The rows go out in the grid's order, newest first.
bool TFrmHistorico::salvar(const QString& caminho)
{
    return SalvarArquivoDoOperador(
        caminho, CsvHistorico(CabecalhoDoArquivo("Gerações concluídas", "", "", m_conexao), m_geracoes));
}
