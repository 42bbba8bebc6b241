#include "platform/db/Query.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "search/FPesquisaIBGE.h"
#include "tests/app/JanelaAberta.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using testsupport::TestDatabase;

namespace {

// The window's start-up: where it connects, what it says when it cannot, and what the operator sees meanwhile.
class Inicio : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->execute("INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL, ESTADO, SPEDREGIMETRIBUTARIO, ENTERPARAPESQUISAR) "
                      "VALUES (1, 'FARMACIA TESTE', 'SP', 'LP', 'N')");
        s_db->execute("INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR) "
                      "VALUES (1, 'VENDA', 'S', 'P')");
        s_db->execute("INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (3550308, 'São Paulo', 'SP')");
        s_db->execute("INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (3304557, 'Rio de Janeiro', 'RJ')");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    // The protocol of the window's own attachment, as the server's monitoring sees it.
    static std::string protocolo(TFrmPrincipal& j)
    {
        db::Query q(j.dados().Connquintavo);
        q.setSql("SELECT MON$REMOTE_PROTOCOL AS P FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.open();
        return q.fieldByName("P").asString();
    }

    // Presses the question-mark button; `passos` drives the search dialog while it is open, then closes it.
    static void pesquisar(TFrmPrincipal& j, const std::function<void(TFrmPesquisaIBGE&)>& passos)
    {
        bool aberto = false;
        QTimer::singleShot(0, [&] {
            auto* dialogo = qobject_cast<TFrmPesquisaIBGE*>(QApplication::activeModalWidget());
            if (!dialogo)
                return;
            aberto = true;
            passos(*dialogo);
            if (dialogo->isVisible())
                dialogo->close();
        });
        j.BitBtn7->click();
        EXPECT_TRUE(aberto) << "a pesquisa não abriu";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TestDatabase* Inicio::s_db = nullptr;

// An empty or blank Servidor is the default server, reached over TCP like a missing one: never the client
// library's embedded engine, which would open the file without the server and without the password.
TEST_F(Inicio, ServidorAusenteVazioOuEmBrancoConectaPorTcp)
{
    struct Caso
    {
        const char* nome;
        const char* linhaServidor;
    };
    const Caso kCasos[] = {
        {"sem a chave", ""},
        {"vazia", "Servidor=\n"},
        {"de espaços", "Servidor=   \n"},
        {"de tabulação", "Servidor=\t\n"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        pasta.escreverTexto(std::string("[Tarvisk]\n") + c.linhaServidor + "Caminho=" + s_db->path()
            + "\nUsuario=SYSDBA\nSenha=" + testsupport::sysdbaPassword() + "\n");
        auto j = abrirJanela(pasta);
        ASSERT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral("|")).toStdString();
        ASSERT_TRUE(j->dados().Connquintavo.connected());
        const std::string p = protocolo(*j);
        EXPECT_TRUE(p == "TCPv4" || p == "TCPv6") << "protocolo: '" << p << "'";
        EXPECT_EQ(j->IB_LookupCombo1->count(), 1);
    }
}

// A failed start names the file that was read, and what of it, before the server's own text.
TEST_F(Inicio, FalhaNaConexaoDizQualArquivoFoiLido)
{
    struct Caso
    {
        const char* nome;
        std::function<void(PastaDeConfiguracao&)> preparar;
        const char* situacao; // what the message says of the file
    };
    const Caso kCasos[] = {
        {"arquivo ausente", [](PastaDeConfiguracao&) {}, " não existe; foram usados os valores padrão"},
        {"arquivo vazio", [](PastaDeConfiguracao& p) { p.escreverTexto(""); },
            " não tem a seção [Tarvisk]; foram usados os valores padrão"},
        {"arquivo ilegível", [](PastaDeConfiguracao& p) { std::filesystem::create_directory(p.arquivo()); },
            " não pôde ser lido; foram usados os valores padrão"},
        {"seção sem chaves", [](PastaDeConfiguracao& p) { p.escreverTexto("[Tarvisk]\nOutra=1\n"); },
            " não tem nenhuma das chaves Servidor, Caminho, Usuario e Senha; foram usados os valores padrão"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta.arquivo());
        c.preparar(pasta);
        mensagens.clear();
        auto j = abrirJanela(pasta);
        ASSERT_EQ(mensagens.texts().size(), 1) << mensagens.texts().join(QStringLiteral("|")).toStdString();
        const std::string texto = mensagens.texts()[0].toStdString();
        std::string arquivo = "\"";
        arquivo += pasta.caminho();
        arquivo += "Tarvisk.ini\"";
        EXPECT_EQ(texto.rfind("Falha na conexão: ", 0), 0u) << texto;
        EXPECT_NE(texto.find(arquivo + c.situacao), std::string::npos) << texto;
        EXPECT_NE(texto.find("(Servidor localhost, Caminho " + pasta.caminho() + "TARVISK.FDB, Usuario USUARIO)."),
            std::string::npos)
            << texto;
        // The server's text comes after: the default user has no login there.
        const std::size_t servidor = texto.find("Your user name and password are not defined");
        EXPECT_NE(servidor, std::string::npos) << texto;
        EXPECT_GT(servidor, texto.find(arquivo)) << texto;
        EXPECT_FALSE(j->dados().Connquintavo.connected());
    }
}

TEST_F(Inicio, FalhaComArquivoLidoNaoMostraASenha)
{
    pasta.escrever(*s_db, "Senha;#Errada=1");
    auto j = abrirJanela(pasta);
    ASSERT_EQ(mensagens.texts().size(), 1);
    const std::string texto = mensagens.texts()[0].toStdString();
    EXPECT_EQ(texto.rfind("Falha na conexão: configuração lida de \"" + pasta.caminho()
                      + "Tarvisk.ini\" (Servidor "
                        "127.0.0.1, Caminho "
                      + s_db->path() + ", Usuario SYSDBA).\n",
                  0),
        0u)
        << texto;
    EXPECT_EQ(texto.find("Errada"), std::string::npos) << texto;
}

// A port in Servidor is named as the file's fault, not left to the server's "Failed to locate host machine".
TEST_F(Inicio, ServidorComPortaDizQueAPortaESempre3050)
{
    for (const char* servidor : {"127.0.0.1/3051", "127.0.0.1:3051"}) {
        SCOPED_TRACE(servidor);
        pasta.escrever(*s_db, testsupport::sysdbaPassword(), servidor);
        mensagens.clear();
        auto j = abrirJanela(pasta);
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_EQ(mensagens.texts()[0].toStdString(),
            "Falha na conexão: configuração lida de \"" + pasta.caminho() + "Tarvisk.ini\" (Servidor " + servidor
                + ", Caminho " + s_db->path() + ", Usuario SYSDBA).\nA chave Servidor tem \"" + servidor
                + "\": ela leva só o nome ou o endereço do servidor, sem porta nem caminho. O Velmora usa sempre a "
                  "porta 3050, e o banco de dados vai na chave Caminho.");
        EXPECT_FALSE(j->dados().Connquintavo.connected());
    }
}

// The connection waits for the server (up to 15 s when it cannot be reached): by then the window is on the screen,
// painted, and the pointer is the busy one.
TEST_F(Inicio, JanelaPintadaECursorOcupadoQuandoAConexaoComeca)
{
    struct Caso
    {
        const char* nome;
        std::string senha;
        bool conecta;
    };
    const Caso kCasos[] = {{"conecta", testsupport::sysdbaPassword(), true}, {"senha errada", "errada", false}};
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        pasta.escrever(*s_db, c.senha);
        mensagens.clear();
        TFrmPrincipal j(pasta.caminho(), nullptr, pasta.dados());
        struct Pinturas : QObject
        {
            bool pintada = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                pintada = pintada || e->type() == QEvent::Paint;
                return false;
            }
        } pinturas;
        j.installEventFilter(&pinturas);
        struct NoInicio
        {
            bool visto = false, visivel = false, pintada = false, conectada = true;
            int cursor = -1;
        } inicio;
        const auto ganchoDaJanela = j.dados().Connquintavo.busyHook();
        ASSERT_TRUE(ganchoDaJanela);
        j.dados().Connquintavo.setBusyHook([&](bool ocupado) {
            ganchoDaJanela(ocupado);
            if (!ocupado || inicio.visto)
                return;
            inicio = {true, j.isVisible(), pinturas.pintada, j.dados().Connquintavo.connected(),
                QApplication::overrideCursor() ? static_cast<int>(QApplication::overrideCursor()->shape()) : -1};
        });
        j.show();
        EXPECT_FALSE(inicio.visto) << "conectou dentro do show()";
        esperarInicio(j);
        ASSERT_TRUE(inicio.visto);
        EXPECT_TRUE(inicio.visivel);
        EXPECT_TRUE(inicio.pintada);
        EXPECT_FALSE(inicio.conectada) << "o cursor só veio depois de conectar";
        EXPECT_EQ(inicio.cursor, static_cast<int>(Qt::WaitCursor));
        EXPECT_EQ(j.dados().Connquintavo.connected(), c.conecta);
        EXPECT_EQ(mensagens.texts().size(), c.conecta ? 0 : 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr); // given back
    }
}

// The server refused at start-up and takes the same settings now: the search button connects the window, and the
// search opens with the municipalities.
TEST_F(Inicio, PesquisaDepoisDeFalharNoInicioConectaDeNovo)
{
    const auto& usuario = s_db->usuarioDoPrograma();
    pasta.escreverUsuario(*s_db, usuario.nome, usuario.senha);
    s_db->runScript("ALTER USER " + usuario.nome + " PASSWORD 'outra-ainda';\nCOMMIT;\n");
    auto j = abrirJanela(pasta);
    s_db->runScript("ALTER USER " + usuario.nome + " PASSWORD '" + usuario.senha + "';\nCOMMIT;\n");
    ASSERT_EQ(mensagens.texts().size(), 1);
    ASSERT_FALSE(j->dados().Connquintavo.connected());
    EXPECT_EQ(j->IB_LookupCombo1->count(), 0);

    j->activateWindow();
    int linhas = -1;
    pesquisar(*j, [&](TFrmPesquisaIBGE& d) {
        linhas = d.findChild<QTableView*>(QStringLiteral("IB_Grid1"))->model()->rowCount();
    });
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(mensagens.texts().size(), 1) << mensagens.texts().join(QStringLiteral("|")).toStdString();
    EXPECT_TRUE(j->dados().Connquintavo.connected());
    EXPECT_EQ(j->IB_LookupCombo1->count(), 1); // the start-up's work is done now
    EXPECT_EQ(j->focusWidget(), j->EdtCEP);
}

// The server still refuses: its message is shown, and the search opens all the same with an empty list, the
// caret in its box; "Selecionar" there copies empty texts, as on any empty list, and the focus lands in the CEP box.
TEST_F(Inicio, PesquisaSemConexaoAbreVaziaEAvisa)
{
    pasta.escrever(*s_db, "errada");
    auto j = abrirJanela(pasta);
    ASSERT_EQ(mensagens.texts().size(), 1);
    mensagens.clear();
    j->EdtCidade->setText(QStringLiteral("Antiga"));

    j->activateWindow();
    int linhas = -1;
    bool focoNaPesquisa = false;
    QStringList aoAbrir;
    pesquisar(*j, [&](TFrmPesquisaIBGE& d) {
        auto* caixa = d.findChild<QLineEdit*>(QStringLiteral("IB_SearchEdit1"));
        linhas = d.findChild<QTableView*>(QStringLiteral("IB_Grid1"))->model()->rowCount();
        focoNaPesquisa = d.focusWidget() == caixa;
        aoAbrir = mensagens.texts();
        QTest::keyClicks(caixa, QStringLiteral("Sao"));
        d.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    });
    EXPECT_EQ(linhas, 0);
    EXPECT_TRUE(focoNaPesquisa);
    ASSERT_EQ(aoAbrir.size(), 1) << aoAbrir.join(QStringLiteral("|")).toStdString();
    EXPECT_TRUE(aoAbrir[0].startsWith(QStringLiteral("Falha na conexão: "))) << aoAbrir[0].toStdString();
    EXPECT_EQ(mensagens.texts(), aoAbrir);
    EXPECT_TRUE(j->EdtCidade->text().isEmpty());
    EXPECT_FALSE(j->dados().Connquintavo.connected());
    EXPECT_EQ(j->focusWidget(), j->EdtCEP);
}

// Each window shows its own caption alone: the program names itself (the message boxes' title) without a display
// name, which the window system would append to every title ("… — Velmora").
TEST_F(Inicio, TitulosSoComALegendaDeCadaJanela)
{
    pasta.escreverComoPrograma(*s_db);
    auto j = abrirJanela(pasta);
    ASSERT_NE(j->windowHandle(), nullptr);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(j->windowHandle()->title(), QStringLiteral("Velmora"));
    QString titulo, tituloNoSistema;
    pesquisar(*j, [&](TFrmPesquisaIBGE& d) {
        titulo = d.windowTitle();
        tituloNoSistema = d.windowHandle() ? d.windowHandle()->title() : QString();
    });
    EXPECT_EQ(titulo, QStringLiteral("Pesquisa de códigos de municípios do IBGE"));
    EXPECT_EQ(tituloNoSistema, titulo);

    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Velmora"));
    // Without a display name of its own, the application's follows its name.
    QCoreApplication::setApplicationName(QStringLiteral("Outro nome"));
    const QString seguiu = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    EXPECT_EQ(seguiu, QStringLiteral("Outro nome"));
}

// A failed connection leaves a banner in the window, with the way to try again after the configuration is mended:
// "Tentar de novo" reads Tarvisk.ini again, and the banner goes once the connection is made.
TEST_F(Inicio, FalhaNaConexaoDeixaFaixaComTentarDeNovo)
{
    struct Caso
    {
        const char* nome;
        bool consertar; // Tarvisk.ini mended before the operator tries again
    };
    constexpr Caso kCasos[] = {{"senha consertada", true}, {"senha ainda errada", false}};
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        pasta.escrever(*s_db, "senha-errada");
        mensagens.clear();
        auto j = abrirJanela(pasta);
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Falha na conexão: ")));
        EXPECT_TRUE(j->PainelSemConexao->isVisible());
        EXPECT_TRUE(j->LblSemConexao->text().startsWith(
            QStringLiteral("Sem conexão com o banco de dados: nenhuma nota pode ser gerada.")))
            << j->LblSemConexao->text().toStdString();
        EXPECT_TRUE(j->BTNTentarDeNovo->isVisible());
        EXPECT_TRUE(j->BTNTentarDeNovo->isEnabled());
        EXPECT_EQ(j->BTNTentarDeNovo->text(), QStringLiteral("&Tentar de novo"));
        EXPECT_EQ(j->IB_LookupCombo1->count(), 0);

        if (c.consertar)
            pasta.escrever(*s_db);
        mensagens.clear();
        j->BTNTentarDeNovo->click();
        EXPECT_EQ(j->dados().Connquintavo.connected(), c.consertar);
        EXPECT_EQ(j->PainelSemConexao->isVisible(), !c.consertar);
        EXPECT_EQ(j->IB_LookupCombo1->count(), c.consertar ? 1 : 0);
        if (c.consertar) {
            EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral("|")).toStdString();
        } else {
            // Said again, in full, for support.
            ASSERT_EQ(mensagens.texts().size(), 1);
            EXPECT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Falha na conexão: ")));
        }
    }
}

} // namespace
