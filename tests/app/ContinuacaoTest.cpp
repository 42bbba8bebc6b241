#include "app/FPrevia.h"
#include "app/Gauge.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaComLoja.h"
#include "tests/generation/BaseDeTeste.h"
#include "tests/support/ProxyDeTeste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

class Continuacao : public JanelaComLoja
{
protected:
    // The window is opened on the settings in pasta, so a test that needs another server address
    // must write it before calling this.
    std::unique_ptr<TFrmPrincipal> janelaPreenchida()
    {
        auto j = abrirJanela(pasta);
        PreencherVendaDeTeste(*j);
        return j;
    }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    // The total of n notes of 200 products worth 3,00 each (LojaComProdutos), as the operator reads it.
    static QString NotasDe600(int n)
    {
        static const char* const kTotais[] = {"0,00", "600,00", "1.200,00", "1.800,00", "2.400,00", "3.000,00",
            "3.600,00", "4.200,00", "4.800,00", "5.400,00", "6.000,00"};
        return QString::fromLatin1(kTotais[n]);
    }

    // The summary of an interrupted run of products worth 3,00 each (LojaComProdutos).
    static QString resumo(int notas, int semNota)
    {
        QString feitas;
        if (notas > 0)
            feitas = SucessoCom(notas, 200 * notas).mid(QStringLiteral("Notas cadastradas com sucesso!!!").size())
                + NotasDe600(notas) + QStringLiteral(".");
        return QStringLiteral("Geração interrompida: %1 nota(s) cadastrada(s); %2 produto(s) ficaram sem nota.%3 "
                              "“Continuar” gera notas só para os produtos que ficaram sem nota; “Lançar Items na "
                              "Nota” geraria de novo notas para todos os produtos.")
            .arg(notas)
            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(semNota), feitas);
    }

    // A continuation that put every listed product in a note, in a store whose every product with stock was in the
    // run: `produtos` in notes `primeira` on, worth `valor`, out of `total` products in the run.
    static QString continuacaoConcluida(int primeira, int produtos, const QString& valor, int total)
    {
        const int notas = (produtos + 199) / 200;
        const int todas = (total + 199) / 200;
        return SucessoCom(notas, produtos, primeira, "Esta continuação cadastrou") + valor
            + QStringLiteral(". Com a geração interrompida, são %1 nota(s) e %2 produto(s) em notas. Todos os "
                             "produtos com estoque agora já faziam parte da geração interrompida.")
                  .arg(todas)
                  .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(total));
    }
};

TEST_F(Continuacao, PararNaoCadastraMaisNadaEContinuarTerminaSemRepetir)
{
    LojaComProdutos(*s_db, 2000); // long enough for Parar to land well before the end, however busy the machine
    auto j = janelaPreenchida();
    EXPECT_FALSE(j->BTNParar->isEnabled());
    EXPECT_FALSE(j->BTNContinuar->isEnabled());
    bool pararHabilitado = false;
    QTimer relogio;
    relogio.setInterval(1);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (j->Gauge1->progress() >= 20 && j->BTNParar->isEnabled()) {
            pararHabilitado = true;
            j->BTNParar->click();
        }
    });
    relogio.start();
    int noDesfecho = -1; // the gauge behind the outcome's box
    mensagens.onShow([&](const QString&) { noDesfecho = j->Gauge1->progress(); });
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    mensagens.onShow(nullptr);
    relogio.stop();
    EXPECT_TRUE(pararHabilitado);
    EXPECT_FALSE(j->BTNParar->isEnabled());

    // Whatever was under way when Parar was pressed: every product is in one note at most, and the summary
    // counts what the database holds.
    const auto notas = static_cast<int>(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"));
    const int semNota = 2000 - 200 * notas;
    ASSERT_LT(notas, 10);
    EXPECT_EQ(mensagens.texts(), QStringList {resumo(notas, semNota)});
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
    EXPECT_EQ(j->produtosSemNota().size(), static_cast<std::size_t>(semNota));
    EXPECT_TRUE(j->BTNContinuar->isEnabled());
    EXPECT_EQ(j->BTNContinuar->text(),
        QStringLiteral("&Continuar (%1)").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(semNota)));
    EXPECT_TRUE(j->BTNSalvarLista->isEnabled());
    EXPECT_GE(noDesfecho, std::max(20, 200 * notas)); // the products walked before it stopped
    EXPECT_EQ(j->Gauge1->progress(), 0);

    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(mensagens.texts(), QStringList {continuacaoConcluida(notas + 1, semNota, NotasDe600(10 - notas), 2000)});
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(2000));
    EXPECT_FALSE(j->BTNContinuar->isEnabled());
    EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar"));
    EXPECT_FALSE(j->BTNSalvarLista->isEnabled());
}

TEST_F(Continuacao, NotaRecusadaListaSalvaEContinuacaoComOsMesmosDados)
{
    LojaComProdutos(*s_db, 450);
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
    auto j = janelaPreenchida();
    j->Memo1->setPlainText(QStringLiteral("primeira linha\nsegunda"));
    std::pair<int, int> noDesfecho {-1, -1}; // progress and percent behind the outcome's box
    mensagens.onShow([&](const QString&) { noDesfecho = {j->Gauge1->progress(), j->Gauge1->percent()}; });
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    mensagens.onShow(nullptr);
    ASSERT_EQ(mensagens.texts().size(), 2);
    EXPECT_EQ(mensagens.texts()[1], resumo(1, 250));
    // The gauge paints where the run stopped while the outcome is read: 400 products walked, the second note's
    // refused; then it is empty again.
    EXPECT_EQ(noDesfecho, std::make_pair(400, 88));
    EXPECT_EQ(j->Gauge1->progress(), 0);

    // The list, as a spreadsheet reads it.
    const std::string arquivo = pasta.caminho() + "sem-nota.csv";
    j->escolherArquivoLista = [&] { return QString::fromStdString(arquivo); };
    j->BTNSalvarLista->click();
    std::ifstream in(arquivo, std::ios::binary);
    std::stringstream conteudo;
    conteudo << in.rdbuf();
    std::vector<std::string> linhas;
    std::string linha;
    while (std::getline(conteudo, linha))
        linhas.push_back(linha);
    ASSERT_EQ(linhas.size(), 252u);
    // What the file is, when, for whom and from which database, then the table.
    EXPECT_EQ(linhas[0].rfind("\xEF\xBB\xBF"
                              "Produtos sem nota;Gerado em ",
                  0),
        0u)
        << linhas[0];
    EXPECT_NE(linhas[0].find(";Destinatário: Farmácia Destino Ltda (CNPJ 11.222.333/0001-81);Banco de dados: "
                             "127.0.0.1:"
                  + s_db->path() + "\r"),
        std::string::npos)
        << linhas[0];
    EXPECT_EQ(linhas[1], "Código;Produto;Estoque;Valor unitário;Situação\r");
    const ProdutoSemNota primeiro = j->produtosSemNota().front(); // a copy: the list is a temporary
    EXPECT_EQ(linhas[2], primeiro.codigo + ";PRODUTO " + primeiro.codigo + ";2;1,5;sem nota\r");
    // Said where it went, and the folder opened on the default answer.
    ASSERT_FALSE(mensagens.questions().isEmpty());
    EXPECT_TRUE(mensagens.questions().last().contains(QString::fromStdString(arquivo)))
        << mensagens.questions().last().toStdString();
    EXPECT_EQ(mensagens.folders(), QStringList {QString::fromStdString(pasta.caminho()).chopped(1)});

    // A continuation must carry the interrupted run's data: a changed box is named, and nothing happens.
    mensagens.clear();
    j->EdtCidade->setText(QStringLiteral("Santos"));
    j->BTNContinuar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_EQ(mensagens.texts()[0],
        QStringLiteral("“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas "
                       "“Cidade” mudou. Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar "
                       "notas de todos os produtos."));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 200); // the refused note's
    struct Mudanca
    {
        const char* campo;
        std::function<void()> mudar;
        std::function<void()> voltar;
    };
    const Mudanca kMudancas[] = {
        {"Perfil da Nota", [&] { j->RBTransferencia->setChecked(true); }, [&] { j->RBVenda->setChecked(true); }},
        {"Tipo de Nota Fiscal", [&] { j->IB_LookupCombo1->setCurrentIndex(1); },
            [&] { j->IB_LookupCombo1->setCurrentIndex(0); }},
        {"Destacar ICMS", [&] { j->ChkDestacarICMS->setChecked(false); },
            [&] { j->ChkDestacarICMS->setChecked(true); }},
        {"Informações Adicionais", [&] { j->Memo1->setPlainText(QStringLiteral("primeira linha")); },
            [&] { j->Memo1->setPlainText(QStringLiteral("primeira linha\nsegunda")); }},
    };
    j->EdtCidade->setText(QStringLiteral("São Paulo"));
    for (const auto& m : kMudancas) {
        SCOPED_TRACE(m.campo);
        mensagens.clear();
        m.mudar();
        j->BTNContinuar->click();
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("“%1” mudou").arg(QString::fromUtf8(m.campo))))
            << mensagens.texts()[0].toStdString();
        m.voltar();
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);

    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(mensagens.texts(), QStringList {continuacaoConcluida(2, 250, QStringLiteral("750,00"), 450)});
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 50}));
    // The continuation's notes carry the interrupted run's data.
    auto notas = s_db->rows("SELECT CIDADE, INFORMACOESADICIONAIS, TIPOVENDA, CONFIGURACAONOTA FROM "
                            "NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL");
    ASSERT_EQ(notas.size(), 3u);
    for (const auto& n : notas) {
        EXPECT_EQ(n[0].asString(), "São Paulo");
        EXPECT_EQ(n[1].asString(), "primeira linha\r\nsegunda");
        EXPECT_EQ(n[2].asString(), "V");
        EXPECT_EQ(n[3].asInteger(), 1);
    }
}

// The network to the server freezes in the middle of a run: the window keeps answering, tells how long it has been
// waiting, takes Parar at once, and gives the server up for lost within the bound; the run ends as interrupted.
TEST_F(Continuacao, ServidorMudoNaoCongelaAJanela)
{
    LojaComProdutos(*s_db, 450);
    testsupport::ProxyDeTeste proxy;
    pasta.escreverComoPrograma(*s_db, proxy.endereco());
    auto j = janelaPreenchida();
    j->setLimiteDeEspera(std::chrono::seconds(5));
    QElapsedTimer desdeQueSegurou;
    int batidasSegurando = 0;
    bool pararAceito = false;
    QString situacao;
    QTimer relogio;
    relogio.setInterval(20);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (!desdeQueSegurou.isValid()) {
            if (j->Gauge1->progress() >= 20) {
                proxy.segurar();
                desdeQueSegurou.start();
            }
            return;
        }
        ++batidasSegurando;
        if (!pararAceito && desdeQueSegurou.elapsed() > 3500) {
            situacao = j->LblSituacao->text();
            j->BTNParar->click();
            pararAceito = !j->BTNParar->isEnabled();
        }
    });
    relogio.start();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    const qint64 segurou = desdeQueSegurou.elapsed();
    relogio.stop();
    proxy.soltar();

    ASSERT_TRUE(desdeQueSegurou.isValid());
    EXPECT_GE(batidasSegurando, 100); // the window's own timer kept firing while the server was silent
    EXPECT_TRUE(pararAceito);
    EXPECT_TRUE(situacao.startsWith(QStringLiteral("Aguardando resposta do servidor há "))) << situacao.toStdString();
    EXPECT_LT(segurou, 9000); // the bound, and not the operating system's minutes
    ASSERT_EQ(mensagens.texts().size(), 2) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(
        mensagens.texts()[1].startsWith(QStringLiteral("Geração interrompida: 0 nota(s) cadastrada(s); 450 produto(s) "
                                                       "ficaram sem nota.")))
        << mensagens.texts()[1].toStdString();
    EXPECT_TRUE(j->BTNContinuar->isEnabled());

    // The network is back: the continuation attaches again and finishes the job.
    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(mensagens.texts(), QStringList {continuacaoConcluida(1, 450, QStringLiteral("1.350,00"), 450)});
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// "Visualizar" runs the run's checks with their messages and focus, and then shows the notes without writing anything.
TEST_F(Continuacao, VisualizarVerificaComoARodadaEMostraSemGravarNada)
{
    LojaComProdutos(*s_db, 450);
    s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, -7, 'SOBRA')");
    s_db->execute("UPDATE PRODUTOS SET NCM = IIF(CODIGO = 3, NULL, '30049099'), UNIDADE = 'CX'");
    auto estado = [&] {
        auto linhas = s_db->rows("SELECT CAIXA, ITEM, CODIGOPRODUTO FROM AUXCADASTRANOTA ORDER BY CAIXA, ITEM");
        linhas.push_back({s_db->scalar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 0) FROM RDB$DATABASE"),
            s_db->scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS")});
        return linhas;
    };
    const auto antes = estado();
    auto j = janelaPreenchida();
    bool abriu = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout,
        [&] { abriu = abriu || dynamic_cast<TFrmPrevia*>(QApplication::activeModalWidget()); });
    vigia.start();

    // A failing check: its message and focus, no dialog, nothing written.
    j->EdtBairro->setText(QStringLiteral(" "));
    j->BTNVisualizar->click();
    EXPECT_EQ(
        mensagens.texts(), QStringList {QStringLiteral("É obrigado o preenchimento do bairro do destinatário!!!")});
    EXPECT_EQ(QApplication::focusWidget(), j->EdtBairro);
    EXPECT_FALSE(abriu);
    j->EdtBairro->setText(QStringLiteral("Bela Vista"));

    // The preview, read and closed by the operator.
    mensagens.clear();
    QString resumo;
    int linhasDeNotas = -1;
    int avisos = -1;
    QTimer operador;
    operador.setInterval(10);
    QObject::connect(&operador, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<TFrmPrevia*>(QApplication::activeModalWidget());
        if (!d || d->calculando() || !d->previa())
            return;
        operador.stop();
        resumo = d->LblResumo->text();
        linhasDeNotas = d->GridNotas->rowCount();
        const QAbstractItemModel* m = d->GridAvisos->model();
        avisos = 0;
        for (int g = 0; g < m->rowCount(); ++g)
            avisos += m->rowCount(m->index(g, 0)); // the warnings of each kind
        const std::string arquivo = pasta.caminho() + "previa.csv";
        d->escolherArquivo = [&] { return QString::fromStdString(arquivo); };
        d->BTNSalvar->click();
        EXPECT_TRUE(std::ifstream(arquivo).good());
        d->BTNFechar->click();
    });
    operador.start();
    j->BTNVisualizar->click();
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(resumo,
        QStringLiteral("450 produto(s) com estoque; 3 notas: 2 de 200 itens e 1 de 50; série 1; tipo de "
                       "nota: VENDA."));
    EXPECT_EQ(linhasDeNotas, 4); // the three notes and their grand total
    EXPECT_EQ(avisos, 1); // product 3 has no NCM
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(j->BTNLancar->isEnabled());
}

// A store's amounts read with their thousands in the preview's tables; the spreadsheet keeps plain numbers.
TEST_F(Continuacao, VisualizarMostraOsMilharesEAPlanilhaNao)
{
    s_db->runScript("DELETE FROM NOTASENTRADASESAIDASITENS;\nDELETE FROM NOTASENTRADASESAIDAS;\n"
                    "DELETE FROM AUXCADASTRANOTA;\nDELETE FROM PRODUTOS;\n"
                    "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, TRIBUTACAO, ESTOQUEATUAL) "
                    "VALUES (1, 'GRANDE', 12460464.9081, 'Isenta', 1);\n"
                    "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, TRIBUTACAO, ESTOQUEATUAL) "
                    "VALUES (2, 'PEQUENO', 999.5, 'Não Tributada', 1);\n"
                    "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, TRIBUTACAO, ESTOQUEATUAL) "
                    "VALUES (3, 'SEM VALOR', 0.004, 'Isenta', 1234567.5);\n"
                    "COMMIT;\n");
    auto j = janelaPreenchida();
    std::map<std::string, std::string> celulas; // "grid/row/column title": text
    std::string csv;
    QTimer operador;
    operador.setInterval(10);
    QObject::connect(&operador, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<TFrmPrevia*>(QApplication::activeModalWidget());
        if (!d || d->calculando() || !d->previa())
            return;
        operador.stop();
        for (QTableWidget* g : {d->GridNotas, d->GridCodigos, d->GridForaDaGeracao})
            for (int l = 0; l < g->rowCount(); ++l)
                for (int c = 0; c < g->columnCount(); ++c)
                    celulas[g->objectName().toStdString() + "/" + std::to_string(l) + "/"
                        + g->horizontalHeaderItem(c)->text().toStdString()]
                        = g->item(l, c)->text().toStdString();
        const std::string arquivo = pasta.caminho() + "milhares.csv";
        d->escolherArquivo = [&] { return QString::fromStdString(arquivo); };
        d->BTNSalvar->click();
        std::ifstream in(arquivo, std::ios::binary);
        csv.assign(std::istreambuf_iterator<char>(in), {});
        d->BTNFechar->click();
    });
    operador.start();
    j->BTNVisualizar->click();
    ASSERT_FALSE(celulas.empty());

    struct Celula
    {
        const char* onde;
        const char* texto;
    };
    const Celula kCelulas[] = {
        {"GridNotas/0/Produtos", "12.461.464,4081"},
        {"GridNotas/0/Total da nota", "12.461.464,4081"},
        {"GridNotas/0/ICMS", "0,0000"}, // four decimals down every column, as the procedure gets them
        {"GridNotas/1/Total da nota", "12.461.464,4081"}, // the grand total row
        {"GridNotas/1/Nota", "Total"},
        {"GridCodigos/0/Valor", "12.460.464,9081"}, // 40, exempt
        {"GridCodigos/1/Valor", "999,5000"}, // 41, not taxed: under a thousand, no point
        {"GridForaDaGeracao/0/Estoque", "1.234.567,5000"},
        {"GridForaDaGeracao/0/Valor", "0,0040"},
    };
    for (const auto& c : kCelulas)
        EXPECT_EQ(celulas[c.onde], c.texto) << c.onde;
    EXPECT_NE(csv.find(";12461464,4081;"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("12.461"), std::string::npos) << csv;
}

// Two windows of one process, each with its connection and its data folder, as two workstations: the second run
// is refused while the first goes on.
TEST_F(Continuacao, DuasJanelasNoMesmoBanco)
{
    LojaComProdutos(*s_db, 2000); // the first run still holds the database when the second starts
    PastaDeConfiguracao outraEstacao;
    outraEstacao.escreverComoPrograma(*s_db);
    auto a = janelaPreenchida();
    auto b = abrirJanela(outraEstacao);
    PreencherVendaDeTeste(*b);
    bool tentou = false;
    QStringList daSegunda;
    QTimer relogio;
    relogio.setInterval(1);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (!tentou && a->Gauge1->progress() >= 10) {
            tentou = true;
            mensagens.queueAnswer(Answer::Yes); // the second window's "Gerar as notas agora?"
            b->BTNLancar->click(); // runs to its end inside the first run
            daSegunda = mensagens.texts();
        }
    });
    relogio.start();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    a->BTNLancar->click();
    relogio.stop();
    ASSERT_TRUE(tentou);
    EXPECT_EQ(
        daSegunda, QStringList {QStringLiteral("Outra geração de notas está em andamento neste banco de dados.")});
    EXPECT_TRUE(mensagens.texts().last().startsWith(SucessoCom(10, 2000))) << mensagens.texts().last().toStdString();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(2000));
    EXPECT_FALSE(b->BTNContinuar->isEnabled());
}

TEST_F(Continuacao, EnterNoMemoNuncaCaiEmPararNemContinuar)
{
    LojaComProdutos(*s_db, 201);
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
    auto j = janelaPreenchida();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    ASSERT_TRUE(j->BTNContinuar->isEnabled());
    j->activateWindow();
    j->Memo1->setFocus();
    QTest::keyClick(j->Memo1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), j->BTNLancar);
    for (QPushButton* b : {j->BTNParar, j->BTNContinuar, j->BTNSalvarLista})
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
}

} // namespace
