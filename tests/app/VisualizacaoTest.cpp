/*
 * Drives the preview dialog through its real widgets and checks what it shows, what it registers
 * in the database and what it saves to disk. The fixture fills a shop with known products, opens
 * the main window with a sale filled in, and runs a callback inside the modal preview once its
 * calculation is done. Callbacks copy what they read into locals, so the tests compare those with
 * the database, the recorded messages or the saved file after the dialog has closed. The last test
 * stands apart from the fixture: it points the home folder at a temporary one and inspects the
 * save dialog.
 */
#include "app/ArquivosDoOperador.h"
#include "app/FPrevia.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaComLoja.h"
#include "tests/generation/BaseDeTeste.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// The preview as the screen the operator decides on, and the files a clerk can find again.
class Visualizacao : public JanelaComLoja
{
protected:
    // 1.200 clean products, half of them taxed, and seven whose warnings fall in four kinds.
    static void LojaComAvisos()
    {
        // Every row inserted below has stock 3 or 1, so the single product without stock that the
        // file test expects comes from the shop's base data, not from this script.
        LojaComProdutos(*s_db, 0);
        // The terminator changes to ^ so that the semicolons inside the block don't end it early.
        // Even codes are taxed, which makes 600 of the 1,200. TRIM matters because IIF over two
        // literals of different length pads the shorter one with spaces. Codes 1201 to 1203 have a
        // null NCM, while 1204 (empty) and 1205 (only spaces) must fall together in a separate
        // kind; 1206 lacks the unit and 1207 is under tax substitution. The tests' totals depend
        // on these prices and stocks.
        s_db->runScript(
            "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= 1200) DO BEGIN INSERT INTO PRODUTOS "
            "(CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) VALUES (:I, 'PRODUTO ' "
            "|| :I, 1.25, '30049099', 'CX', TRIM(IIF(MOD(:I, 2) = 0, 'Base de Cálculo Integral', 'Isenta')), 18, 3); "
            "I = I + 1; END END^\nSET TERM ;^\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1201, 'SEM NCM A', 2, NULL, 'CX', 'Isenta', 0, 1);\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1202, 'SEM NCM B', 2, NULL, 'CX', 'Isenta', 0, 1);\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1203, 'SEM NCM C', 2, NULL, 'CX', 'Isenta', 0, 1);\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1204, 'NCM VAZIO A', 2, '', 'CX', 'Isenta', 0, 1);\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1205, 'NCM VAZIO B', 2, '  ', 'CX', 'Isenta', 0, 1);\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1206, 'SEM UNIDADE', 2, '30049099', NULL, 'Isenta', 0, 1);\n"
            "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
            "VALUES (1207, 'ST SEM CEST', 2, '30049099', 'CX', 'Substituição Tributária', 0, 1);\n"
            "COMMIT;\n");
    }

    std::unique_ptr<TFrmPrincipal> janelaPreenchida()
    {
        auto j = abrirJanela(pasta);
        PreencherVendaDeTeste(*j);
        return j;
    }

    // Presses "Visualizar"; `operador` reads the preview once it is worked out and closes it one way or another.
    static void visualizar(TFrmPrincipal& j, const std::function<void(TFrmPrevia&)>& operador)
    {
        // Written by the timer's lambda through a reference, and still false at the end if no
        // finished preview was ever seen.
        bool visto = false;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TFrmPrevia*>(QApplication::activeModalWidget());
            // Returning here leaves the timer running, so the check repeats every 10 ms until the
            // preview is the active modal window, has stopped calculating and holds a result.
            if (!d || d->calculando() || !d->previa())
                return;
            // Stopped before the callback runs: a click in there may start another event loop, and
            // a live timer would then call the callback a second time.
            vigia.stop();
            visto = true;
            operador(*d);
            // A preview left open would keep the click on "Visualizar" from returning and hang the
            // run, so it is reported as a failure and closed here.
            if (d->isVisible()) {
                ADD_FAILURE() << "a visualização ficou aberta";
                d->BTNFechar->click();
            }
        });
        // Started before the click because the click doesn't return until the dialog closes; the
        // timer fires from the dialog's own event loop.
        vigia.start();
        j.BTNVisualizar->click();
        EXPECT_TRUE(visto) << "a visualização não abriu";
    }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    // "1.234,5600" as the amount it shows.
    static Currency lido(const QString& celula)
    {
        // The dots must go before the comma turns into one: "1.234,5600" becomes "1234,5600" and
        // then "1234.5600". In the other order the decimal point would be removed too, giving
        // 12345600. The copy is needed because remove and replace change the string in place.
        return Currency::parse(
            QString(celula).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toStdString());
    }
};

// The note's total and its taxes first, the columns zero in every note folded away, a grand total that the notes
// then registered add up to, the warnings grouped by kind with the refused first; and "Lançar Items na Nota" there
// registers exactly those notes.
TEST_F(Visualizacao, TelaDeDecisaoELancarDaVisualizacao)
{
    LojaComAvisos();
    auto j = janelaPreenchida();
    // Holds what the callback reads while the dialog is open, for checking after it closes.
    // celulasZeradas and outrasComValor start true because they are narrowed with && column by
    // column, so a single offending column turns them false for good.
    struct Visto
    {
        QString resumo, decisao, abaAvisos, caixa;
        QStringList titulos, zeradas, grupos;
        std::vector<int> porGrupo;
        int notas = 0;
        QString itens, total, icms;
        bool abertoAntes = true, todasAoMarcar = false, lancarHabilitado = false, celulasZeradas = true;
        bool outrasComValor = true;
    } v;
    visualizar(*j, [&](TFrmPrevia& d) {
        v.resumo = d.LblResumo->text();
        v.decisao = d.LblDecisao->text();
        // The index ties the test to the order of the tabs: the warnings must be the fourth.
        v.abaAvisos = d.Abas->tabText(3);
        QTableWidget* g = d.GridNotas;
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString titulo = g->horizontalHeaderItem(c)->text();
            v.titulos << titulo;
            // Stays true only if every row, the totals row included, shows "0,0000". Columns 0 and
            // 1 hold the note's label and item count, not amounts, so their text isn't examined.
            bool zero = true;
            for (int l = 0; l < g->rowCount(); ++l)
                zero = zero && (c < 2 || g->item(l, c)->text() == QStringLiteral("0,0000"));
            // Checked in both directions: a hidden column must be all zeros, and a visible one
            // from index 4 (ICMS) onwards must have some value. The first four are exempt from the
            // second check.
            if (g->isColumnHidden(c)) {
                v.zeradas << titulo;
                v.celulasZeradas = v.celulasZeradas && zero;
            } else if (c > 3) {
                v.outrasComValor = v.outrasComValor && !zero;
            }
        }
        v.caixa = d.ChkColunasZeradas->text();
        // Ticked only after the hidden columns have been recorded, since this brings them all back
        // into view.
        d.ChkColunasZeradas->setChecked(true);
        v.todasAoMarcar = true;
        for (int c = 0; c < g->columnCount(); ++c)
            v.todasAoMarcar = v.todasAoMarcar && !g->isColumnHidden(c);
        // The last row is the grand total, so its index is also the number of notes: eight rows
        // mean seven notes.
        const int ultima = g->rowCount() - 1;
        v.notas = ultima;
        EXPECT_EQ(g->item(ultima, 0)->text(), QStringLiteral("Total"));
        v.itens = g->item(ultima, 1)->text();
        // Titles were collected for every column, hidden ones included, so a title's position in
        // the list is its column number in the grid.
        v.total = g->item(ultima, static_cast<int>(v.titulos.indexOf(QStringLiteral("Total da nota"))))->text();
        v.icms = g->item(ultima, static_cast<int>(v.titulos.indexOf(QStringLiteral("ICMS"))))->text();

        // The model is a two-level tree: top-level rows are the kinds of warning, and the children
        // of each are its products.
        const QAbstractItemModel* m = d.GridAvisos->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex grupo = m->index(r, 0);
            v.grupos << grupo.data().toString();
            v.porGrupo.push_back(m->rowCount(grupo));
            v.abertoAntes = v.abertoAntes && d.GridAvisos->isExpanded(grupo);
        }
        v.lancarHabilitado = d.BTNLancar->isEnabled();
        EXPECT_EQ(d.BTNLancar->text(), QStringLiteral("&Lançar Items na Nota"));
        // Cleared so that the questions and texts checked later come only from this click. The
        // answer is queued first because the question is asked while the click is still running.
        mensagens.clear();
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        d.BTNLancar->click();
    });

    // 6 × 200 + 7 = 1,207, so a note takes at most 200 items and the last one carries the
    // remainder.
    EXPECT_EQ(v.resumo,
        QStringLiteral("1.207 produto(s) com estoque; 7 notas: 6 de 200 itens e 1 de 7; série 1; tipo "
                       "de nota: VENDA."));
    ASSERT_GE(v.titulos.size(), 5);
    EXPECT_EQ(v.titulos.mid(0, 5).join(QLatin1Char('|')).toStdString(), "Nota|Itens|Total da nota|Produtos|ICMS");
    EXPECT_FALSE(v.zeradas.isEmpty());
    EXPECT_TRUE(v.zeradas.contains(QStringLiteral("Frete")));
    EXPECT_FALSE(v.zeradas.contains(QStringLiteral("ICMS")));
    EXPECT_TRUE(v.celulasZeradas) << "uma coluna escondida tem valor";
    EXPECT_TRUE(v.outrasComValor) << "uma coluna zerada ficou à vista";
    EXPECT_EQ(v.caixa, QStringLiteral("Mostrar as %1 colunas que são zero em todas as notas").arg(v.zeradas.size()));
    EXPECT_TRUE(v.todasAoMarcar);
    EXPECT_EQ(v.notas, 7);
    EXPECT_EQ(v.itens, QStringLiteral("1.207"));

    EXPECT_EQ(v.abaAvisos, QStringLiteral("Avisos (7)"));
    // The whole list is compared, so the order counts too: the refused kinds (2 + 1 = 3 products)
    // come before those to correct (3 + 1 = 4), which gives the 7 in the tab's title and the two
    // figures in the decision text.
    EXPECT_EQ(v.grupos.join(QLatin1Char('\n')).toStdString(),
        "A SEFAZ recusa a nota — NCM em branco no cadastro: 2 produto(s)\n"
        "A SEFAZ recusa a nota — Substituição tributária sem CEST: 1 produto(s)\n"
        "Corrigir no cadastro — Sem NCM no cadastro (a nota leva o de medicamento): 3 produto(s)\n"
        "Corrigir no cadastro — Sem unidade no cadastro (a nota leva a padrão): 1 produto(s)");
    EXPECT_EQ(v.porGrupo, (std::vector<int> {2, 1, 3, 1}));
    EXPECT_FALSE(v.abertoAntes); // each group opens on the operator's demand
    EXPECT_TRUE(
        v.decisao.endsWith(QStringLiteral("Avisos: 3 que a SEFAZ recusa, 4 para corrigir no cadastro (aba “Avisos”).")))
        << v.decisao.toStdString();
    EXPECT_TRUE(v.lancarHabilitado);

    // Closed with its decision, the preview's notes are registered by the run button's own way, once the operator
    // has said yes to them, and to what the authority will refuse of them. Its outcome names the notes, products
    // and total the database holds.
    const QString total = QStringLiteral("4.514,00");
    // The total follows from the inserted rows: 1,200 products × 3 in stock × 1.25 = 4,500, plus 7
    // products × 1 × 2 = 14. The amount is separated from R$ by a no-break space, which an
    // ordinary space wouldn't match.
    EXPECT_EQ(mensagens.questions(),
        QStringList {QStringLiteral("Serão cadastradas 7 nota(s) com 1.207 produto(s), total R$\u00A0") + total
            + QStringLiteral(", para Farmácia Destino Ltda (11.222.333/0001-81). 3 produto(s) têm avisos que a SEFAZ "
                             "recusa (veja “Visualizar”).\n\nGerar as notas agora?")});
    EXPECT_EQ(mensagens.texts(), QStringList {SucessoCom(7, 1207) + total + QStringLiteral(".")});
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 7);
    EXPECT_EQ(contar("SELECT SUM(QUANTIDADEITENS) FROM NOTASENTRADASESAIDAS"), 1207);
    // The left side was read from the screen before anything was registered, the right side is the
    // sum of what was then stored, so the preview and the registration must calculate alike.
    EXPECT_EQ(lido(v.total), s_db->scalar("SELECT SUM(TOTALGERALNOTA) FROM NOTASENTRADASESAIDAS").asCurrency());
    EXPECT_EQ(lido(v.icms), s_db->scalar("SELECT SUM(VALORICMSNOTA) FROM NOTASENTRADASESAIDAS").asCurrency());
    // Without this, the comparison above would also hold if both sides were zero.
    EXPECT_GT(lido(v.icms), Currency());
    EXPECT_TRUE(v.decisao.startsWith(QStringLiteral("Total das notas: R$\u00A0"))) << v.decisao.toStdString();
}

// "Fechar" decides nothing: no note.
TEST_F(Visualizacao, FecharNaoLancaNada)
{
    LojaComProdutos(*s_db, 30);
    auto j = janelaPreenchida();
    visualizar(*j, [&](TFrmPrevia& d) { d.BTNFechar->click(); });
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
}

// The preview's file holds every tab under a heading that says when, for whom and from which database; after the
// save the operator is told where it went and offered its folder.
TEST_F(Visualizacao, ArquivoComTodasAsAbasECabecalho)
{
    LojaComAvisos();
    auto j = janelaPreenchida();
    const std::string arquivo = pasta.caminho() + "visualizacao.csv";
    std::string csv;
    visualizar(*j, [&](TFrmPrevia& d) {
        // Replaces the choice of file, so that the click on save goes straight to this path
        // instead of waiting at a dialog.
        d.escolherArquivo = [&] { return QString::fromStdString(arquivo); };
        mensagens.clear();
        d.BTNSalvar->click();
        // Binary mode keeps the bytes as written; text mode on Windows would turn \r\n into \n and
        // the expected parts below would not match.
        std::ifstream in(arquivo, std::ios::binary);
        csv.assign(std::istreambuf_iterator<char>(in), {});
        d.BTNFechar->click();
    });
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the UTF-8 byte order mark must come first, directly followed by the heading.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF"
                        "Visualização das notas;Gerado em ",
                  0),
        0u);
    // The explicit std::string gives all the elements one type, which the braced list needs.
    // Numbers in the file have no thousands separator: the total row says 1207 where the screen
    // shows 1.207.
    for (const std::string& parte : {";Destinatário: Farmácia Destino Ltda (CNPJ 11.222.333/0001-81);Banco de dados: "
                                     "127.0.0.1:"
                 + s_db->path() + "\r\n",
             std::string("\r\nNotas\r\nNota;Itens;Total da nota;"), std::string("\r\nTotal;1207;"),
             std::string("\r\nPor código\r\nCST/CSOSN;Itens;Valor\r\n"),
             std::string("\r\nFora da geração\r\n1 produto(s) sem estoque (não listados)\r\n"),
             // The refused kinds first.
             std::string("\r\nAvisos\r\nTipo;A SEFAZ recusa;Nota;Código;Produto;Aviso\r\n"
                         "NCM em branco no cadastro;sim;"),
             std::string(";1204;NCM VAZIO A;\"NCM em branco no cadastro: a nota vai sem NCM")}) {
        EXPECT_NE(csv.find(parte), std::string::npos) << parte << "\n---\n" << csv.substr(csv.find("Avisos"));
    }
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(mensagens.questions().size(), 1);
    EXPECT_EQ(mensagens.questions()[0],
        QStringLiteral("Arquivo salvo:\n%1\n\nAbrir a pasta onde ele está?")
            .arg(QDir::toNativeSeparators(QString::fromStdString(arquivo))));
    // The fixture's path ends in a separator, as the file name is appended to it directly;
    // chopped(1) drops it to match the folder's plain name.
    EXPECT_EQ(mensagens.folders(),
        QStringList {QDir::fromNativeSeparators(QString::fromStdString(pasta.caminho()).chopped(1))});
    // "Não" opens nothing.
    mensagens.clear();
    mensagens.queueAnswer(Answer::No);
    // True even though the answer is no: the answer decides only whether the folder opens, not
    // whether the save succeeded.
    EXPECT_TRUE(SalvarArquivoDoOperador(QString::fromStdString(arquivo), "x"));
    EXPECT_TRUE(mensagens.folders().isEmpty());
}

// A save dialog in Portuguese, open in the operator's documents folder with the day's date in the name.
TEST(ArquivosDoOperador, DialogoDeSalvarNosDocumentosComAData)
{
    // An unset variable comes back as a null array, unlike one set to empty, which is how the
    // restore below knows whether XDG_CONFIG_HOME existed.
    const QByteArray casa = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // The process id keeps test processes running at the same time from sharing, and deleting, one
    // folder.
    const QString temporaria
        = QDir::tempPath() + QStringLiteral("/velmora-casa-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(temporaria + QStringLiteral("/Documents"));
    qputenv("HOME", temporaria.toLocal8Bit());
    // With it set, the user's own folder settings could place the documents elsewhere; without it,
    // they are looked up under the temporary home, which has none.
    qunsetenv("XDG_CONFIG_HOME");
    struct Visto
    {
        QString pasta, nome, titulo;
        QStringList botoes;
    } v;
    // Queued before the blocking call below, so it runs inside the save dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        v.pasta = d->directory().absolutePath();
        v.titulo = d->windowTitle();
        // This is the object name Qt gives the name field in its own widget dialog; if it isn't
        // found, the name stays empty and its check fails.
        if (auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            v.nome = nome->text();
        if (auto* caixa = d->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : caixa->buttons())
                v.botoes << b->text();
        // Ends the blocking call as a cancel, which must yield an empty path.
        d->reject();
    });
    const QString escolhido
        = EscolherArquivoParaSalvar(nullptr, QStringLiteral("Salvar a lista"), QStringLiteral("produtos-sem-nota"));
    // Put back before the checks, so that later tests in the same process see the real home.
    qputenv("HOME", casa);
    if (!config.isNull())
        qputenv("XDG_CONFIG_HOME", config);
    QDir(temporaria).removeRecursively();

    EXPECT_TRUE(escolhido.isEmpty()); // cancelled
    EXPECT_EQ(v.titulo, QStringLiteral("Salvar a lista"));
#ifdef _WIN32
    // Windows keeps the documents folder in its own settings, whatever HOME says.
    EXPECT_EQ(v.pasta, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#else
    EXPECT_EQ(v.pasta, temporaria + QStringLiteral("/Documents"));
#endif
    // The caller gave only "produtos-sem-nota"; the date as yyyy-MM-dd and the extension are added
    // to it.
    EXPECT_EQ(v.nome,
        QStringLiteral("produtos-sem-nota-") + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".csv"));
    // Sorted because button order differs between platforms; "&" sorts before letters, so
    // "&Salvar" comes first.
    v.botoes.sort();
    EXPECT_EQ(v.botoes.join(QLatin1Char('|')).toStdString(), "&Salvar|Cancelar");
}

} // namespace
