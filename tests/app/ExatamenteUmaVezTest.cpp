// Every product in exactly one note, whatever the operator answers and whatever happens to the run's record: a
// registration whose commit the network holds, a second window on the same workstation, a record damaged in the
// middle, the same database under other names, a database restored over the same path, pending items removed by
// something else, an Enter after a completed run, and the session ending under a run.
#include "app/Encerramento.h"
#include "app/Gauge.h"
#include "generation/RegistroGeracao.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaComLoja.h"
#include "tests/generation/BaseDeTeste.h"
#include "tests/support/CopiaDeBanco.h"
#include "tests/support/ProxyDeTeste.h"

#include <QApplication>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ProxyDeTeste;

namespace {

class ExatamenteUmaVez : public JanelaComLoja
{
protected:
    // The window as the program opens it, with a short wait for a lost registration's items.
    std::unique_ptr<TFrmPrincipal> abrir(const PastaDeConfiguracao& p)
    {
        auto j = std::make_unique<TFrmPrincipal>(p.caminho(), nullptr, p.dados());
        j->setEsperaPelaConexaoPerdida(2s);
        j->show();
        esperarInicio(*j);
        return j;
    }
    std::unique_ptr<TFrmPrincipal> abrir() { return abrir(pasta); }

    // A run of 450 products through the window whose note `recusada` the database refuses: the notes before it
    // registered, the rest left in the record; the window closed afterwards (the program ended).
    void interrompida(int recusada)
    {
        LojaComProdutos(*s_db, 450);
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO " + std::to_string(recusada));
        {
            auto j = abrir();
            PreencherVendaDeTeste(*j);
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
            j->BTNLancar->click();
        }
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
        mensagens.clear();
    }

    // Which request of a run's connection is note 2's commit, as the program's user through a proxy.
    int commitDaNota2()
    {
        LojaComProdutos(*s_db, 450);
        ProxyDeTeste proxy;
        DadosDeTeste base(s_db->paramsDoPrograma(proxy.endereco()));
        int commit = 0;
        Observador obs;
        obs.aoCadastrar = [&](int numero) {
            if (numero == 2)
                commit = proxy.requisicoes();
        };
        EXPECT_EQ(Geracao(base).executar(EntradasDeTeste(), obs).fim, FimGeracao::Concluida);
        EXPECT_GT(commit, 0);
        return commit;
    }

    // A run of 450 products, as the window runs it with its record in the window's data folder, whose note 2's
    // commit the network holds after the registration removed its items: the run gives its connection up, the
    // server keeps that transaction. Answers the run's attachment.
    std::int64_t commitRetido(ProxyDeTeste& proxy, int commit, std::optional<DadosDeTeste>& conexao)
    {
        LojaComProdutos(*s_db, 450);
        RegistroGeracao registro(pasta.dados(), IdentidadeDe(*s_db));
        EXPECT_TRUE(registro.assumir());
        proxy.segurarNaRequisicao(commit, false); // on the run's connection, opened next
        DadosDeTeste& base = conexao.emplace(s_db->paramsDoPrograma(proxy.endereco()));
        Geracao g(base);
        g.setRegistro(&registro);
        g.setEsperaPelaConexaoPerdida(2s);
        std::thread vigia([&] {
            ASSERT_TRUE(proxy.esperarRetencao(60s));
            while (base.Connquintavo.waitingFor() < 300ms)
                std::this_thread::sleep_for(10ms);
            base.Connquintavo.abort(); // what the window does after its bound
        });
        Observador obs;
        const ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
        vigia.join();
        EXPECT_EQ(r.notas.size(), 1u);
        EXPECT_TRUE(r.incerta);
        const auto pendentes = registro.pendentes();
        return pendentes.empty() ? 0 : pendentes[0].anexo;
    }

    bool anexado(std::int64_t anexo)
    {
        return contar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(anexo)) > 0;
    }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    std::string conteudo(const std::string& arquivo) const
    {
        std::ifstream in(arquivo, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// The network holds note 2's commit and the program is started again. While the server keeps that transaction,
// nothing is asked about the note and nothing is continued, whatever the operator answers; once the server lets
// go (the commit lands, or the connection is reset and it rolls back), the database tells, and every product ends
// in exactly one note.
TEST_F(ExatamenteUmaVez, NadaSePerguntaNemContinuaEnquantoOServidorGuardaOCadastro)
{
    struct Caso
    {
        const char* nome;
        Answer resposta; // to whatever the first "Continuar" asks
        bool commitChega; // the network comes back, or the connection is reset
    };
    const Caso kCasos[] = {
        {"o operador responde Não e o commit chega depois", Answer::No, true},
        {"o operador responde Cancelar e o servidor desfaz a nota", Answer::Cancel, false},
    };
    const int commit = commitDaNota2();
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta.dados());
        ProxyDeTeste proxy;
        std::optional<DadosDeTeste> base;
        const std::int64_t anexo = commitRetido(proxy, commit, base);
        ASSERT_NE(anexo, 0);

        mensagens.clear();
        auto j = abrir();
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("O servidor ainda mantém o cadastro da nota 2")))
            << mensagens.texts()[0].toStdString();
        EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (50)"));

        mensagens.clear();
        mensagens.queueAnswer(c.resposta);
        j->BTNContinuar->click();
        ASSERT_EQ(mensagens.questions().size(), 1);
        EXPECT_TRUE(mensagens.questions()[0].startsWith(QStringLiteral("O servidor ainda mantém o cadastro da nota 2")))
            << mensagens.questions()[0].toStdString();
        EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
        EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (50)"));

        if (c.commitChega)
            proxy.soltar(true); // the commit runs whole before the dead client's end reaches the server
        else
            proxy.cortar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !anexado(anexo); }, 30000));
        // The database has told: nothing is asked about the note, only, as always, about what will be registered.
        mensagens.clear();
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNContinuar->click();
        ASSERT_EQ(mensagens.questions().size(), 1) << mensagens.questions().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(
            mensagens.questions()[0].startsWith(c.commitChega ? PerguntaDaGeracao(1, 50) : PerguntaDaGeracao(2, 250)))
            << mensagens.questions()[0].toStdString();
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Notas cadastradas com sucesso!!!")))
            << mensagens.texts()[0].toStdString();
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
        EXPECT_EQ(j->registro(), nullptr);
    }
}

// Pending items removed by something other than the registration's own commit, after the registration's answer
// was lost and the server rolled it back: a customization that clears them in a transaction of its own, or another
// workstation's run, whose first step clears the program's cash register. With the proof table the note is known
// not registered and its products go back to "Continuar"; without it, its items gone read as registered, as the
// README warns.
TEST_F(ExatamenteUmaVez, ItensApagadosPorOutroNaoSaoNotaCadastrada)
{
    // Clears the pending items when note 2 is inserted, in a transaction of its own: they are gone whatever
    // becomes of the note.
    s_db->runScript("CREATE SEQUENCE G_TESTE_APAGAR;\nCOMMIT;\nSET TERM ^;\n"
                    "CREATE TRIGGER T_TESTE_APAGAR FOR NOTASENTRADASESAIDAS AFTER INSERT AS BEGIN\n"
                    "  IF (GEN_ID(G_TESTE_APAGAR, 0) = 1 AND GEN_ID(G_TESTE_NOTAS, 0) = 2) THEN\n"
                    "    IN AUTONOMOUS TRANSACTION DO DELETE FROM AUXCADASTRANOTA WHERE CAIXA = 888888;\n"
                    "END^\nSET TERM ;^\n"
                    "GRANT USAGE ON SEQUENCE G_TESTE_APAGAR TO TRIGGER T_TESTE_APAGAR;\n"
                    "GRANT USAGE ON SEQUENCE G_TESTE_NOTAS TO TRIGGER T_TESTE_APAGAR;\n"
                    "GRANT DELETE ON AUXCADASTRANOTA TO TRIGGER T_TESTE_APAGAR;\nCOMMIT;\n");
    struct Caso
    {
        const char* nome;
        bool gatilho; // the customization; otherwise another workstation's clearing
        bool comProva;
    };
    const Caso kCasos[] = {
        {"outra estação limpa o caixa, sem a tabela de prova", false, false},
        {"gatilho numa transação autônoma, sem a tabela de prova", true, false},
        {"outra estação limpa o caixa, com a tabela de prova", false, true},
        {"gatilho numa transação autônoma, com a tabela de prova", true, true},
    };
    bool comTabela = false;
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        if (c.comProva && !comTabela) {
            s_db->runScript(ScriptDaTrava(s_db));
            comTabela = true;
        }
        const int commit = commitDaNota2();
        std::filesystem::remove_all(pasta.dados());
        std::int64_t anexo = 0;
        {
            ProxyDeTeste proxy;
            std::optional<DadosDeTeste> base;
            if (c.gatilho)
                s_db->execute("SET GENERATOR G_TESTE_APAGAR TO 1");
            anexo = commitRetido(proxy, commit, base);
            ASSERT_NE(anexo, 0);
            proxy.cortar(); // the server rolls note 2 back
            ASSERT_TRUE(QTest::qWaitFor([&] { return !anexado(anexo); }, 30000));
            s_db->execute("SET GENERATOR G_TESTE_APAGAR TO 0");
        }
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
        if (!c.gatilho)
            s_db->execute("DELETE FROM AUXCADASTRANOTA WHERE CAIXA = 888888");
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);

        mensagens.clear();
        auto j = abrir();
        ASSERT_EQ(mensagens.texts().size(), 1);
        mensagens.clear();
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNContinuar->click();
        if (c.comProva) {
            EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
        } else {
            // The limit the README names: without the proof, products 201 to 400 are in no note.
            EXPECT_EQ(NotasPorProduto(*s_db).size(), 250u);
        }
        EXPECT_EQ(j->registro(), nullptr);
    }
    s_db->runScript("DROP TRIGGER T_TESTE_APAGAR;\nDROP SEQUENCE G_TESTE_APAGAR;\nCOMMIT;\n" + SemAsTabelasDaTrava());
}

// Two windows on one workstation and one database: the one that offers the interrupted run works on it; the
// other says so and offers neither "Continuar" nor "Descartar" for it, so that no product goes in two notes.
TEST_F(ExatamenteUmaVez, DuasJanelasNaMesmaEstacaoUmaSoTrabalhaNaGeracao)
{
    interrompida(2);
    auto a = abrir();
    EXPECT_EQ(a->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));
    mensagens.clear();
    auto b = abrir();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Outra janela do Velmora neste computador")))
        << mensagens.texts()[0].toStdString();
    EXPECT_FALSE(b->BTNContinuar->isEnabled());
    EXPECT_FALSE(b->BTNDescartar->isVisible());

    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    a->BTNContinuar->click();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    b->BTNContinuar->click();
    b->BTNDescartarClick();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    // Its "Lançar Items na Nota" asks first, as after any run just completed, and by default does nothing.
    PreencherVendaDeTeste(*b);
    mensagens.clear();
    b->BTNLancar->click();
    EXPECT_EQ(mensagens.questions().size(), 1);
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// A byte changed in the middle of the record is no power cut: the window says the record is damaged and names
// it, continues nothing, keeps the file as it was, and "Lançar Items na Nota" asks first.
TEST_F(ExatamenteUmaVez, RegistroDanificadoNoMeioNaoEContinuadoNemReparado)
{
    interrompida(3); // notes 1 and 2 registered, 50 products left
    const std::string arquivo = ArquivoDoRegistro(pasta.dados(), IdentidadeDe(*s_db));
    std::string texto = conteudo(arquivo);
    const std::size_t nota1 = texto.find("NOTA\t1\t");
    ASSERT_NE(nota1, std::string::npos);
    texto[nota1 + 40] ^= 0x01;
    {
        std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
        out << texto;
    }
    auto j = abrir();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(
        mensagens.texts()[0].startsWith(QStringLiteral("O registro da última geração de notas não pôde ser lido")))
        << mensagens.texts()[0].toStdString();
    EXPECT_TRUE(mensagens.texts()[0].contains(QString::fromStdString(arquivo)));
    EXPECT_FALSE(j->BTNContinuar->isEnabled());
    EXPECT_TRUE(j->BTNSalvarLista->isEnabled());
    j->BTNContinuar->click();
    PreencherVendaDeTeste(*j);
    mensagens.clear();
    j->BTNLancar->click(); // answered with the default: no
    ASSERT_EQ(mensagens.questions().size(), 1);
    EXPECT_TRUE(
        mensagens.questions()[0].startsWith(QStringLiteral("O registro da última geração de notas está danificado")))
        << mensagens.questions()[0].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 2);
    EXPECT_EQ(conteudo(arquivo), texto);
}

// A power cut leaves the record's last line torn: only that line is dropped, the file as it was kept beside it,
// and the run is offered and continued as if the line had never been written.
TEST_F(ExatamenteUmaVez, RegistroRasgadoNoFimEContinuadoComACopiaGuardada)
{
    interrompida(3);
    const std::string arquivo = ArquivoDoRegistro(pasta.dados(), IdentidadeDe(*s_db));
    const std::string inteiro = conteudo(arquivo);
    {
        std::ofstream out(arquivo, std::ios::binary | std::ios::app);
        out << "NOTA\t3\t00000"; // the start of a line a power cut interrupted
    }
    auto j = abrir();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(
        mensagens.texts()[0].contains(QStringLiteral("2 nota(s) cadastrada(s); 50 produto(s) ficaram sem nota")))
        << mensagens.texts()[0].toStdString();
    EXPECT_EQ(conteudo(arquivo), inteiro);
    std::size_t copias = 0;
    for (const auto& f : std::filesystem::directory_iterator(pasta.dados()))
        copias += f.path().filename().string().find(".antes-do-reparo-") != std::string::npos;
    EXPECT_EQ(copias, 1u);
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// The record is found by what the server says of the database, not by the text of Servidor: the same database
// under another name for the same server offers the same run, and "Lançar Items na Nota" asks first.
TEST_F(ExatamenteUmaVez, OMesmoBancoPorOutroNomeDoServidor)
{
    interrompida(2);
    // The machine's own name, where it leads to this server; otherwise another spelling of its address.
    char nome[256] = {};
    ::gethostname(nome, sizeof nome - 1);
    addrinfo pedido {};
    pedido.ai_family = AF_INET;
    addrinfo* achados = nullptr;
    bool nomeServe = false;
    if (::getaddrinfo(nome, nullptr, &pedido, &achados) == 0) {
        nomeServe = reinterpret_cast<sockaddr_in*>(achados->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        ::freeaddrinfo(achados);
    }
    const std::string nomeDaMaquina = nomeServe ? std::string(nome) : std::string("127.1");
    for (const std::string& nome : {std::string("localhost"), nomeDaMaquina}) {
        SCOPED_TRACE(nome);
        pasta.escreverComoPrograma(*s_db, nome);
        mensagens.clear();
        auto j = abrir();
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(
            mensagens.texts()[0].startsWith(QStringLiteral("Uma geração de notas neste banco de dados não terminou")))
            << mensagens.texts()[0].toStdString();
        EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));
        mensagens.clear();
        j->BTNLancar->click(); // the default: no
        EXPECT_EQ(mensagens.questions().size(), 1);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    }
    auto j = abrir();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// A database restored from a copy over the same path between the interruption and the restart lacks the notes
// the record lists: the window says so and never continues into it.
TEST_F(ExatamenteUmaVez, BancoRestauradoDeUmaCopiaNaoEContinuado)
{
    LojaComProdutos(*s_db, 450);
    const std::string copia = pasta.caminho() + "antes.fbk";
    testsupport::CopiarBanco(*s_db, copia);
    interrompida(2);
    testsupport::RestaurarBanco(*s_db, copia);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
    auto j = abrir();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("restaurado"))) << mensagens.texts()[0].toStdString();
    EXPECT_FALSE(j->BTNContinuar->isEnabled());
    EXPECT_TRUE(j->BTNSalvarLista->isEnabled());
    EXPECT_TRUE(j->BTNDescartar->isVisible());
    j->BTNContinuar->click();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
    mensagens.queueAnswer(Answer::Yes);
    j->BTNDescartar->click();
    EXPECT_EQ(j->registro(), nullptr);
}

// After a completed run the focus is on the first recipient field: an Enter moves on, and never runs the whole
// stock again; the run button itself asks first, naming the run just completed.
TEST_F(ExatamenteUmaVez, EnterDepoisDeUmaGeracaoCompletaNaoRepeteAsNotas)
{
    LojaComProdutos(*s_db, 450);
    auto j = abrir();
    PreencherVendaDeTeste(*j);
    j->activateWindow();
    j->BTNLancar->setFocus();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    QTest::keyClick(j->BTNLancar, Qt::Key_Return);
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget(), j->EdtDestinatario);
    mensagens.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(mensagens.texts().isEmpty());
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));

    j->BTNLancar->click(); // the default: no
    ASSERT_EQ(mensagens.questions().size(), 1);
    EXPECT_TRUE(mensagens.questions()[0].startsWith(
        QStringLiteral("Uma geração de notas foi concluída neste banco de dados em ")))
        << mensagens.questions()[0].toStdString();
    EXPECT_TRUE(mensagens.questions()[0].contains(QStringLiteral(": 450 produto(s) entraram em 3 nota(s)")));
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    const auto historico = j->continuacao().historico();
    ASSERT_EQ(historico.size(), 1u);
    EXPECT_EQ(historico[0].notas, 3u);
    EXPECT_EQ(historico[0].produtos, 450u);
    EXPECT_EQ(historico[0].total, Currency::parse("1350"));
    EXPECT_EQ(historico[0].tipoNota, "VENDA");
}

// The session ends under a run (SIGTERM): the run stops as with "Parar", the registration under way finishing and
// recorded, and the program ends; what it left is offered at the next start.
TEST_F(ExatamenteUmaVez, FimDaSessaoDuranteUmaGeracao)
{
    LojaComProdutos(*s_db, 2000);
    auto j = abrir();
    PreencherVendaDeTeste(*j);
    int encerrou = 0;
    j->aoEncerrar = [&] { ++encerrou; };
    EncerrarAoSinal([&] { j->Encerrar(); });
    bool sinalizou = false;
    QTimer relogio;
    relogio.setInterval(1);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (!sinalizou && j->Gauge1->progress() >= 20) {
            sinalizou = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    relogio.start();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    relogio.stop();
    ASSERT_TRUE(sinalizou);
    ASSERT_TRUE(QTest::qWaitFor([&] { return encerrou > 0; }, 10000));
    EXPECT_EQ(encerrou, 1);
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    const auto notas = contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS");
    EXPECT_LT(notas, 10);
    j.reset();
    EncerrarAoSinal({});

    mensagens.clear();
    auto k = abrir();
    EXPECT_EQ(k->BTNContinuar->text(),
        QStringLiteral("&Continuar (%1)")
            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(2000 - 200 * static_cast<int>(notas))));
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    k->BTNContinuar->click();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(2000));
}

// The program itself, ended by the session (SIGTERM) while it stands idle: it ends, rather than staying up with
// its attachment gone.
TEST_F(ExatamenteUmaVez, OProgramaTerminaComASessao)
{
    // The program reads Tarvisk.ini beside itself: a copy of it in the test's own folder.
    const std::string programa = pasta.caminho() + "velmora";
    std::filesystem::copy_file(VELMORA_PROGRAMA, programa);
    const std::string casa = pasta.caminho() + "casa";
    std::filesystem::create_directories(casa);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", casa.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (casa + "/dados").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int saida = ::open((casa + "/saida.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(saida, STDERR_FILENO);
        ::execl(programa.c_str(), programa.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Whatever ends the test, the program does not outlive it.
    struct Filho
    {
        pid_t pid;
        ~Filho()
        {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0)
                ::waitpid(pid, nullptr, 0);
        }
    } filho {pid};
    const std::string seu = "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = " + std::to_string(pid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return contar(seu) > 0; }, 30000));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    pid_t fim = 0;
    const bool terminou = QTest::qWaitFor([&] { return (fim = ::waitpid(pid, &status, WNOHANG)) == pid; }, 15000);
    if (terminou)
        filho.pid = 0;
    ASSERT_TRUE(terminou) << "o programa continuou no ar depois do sinal: " << conteudo(casa + "/saida.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(QTest::qWaitFor([&] { return contar(seu) == 0; }, 10000));
}

} // namespace
