// Every product in exactly one note whatever happens to the tables of db/trava.sql around a run: the script run
// during a run or before a restart, the proofs emptied, a right missing, a generator set back, another workstation's
// completed run; a run another workstation left, continued or given up from the database; and a session that ends
// while a question is open, and another machine's lock file.
#include "app/Encerramento.h"
#include "generation/RegistroGeracao.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaComLoja.h"
#include "tests/generation/BaseDeTeste.h"
#include "tests/support/ProxyDeTeste.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ProxyDeTeste;

namespace {

// The texts the operator reads in one piece, for a failure's message.
std::string Juntos(const QStringList& textos)
{
    return textos.join(QStringLiteral(" | ")).toStdString();
}

bool AlgumContem(const QStringList& textos, const QString& parte)
{
    for (const QString& t : textos)
        if (t.contains(parte))
            return true;
    return false;
}

std::string Conteudo(const std::string& arquivo)
{
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Escrever(const std::string& arquivo, const std::string& texto)
{
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out << texto;
}

// How far the notes are from every product 1..n in exactly one: the products in none and those in more than one.
std::string Desvios(const std::map<std::string, std::int64_t>& notasPorProduto, int n)
{
    int fora = 0;
    int repetidos = 0;
    for (int i = 1; i <= n; ++i) {
        const auto it = notasPorProduto.find(std::to_string(i));
        fora += it == notasPorProduto.end();
        repetidos += it != notasPorProduto.end() && it->second > 1;
    }
    return std::to_string(fora) + " produto(s) sem nota, " + std::to_string(repetidos) + " em mais de uma";
}

#define EXPECT_CADA_PRODUTO_UMA_VEZ(n)                                                                                 \
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(n)) << Desvios(NotasPorProduto(*s_db), n)

class GeracaoGuardada : public JanelaComLoja
{
protected:
    void SetUp() override
    {
        JanelaComLoja::SetUp();
        semTabelas();
    }
    void TearDown() override { semTabelas(); }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    // The database as the store's administrator leaves it: without the tables of db/trava.sql; and with them, as
    // the script makes them, its grants for the program's user.
    static void semTabelas() { s_db->runScript(SemAsTabelasDaTrava()); }
    static void comTabelas() { s_db->runScript(ScriptDaTrava(s_db)); }

    static void revogar(const std::string& direito, const std::string& tabela)
    {
        s_db->runScript(
            "REVOKE " + direito + " ON " + tabela + " FROM USER " + s_db->usuarioDoPrograma().nome + ";\nCOMMIT;\n");
    }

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

    // Which requests of a run's connection, as the program's user through a proxy, end note `nota`'s registration,
    // as the tables are now: the call, the statement that removes its items, and the commit, the last one before
    // the run hears that the note is registered.
    struct Cadastro
    {
        int chamada = 0;
        int commit = 0;
    };
    Cadastro cadastroDaNota(int nota)
    {
        LojaComProdutos(*s_db, 450);
        ProxyDeTeste proxy;
        DadosDeTeste base(s_db->paramsDoPrograma(proxy.endereco()));
        int commit = 0;
        Observador obs;
        obs.aoCadastrar = [&](int numero) {
            if (numero == nota)
                commit = proxy.requisicoes();
        };
        const ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), obs);
        EXPECT_EQ(r.fim, FimGeracao::Concluida) << r.erro;
        EXPECT_GT(commit, 2);
        return {commit - 2, commit};
    }

    // A run of 450 products as the window runs it, with its record in the window's data folder, through a proxy
    // that holds the `requisicao`-th request of its connection, before the server sees it or, depoisDaResposta,
    // its reply. The run gives its connection up, as the window does after its bound; then the connection is cut,
    // and the server lets what it held go (an uncommitted registration rolled back). `aoCadastrar` runs as each
    // note is registered.
    void respostaPerdida(int requisicao, bool depoisDaResposta, const std::function<void(int)>& aoCadastrar = {})
    {
        LojaComProdutos(*s_db, 450);
        {
            ProxyDeTeste proxy;
            RegistroGeracao registro(pasta.dados(), IdentidadeDe(*s_db));
            ASSERT_TRUE(registro.assumir());
            proxy.segurarNaRequisicao(requisicao, depoisDaResposta); // on the run's connection, opened next
            DadosDeTeste base(s_db->paramsDoPrograma(proxy.endereco()));
            Geracao g(base);
            g.setRegistro(&registro);
            g.setEsperaPelaConexaoPerdida(2s);
            bool retido = false;
            std::thread vigia([&] {
                retido = proxy.esperarRetencao(120s);
                if (!retido)
                    return;
                while (base.Connquintavo.waitingFor() < 300ms)
                    std::this_thread::sleep_for(10ms);
                base.Connquintavo.abort(); // what the window does after its bound
            });
            Observador obs;
            if (aoCadastrar)
                obs.aoCadastrar = aoCadastrar;
            const ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
            vigia.join();
            ASSERT_TRUE(retido);
            EXPECT_EQ(r.fim, FimGeracao::Erro);
            proxy.cortar();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !programaAnexado(); }, 30000));
        mensagens.clear();
    }

    // A run of 450 products as the window runs it, with its record in the window's data folder, and the machine
    // losing its power right after note `nota`'s commit: the database has the note, the record has it under way
    // (its outcome line never reached the disk), the program is gone.
    void quedaDeEnergiaDepoisDoCommit(int nota)
    {
        LojaComProdutos(*s_db, 450);
        const std::string arquivo = ArquivoDoRegistro(pasta.dados(), IdentidadeDe(*s_db));
        std::string noDisco;
        {
            RegistroGeracao registro(pasta.dados(), IdentidadeDe(*s_db));
            ASSERT_TRUE(registro.assumir());
            DadosDeTeste base(s_db->paramsDoPrograma());
            Geracao g(base);
            g.setRegistro(&registro);
            Observador obs;
            obs.aoCadastrar = [&](int numero) {
                if (numero != nota)
                    return;
                noDisco = Conteudo(arquivo); // committed, its outcome not yet written
                g.parar();
            };
            ASSERT_EQ(g.executar(EntradasDeTeste(), obs).fim, FimGeracao::Parada);
        }
        ASSERT_FALSE(noDisco.empty());
        Escrever(arquivo, noDisco);
        ASSERT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), nota);
        mensagens.clear();
    }

    // The server still keeps an attachment of the program's user.
    static bool programaAnexado()
    {
        return contar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = '" + s_db->usuarioDoPrograma().nome + "'")
            > 0;
    }

    // "Continuar" from a window opened now, with the answers given and then "Sim" to the last question before it
    // writes anything; without `confirmar`, only the answers given. The texts shown on the way are kept.
    void continuarNumaJanelaNova(std::initializer_list<Answer> respostas = {}, bool confirmar = true)
    {
        auto j = abrir();
        for (Answer a : respostas)
            mensagens.queueAnswer(a);
        if (confirmar)
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNContinuar->click();
    }
};

// T1: the administrator runs db/trava.sql during a run that started without its tables; then the reply to note 2's
// commit is lost, the server having registered it. The run knows it carries no proof, and decides the note from its
// items: registered.
TEST_F(GeracaoGuardada, ScriptDuranteAGeracaoNaoFazUmaNotaCadastradaParecerApagada)
{
    const Cadastro nota2 = cadastroDaNota(2);
    respostaPerdida(nota2.commit, true, [](int numero) {
        if (numero == 1)
            comTabelas();
    });
    continuarNumaJanelaNova();
    EXPECT_FALSE(AlgumContem(mensagens.texts(), QStringLiteral("não foi cadastrada"))) << Juntos(mensagens.texts());
    EXPECT_CADA_PRODUTO_UMA_VEZ(450);
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 50}));
}

// T2a and T2b: the machine loses its power right after note 2's commit, before the record says so; before the
// restart the administrator empties the proofs (as the earlier README allowed at any time no run is under way), or
// runs db/trava.sql on a database whose run had none. Note 2 is registered and its products stay in it. Where the
// run's own row is gone too, nothing of the run is continued without the operator's word.
TEST_F(GeracaoGuardada, QuedaDeEnergiaDepoisDoCommitEAsTabelasMexidasAntesDeReiniciar)
{
    enum class Depois { ProvasApagadas, GeracoesEProvasApagadas, ScriptRodado };
    struct Caso
    {
        const char* nome;
        bool tabelasNaGeracao;
        Depois depois;
    };
    const Caso kCasos[] = {
        {"T2a: as provas apagadas antes de reiniciar", true, Depois::ProvasApagadas},
        {"T2b: a geração sem as tabelas, o script rodado antes de reiniciar", false, Depois::ScriptRodado},
        {"a geração e suas provas apagadas antes de reiniciar", true, Depois::GeracoesEProvasApagadas},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta.dados());
        semTabelas();
        if (c.tabelasNaGeracao)
            comTabelas();
        quedaDeEnergiaDepoisDoCommit(2);
        switch (c.depois) {
        case Depois::ProvasApagadas:
            s_db->runScript("DELETE FROM VELMORA_NOTAS;\nDELETE FROM VELMORA_PROVAS;\nCOMMIT;\n");
            break;
        case Depois::GeracoesEProvasApagadas:
            s_db->runScript("DELETE FROM VELMORA_NOTAS;\nDELETE FROM VELMORA_PROVAS;\nDELETE FROM VELMORA_GERACOES;\n"
                            "COMMIT;\n");
            break;
        case Depois::ScriptRodado:
            comTabelas();
            break;
        }
        if (c.depois == Depois::GeracoesEProvasApagadas) {
            // Said, and nothing continued on the default answer; continued once the operator says so.
            continuarNumaJanelaNova({}, false);
            EXPECT_TRUE(AlgumContem(mensagens.texts() + mensagens.questions(), QStringLiteral("VELMORA_GERACOES")))
                << Juntos(mensagens.texts() + mensagens.questions());
            EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 2);
            mensagens.clear();
            continuarNumaJanelaNova({Answer::Yes});
        } else {
            continuarNumaJanelaNova();
        }
        EXPECT_FALSE(AlgumContem(mensagens.texts(), QStringLiteral("não foi cadastrada"))) << Juntos(mensagens.texts());
        EXPECT_CADA_PRODUTO_UMA_VEZ(450);
        EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 50}));
    }
}

// T3: the program's user may insert proofs but not read them, and a registration's reply is lost. The database
// answered, with a refusal: the note is decided from what the run may read, and never reads as a database that
// does not answer.
TEST_F(GeracaoGuardada, DireitoQueFaltaNuncaPareceBancoQueNaoResponde)
{
    comTabelas();
    revogar("SELECT", "VELMORA_NOTAS");
    const Cadastro nota2 = cadastroDaNota(2);
    respostaPerdida(nota2.commit, true);
    continuarNumaJanelaNova();
    const QStringList tudo = mensagens.texts() + mensagens.questions();
    EXPECT_FALSE(AlgumContem(tudo, QStringLiteral("não respondeu"))) << Juntos(tudo);
    EXPECT_CADA_PRODUTO_UMA_VEZ(450);
}

// T4 and the other rights of the tables: a right missing is found when the run starts, before anything is written,
// and said as a right: which, on which table, for which user, and the line the administrator runs.
TEST_F(GeracaoGuardada, DireitoQueFaltaDitoNoInicioSemGravarNada)
{
    struct Caso
    {
        const char* direito;
        const char* tabela;
        std::vector<const char*> revogados; // tables the right is taken from
    };
    const Caso kCasos[] = {
        {"INSERT", "VELMORA_PROVAS", {"VELMORA_PROVAS", "VELMORA_NOTAS"}}, // T4: the proofs, of now and of before
        {"INSERT", "VELMORA_GERACOES", {"VELMORA_GERACOES"}},
        {"UPDATE", "VELMORA_GERACOES", {"VELMORA_GERACOES"}},
        {"SELECT", "VELMORA_GERACOES", {"VELMORA_GERACOES"}},
        {"UPDATE", "VELMORA_TRAVA", {"VELMORA_TRAVA"}},
        {"SELECT", "VELMORA_PROVAS", {"VELMORA_PROVAS"}},
    };
    const std::string usuario = s_db->usuarioDoPrograma().nome;
    for (const auto& c : kCasos) {
        SCOPED_TRACE(std::string(c.direito) + " " + c.tabela);
        std::filesystem::remove_all(pasta.dados());
        semTabelas();
        comTabelas();
        for (const char* tabela : c.revogados)
            revogar(c.direito, tabela);
        LojaComProdutos(*s_db, 450);
        auto j = abrir();
        PreencherVendaDeTeste(*j);
        // A capture of the row's own: an answer a row leaves unasked goes with it.
        MessageCapture daLinha;
        daLinha.queueAnswer(Answer::Yes); // "Gerar as notas agora?", where the run gets that far
        j->BTNLancar->click();
        EXPECT_EQ(Juntos(daLinha.texts()),
            "O usuário " + usuario + " do banco de dados não tem o direito " + c.direito + " na tabela " + c.tabela
                + ", que a geração de notas usa: nada foi gravado. Peça ao administrador do banco de dados que "
                  "execute:\n\nGRANT "
                + c.direito + " ON " + c.tabela + " TO USER " + usuario + ";");
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM VELMORA_GERACOES"), 0);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM VELMORA_PROVAS"), 0);
        EXPECT_FALSE(j->BTNContinuar->isEnabled());
    }
}

// T5: the item-number generator set back (a restore, a reset) between two runs, the earlier run's proofs still
// there; the reply to the later run's note 1 call is lost, and the server rolls the note back. Its items, back and
// locked by the program, say it is not registered whatever any row says, and its products go into a note once.
TEST_F(GeracaoGuardada, GeradorQueVoltaNaoFazDeUmaNotaDesfeitaUmaCadastrada)
{
    comTabelas();
    const Cadastro nota1 = cadastroDaNota(1);
    LojaComProdutos(*s_db, 450);
    const std::int64_t antes = contar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 0) FROM RDB$DATABASE");
    {
        DadosDeTeste base(s_db->paramsDoPrograma());
        Observador obs;
        ASSERT_EQ(Geracao(base).executar(EntradasDeTeste(), obs).fim, FimGeracao::Concluida);
    }
    s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO " + std::to_string(antes));
    respostaPerdida(nota1.chamada, true);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
    continuarNumaJanelaNova();
    EXPECT_CADA_PRODUTO_UMA_VEZ(450);
}

// T7: workstation B, with a data folder of its own, presses "Lançar Items na Nota" right after workstation A
// completed a run on the same database: B asks first, naming that run, and by default does nothing; its history
// lists A's run.
TEST_F(GeracaoGuardada, OutraEstacaoPerguntaAntesDeRepetirUmaGeracaoConcluida)
{
    comTabelas();
    LojaComProdutos(*s_db, 450);
    PastaDeConfiguracao pastaB;
    pastaB.escreverComoPrograma(*s_db);
    auto b = abrir(pastaB);
    {
        auto a = abrir();
        PreencherVendaDeTeste(*a);
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        a->BTNLancar->click();
        ASSERT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450)) << Desvios(NotasPorProduto(*s_db), 450);
    }
    PreencherVendaDeTeste(*b);
    mensagens.clear();
    b->BTNLancar->click();
    EXPECT_EQ(mensagens.questions().size(), 1) << Juntos(mensagens.texts());
    const QString pergunta = mensagens.questions().value(0);
    EXPECT_TRUE(pergunta.startsWith(QStringLiteral("Uma geração de notas foi concluída neste banco de dados em ")))
        << pergunta.toStdString();
    EXPECT_TRUE(pergunta.contains(QStringLiteral(": 450 produto(s) entraram em 3 nota(s)"))) << pergunta.toStdString();
    EXPECT_TRUE(mensagens.texts().isEmpty()) << Juntos(mensagens.texts());
    EXPECT_CADA_PRODUTO_UMA_VEZ(450);
    const auto historico = b->continuacao().historico();
    ASSERT_EQ(historico.size(), 1u);
    EXPECT_EQ(historico[0].notas, 3u);
    EXPECT_EQ(historico[0].produtos, 450u);
    EXPECT_EQ(historico[0].total, Currency::parse("1350"));
}

// Workstation B's window was open before workstation A's run stopped with a note registered, so B offered nothing;
// B then presses "Lançar Items na Nota": it asks first, naming that run, its workstation and its products already
// in notes, and by default does nothing. On the operator's "Sim" the new run gives the other up in the database.
TEST_F(GeracaoGuardada, OutraEstacaoPerguntaAntesDeLancarSobreUmaGeracaoEmAndamento)
{
    comTabelas();
    LojaComProdutos(*s_db, 450);
    PastaDeConfiguracao pastaB;
    pastaB.escreverComoPrograma(*s_db);
    auto b = abrir(pastaB);
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
    {
        auto a = abrir();
        PreencherVendaDeTeste(*a);
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        a->BTNLancar->click();
    }
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
    ASSERT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);

    PreencherVendaDeTeste(*b);
    mensagens.clear();
    b->BTNLancar->click();
    ASSERT_EQ(mensagens.questions().size(), 1) << Juntos(mensagens.texts());
    const QString pergunta = mensagens.questions().value(0);
    EXPECT_TRUE(
        pergunta.startsWith(QStringLiteral("Uma geração de notas neste banco de dados não terminou (iniciada em ")))
        << pergunta.toStdString();
    EXPECT_TRUE(pergunta.contains(QStringLiteral(" na estação ") + QSysInfo::machineHostName()
        + QStringLiteral("): 200 produto(s) já estão nas notas que ela cadastrou.")))
        << pergunta.toStdString();
    EXPECT_TRUE(mensagens.texts().isEmpty()) << Juntos(mensagens.texts());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VELMORA_GERACOES WHERE SITUACAO = 'ANDAMENTO'"), 1);

    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Lançar mesmo assim?"
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    b->BTNLancar->click();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 4);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VELMORA_GERACOES WHERE SITUACAO = 'DESCARTADA' AND NOTAS = 1"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VELMORA_GERACOES WHERE SITUACAO = 'CONCLUIDA' AND NOTAS = 3"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM VELMORA_GERACOES"), 2);
}

// W1: the session ends (SIGTERM) while "Continuar" asks about a note only the operator can tell about, and the
// network goes silent. The question is answered "do nothing", the continuation does not go on, and the program
// ends within the window's bound.
TEST_F(GeracaoGuardada, FimDaSessaoComUmaPerguntaAbertaNaoContinuaETerminaLogo)
{
    LojaComProdutos(*s_db, 450);
    // A run stopped after its first note; its second note's answer was lost and a clearing removed its items before
    // anyone could tell.
    {
        DadosDeTeste base(s_db->paramsDoPrograma());
        RegistroGeracao registro(pasta.dados(), IdentidadeDe(*s_db));
        ASSERT_TRUE(registro.assumir());
        Geracao g(base);
        g.setRegistro(&registro);
        Observador obs;
        obs.aoCadastrar = [&](int) { g.parar(); };
        ASSERT_EQ(g.executar(EntradasDeTeste(), obs).fim, FimGeracao::Parada);
        std::vector<std::string> produtos;
        std::vector<std::int64_t> itens;
        for (int i = 201; i <= 400; ++i) {
            produtos.push_back(std::to_string(i));
            itens.push_back(1000000 + i);
        }
        registro.notaEmAndamento(2, "0000000000000000001", 0, produtos, itens, Currency::parse("600"));
        registro.notaIncerta(2);
        registro.soOperador(2);
    }
    const std::string arquivo = ArquivoDoRegistro(pasta.dados(), IdentidadeDe(*s_db));
    const std::string antes = Conteudo(arquivo);

    ProxyDeTeste proxy;
    pasta.escreverComoPrograma(*s_db, proxy.endereco());
    auto j = abrir();
    ASSERT_TRUE(j->BTNContinuar->isEnabled());
    constexpr auto kLimite = 5s;
    j->setLimiteDeEspera(kLimite);
    int encerrou = 0;
    j->aoEncerrar = [&] { ++encerrou; };
    bool sinal = false;
    EncerrarAoSinal([&] {
        sinal = true;
        j->Encerrar();
    });
    bool perguntou = false;
    mensagens.onShow([&](const QString& texto) {
        if (perguntou || !texto.startsWith(QStringLiteral("A nota 2 da geração interrompida")))
            return;
        perguntou = true;
        proxy.segurar();
        ::kill(::getpid(), SIGTERM);
        // As the box's own loop would, while the operator has not answered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sinal; }, 5000));
    });
    // Whatever the program does, the network comes back in time for the test to end.
    QTimer volta;
    volta.setSingleShot(true);
    QObject::connect(&volta, &QTimer::timeout, [&] { proxy.soltar(); });
    volta.start(30000);
    mensagens.clear();
    QElapsedTimer relogio;
    relogio.start();
    j->BTNContinuar->click();
    const bool terminou = QTest::qWaitFor([&] { return encerrou > 0; }, 45000);
    const qint64 levou = relogio.elapsed();
    mensagens.onShow(nullptr);
    volta.stop();
    const std::size_t enviados = proxy.bytesRetidos(); // what the program sent the server after the signal
    proxy.soltar();
    EncerrarAoSinal({});
    ASSERT_TRUE(perguntou);
    ASSERT_TRUE(terminou);
    EXPECT_EQ(encerrou, 1);
    EXPECT_LT(levou, std::chrono::milliseconds(kLimite + 5s).count());
    EXPECT_EQ(enviados, 0u);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
    j.reset();
    EXPECT_EQ(Conteudo(arquivo), antes);
}

// W2: the record's lock file left by a program of another machine that died (a data folder on a share, a roaming
// profile). The window names that machine and the file, and takes the run over once the operator confirms that
// Velmora is not open there; by default it takes nothing over. Where the tables exist, the database's lock decides.
TEST_F(GeracaoGuardada, TravaDeOutraMaquinaAssumidaQuandoOOperadorConfirma)
{
    struct Caso
    {
        const char* nome;
        bool comTabelas;
        bool pergunta; // asked about the other machine
        std::optional<Answer> resposta; // queued for it; none: the default
        bool assume;
    };
    const Caso kCasos[] = {
        {"sem as tabelas, o operador confirma", false, true, Answer::Yes, true},
        {"sem as tabelas, a resposta padrão", false, true, std::nullopt, false},
        {"com as tabelas, a trava do banco decide", true, false, std::nullopt, true},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta.dados());
        semTabelas();
        if (c.comTabelas)
            comTabelas();
        LojaComProdutos(*s_db, 450);
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
        {
            auto j = abrir();
            PreencherVendaDeTeste(*j);
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
            j->BTNLancar->click();
        }
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
        ASSERT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
        // The lock file as the other machine's program wrote it.
        const std::string trava = ArquivoDoRegistro(pasta.dados(), IdentidadeDe(*s_db)) + ".trava";
        {
            QLockFile q(QString::fromStdString(trava));
            ASSERT_TRUE(q.tryLock(0));
            std::istringstream linhas(Conteudo(trava));
            q.unlock();
            std::string texto;
            int n = 0;
            // Its process number, its name, and what the system says of the machine and of its start.
            const char* outra[] = {"4242", nullptr, "CAIXA-DOS-FUNDOS", "0123456789abcdef0123456789abcdef",
                "01234567-89ab-cdef-0123-456789abcdef"};
            for (std::string linha; std::getline(linhas, linha); ++n)
                texto += (n < 5 && outra[n] ? std::string(outra[n]) : linha) + "\n";
            Escrever(trava, texto);
        }
        mensagens.clear();
        if (c.resposta)
            mensagens.queueAnswer(*c.resposta);
        auto j = abrir();
        const QStringList tudo = mensagens.texts() + mensagens.questions();
        EXPECT_FALSE(AlgumContem(tudo, QStringLiteral("Outra janela do Velmora neste computador"))) << Juntos(tudo);
        if (c.pergunta) {
            EXPECT_EQ(mensagens.questions().size(), 1) << Juntos(tudo);
            EXPECT_TRUE(AlgumContem(mensagens.questions(), QStringLiteral("CAIXA-DOS-FUNDOS"))) << Juntos(tudo);
            EXPECT_TRUE(AlgumContem(mensagens.questions(), QString::fromStdString(trava))) << Juntos(tudo);
        } else {
            EXPECT_TRUE(mensagens.questions().isEmpty()) << Juntos(tudo);
        }
        if (!c.assume) {
            EXPECT_FALSE(j->BTNContinuar->isEnabled());
            j->BTNContinuar->click();
            EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
            continue;
        }
        EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));
        mensagens.clear();
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNContinuar->click();
        EXPECT_CADA_PRODUTO_UMA_VEZ(450);
        EXPECT_EQ(j->registro(), nullptr);
    }
}

// A run under way in the database that workstation A left (its window closed after a note the database refused) is
// offered at workstation B, which has no record of it: with its workstation and its inputs back in B's window. B
// continues it or gives it up in the database, and A, opened again, continues nothing of it. While a running copy
// holds the lock's row, B offers nothing; with the run's proofs gone, B cannot tell which products are in its notes
// and says so, and A, whose record knows, continues it.
TEST_F(GeracaoGuardada, OutraEstacaoContinuaOuDescartaAGeracaoQueOBancoGuarda)
{
    enum class EmB { Continua, Descarta, LinhaDaTravaPresa, ProvasApagadas };
    struct Caso
    {
        const char* nome;
        EmB emB;
    };
    const Caso kCasos[] = {
        {"B continua", EmB::Continua},
        {"B descarta", EmB::Descarta},
        {"outra cópia segura a linha da trava", EmB::LinhaDaTravaPresa},
        {"as provas apagadas", EmB::ProvasApagadas},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta.dados());
        semTabelas();
        comTabelas();
        LojaComProdutos(*s_db, 450);
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
        {
            auto a = abrir();
            PreencherVendaDeTeste(*a);
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
            a->BTNLancar->click();
        }
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
        ASSERT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
        ASSERT_EQ(contar("SELECT COUNT(*) FROM VELMORA_GERACOES WHERE SITUACAO = 'ANDAMENTO' AND NOTAS = 1"), 1);

        // Another copy in the middle of a run holds the lock's row, on an attachment of its own.
        std::optional<DadosDeTeste> outraCopia;
        std::optional<db::Transaction> daOutra;
        std::optional<db::Query> linha;
        if (c.emB == EmB::LinhaDaTravaPresa) {
            outraCopia.emplace(s_db->paramsDoPrograma());
            daOutra.emplace(outraCopia->Connquintavo);
            daOutra->setAutoCommit(false);
            daOutra->start();
            linha.emplace(outraCopia->Connquintavo);
            linha->setTransaction(&*daOutra);
            linha->setSql("SELECT * FROM VELMORA_TRAVA WITH LOCK");
            linha->open();
        }

        if (c.emB == EmB::ProvasApagadas)
            s_db->execute("DELETE FROM VELMORA_PROVAS");

        PastaDeConfiguracao pastaB;
        pastaB.escreverComoPrograma(*s_db);
        mensagens.clear();
        {
            auto b = abrir(pastaB);
            if (c.emB == EmB::LinhaDaTravaPresa) {
                EXPECT_TRUE(mensagens.texts().isEmpty()) << Juntos(mensagens.texts());
                EXPECT_FALSE(b->BTNContinuar->isEnabled());
                EXPECT_EQ(b->registro(), nullptr);
                linha->close();
                daOutra->rollback();
                continue;
            }
            if (c.emB == EmB::ProvasApagadas) {
                EXPECT_EQ(mensagens.texts().size(), 1) << Juntos(mensagens.texts());
                EXPECT_TRUE(AlgumContem(mensagens.texts(),
                    QStringLiteral(" não terminou, mas provas de notas dela foram apagadas da tabela VELMORA_PROVAS: "
                                   "não se sabe quais produtos dela já estão em notas.")))
                    << Juntos(mensagens.texts());
                EXPECT_FALSE(b->BTNContinuar->isEnabled());
                EXPECT_EQ(b->registro(), nullptr);
            } else {
                ASSERT_EQ(mensagens.texts().size(), 1) << Juntos(mensagens.texts() + mensagens.questions());
                const QString oferta = mensagens.texts().value(0);
                EXPECT_TRUE(oferta.startsWith(
                    QStringLiteral("Uma geração de notas neste banco de dados não terminou (iniciada em ")))
                    << oferta.toStdString();
                EXPECT_TRUE(oferta.contains(QStringLiteral(" na estação ") + QSysInfo::machineHostName()
                    + QStringLiteral("): 1 nota(s) cadastrada(s); 250 produto(s) ficaram sem nota.")))
                    << oferta.toStdString();
                EXPECT_EQ(b->EdtDestinatario->text(), QStringLiteral("Farmácia Destino Ltda"));
                EXPECT_EQ(b->EdtCidade->text(), QStringLiteral("São Paulo"));
                EXPECT_EQ(b->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));
                mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?" or "Descartar a geração interrompida?"
                if (c.emB == EmB::Continua) {
                    b->BTNContinuar->click();
                    EXPECT_CADA_PRODUTO_UMA_VEZ(450);
                    EXPECT_EQ(s_db->scalar("SELECT SITUACAO FROM VELMORA_GERACOES").asString(), "CONCLUIDA");
                    EXPECT_EQ(contar("SELECT NOTAS FROM VELMORA_GERACOES"), 3);
                } else {
                    b->BTNDescartar->click();
                    EXPECT_EQ(s_db->scalar("SELECT SITUACAO FROM VELMORA_GERACOES").asString(), "DESCARTADA");
                    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
                }
                EXPECT_EQ(b->registro(), nullptr);
            }
        }

        // A's own record: it gives way to the row; with the proofs gone it still knows its notes, and continues.
        const std::int64_t notas = contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS");
        mensagens.clear();
        auto a = abrir();
        EXPECT_EQ(mensagens.texts().size(), 1) << Juntos(mensagens.texts() + mensagens.questions());
        if (c.emB == EmB::ProvasApagadas) {
            EXPECT_EQ(a->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
            a->BTNContinuar->click();
            EXPECT_CADA_PRODUTO_UMA_VEZ(450);
            EXPECT_EQ(s_db->scalar("SELECT SITUACAO FROM VELMORA_GERACOES").asString(), "CONCLUIDA");
            EXPECT_EQ(a->registro(), nullptr);
            continue;
        }
        EXPECT_TRUE(AlgumContem(mensagens.texts(),
            c.emB == EmB::Continua ? QStringLiteral("foi concluída no banco de dados, por esta ou por outra estação: "
                                                    "nada dela é continuado aqui.")
                                   : QStringLiteral("foi descartada no banco de dados, por esta ou por outra estação: "
                                                    "nada dela é continuado aqui.")))
            << Juntos(mensagens.texts());
        EXPECT_FALSE(a->BTNContinuar->isEnabled());
        EXPECT_EQ(a->registro(), nullptr);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), notas);
    }
}

} // namespace
