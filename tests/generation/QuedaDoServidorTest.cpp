// The server itself killed during a registration (SIGKILL of its process, as a power cut of the server's machine
// kills it) and started again, with forced writes on: nothing goes on while it is down, and once it is back the
// note is decided from the database and the run continued, every product in exactly one note. On a server of the
// test's own, with the tables of db/trava.sql and without them.
#include "generation/Continuacao.h"
#include "tests/generation/BaseDeTeste.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/ProxyDeTeste.h"
#include "tests/support/ServidorComRelogio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ProxyDeTeste;
using testsupport::ServidorComRelogio;
using testsupport::TestDatabase;

namespace {

// The operator: every message kept, and every question answered as Enter would.
struct Operador : Interlocutor
{
    std::vector<std::string> textos;
    std::vector<std::string> perguntas;
    void mostrar(const std::string& texto) override { textos.push_back(texto); }
    Answer perguntar(const std::string& texto, Answer padrao, bool) override
    {
        perguntas.push_back(texto);
        return padrao;
    }
};

class QuedaDoServidor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        try {
            s_servidor = std::make_unique<ServidorComRelogio>();
            s_db = std::make_unique<TestDatabase>(s_servidor->servidor(), std::vector<std::string> {});
            s_db->runScript(kLojaDeTeste);
        } catch (const std::exception& e) {
            s_falha = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        s_db.reset();
        s_servidor.reset();
    }
    void SetUp() override
    {
        // Never skipped: without its own server the test cannot say anything, and says why.
        if (!s_falha.empty())
            FAIL() << "no Firebird server of the test's own: " << s_falha;
        static int contador = 0;
        m_pasta = std::filesystem::temp_directory_path()
            / ("velmora-queda-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    }
    void TearDown() override { std::filesystem::remove_all(m_pasta); }

    // "Lançar Items na Nota" as the window does it on its one connection: the start-up's look at the record and the
    // runs, the question, the run with its record, its outcome told.
    static ResultadoGeracao Lancar(DadosDeTeste& dados, Continuacao& continuacao, Observador& obs)
    {
        continuacao.retomar();
        EXPECT_TRUE(continuacao.podeLancar());
        Geracao geracao(dados);
        geracao.setRegistro(continuacao.registroDaGeracao());
        geracao.setEsperaPelaConexaoPerdida(2s);
        const ResultadoGeracao r = geracao.executar(EntradasDeTeste(), obs);
        continuacao.concluir(EntradasDeTeste(), r);
        return r;
    }

    // Which request of that connection, through a proxy, is note 2's commit, as the tables are now; the store left
    // as it was found.
    int commitDaNota2()
    {
        LojaComProdutos(*s_db, 450);
        ProxyDeTeste proxy(s_servidor->endereco());
        DadosDeTeste dados(s_db->paramsDoPrograma(proxy.endereco()));
        Operador operador;
        Continuacao continuacao((m_pasta / "calibragem").string(), dados.Connquintavo, operador, 2s);
        int commit = 0;
        Observador obs;
        obs.aoCadastrar = [&](int numero) {
            if (numero == 2)
                commit = proxy.requisicoes();
        };
        EXPECT_EQ(Lancar(dados, continuacao, obs).fim, FimGeracao::Concluida);
        EXPECT_GT(commit, 0);
        if (s_db->scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_GERACOES'")
                .asInteger()) {
            s_db->execute("DELETE FROM VELMORA_GERACOES");
            s_db->execute("DELETE FROM VELMORA_PROVAS");
        }
        return commit;
    }

    static inline std::unique_ptr<ServidorComRelogio> s_servidor;
    static inline std::unique_ptr<TestDatabase> s_db;
    static inline std::string s_falha;
    std::filesystem::path m_pasta;
};

TEST_F(QuedaDoServidor, DecididaPeloBancoQuandoOServidorVolta)
{
    ASSERT_EQ(s_db->scalar("SELECT MON$FORCED_WRITES FROM MON$DATABASE").asInteger(), 1);
    struct Caso
    {
        const char* nome;
        bool comTabelas;
        bool commitChegou; // the server had the commit, and answered; otherwise it never saw it
        std::size_t notasAntesDeReiniciar; // as the disk has them once the server is back
    };
    const Caso kCasos[] = {
        {"sem as tabelas, o servidor cai antes do commit da nota 2", false, false, 1},
        {"sem as tabelas, o servidor cai depois do commit da nota 2", false, true, 2},
        {"com as tabelas, o servidor cai antes do commit da nota 2", true, false, 1},
        {"com as tabelas, o servidor cai depois do commit da nota 2", true, true, 2},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(m_pasta);
        s_db->runScript(SemAsTabelasDaTrava());
        if (c.comTabelas)
            s_db->runScript(ScriptDaTrava(s_db.get()));
        const int commit = commitDaNota2();
        LojaComProdutos(*s_db, 450);

        ProxyDeTeste proxy(s_servidor->endereco());
        proxy.segurarNaRequisicao(commit, c.commitChegou);
        DadosDeTeste dados(s_db->paramsDoPrograma(proxy.endereco()));
        Operador operador;
        Continuacao continuacao((m_pasta / "estacao").string(), dados.Connquintavo, operador, 2s);
        bool retido = false;
        std::thread vigia([&] {
            retido = proxy.esperarRetencao(120s);
            s_servidor->derrubar(); // the power of the server's machine goes
            proxy.cortar();
        });
        Observador obs;
        const ResultadoGeracao r = Lancar(dados, continuacao, obs);
        vigia.join();
        ASSERT_TRUE(retido);
        EXPECT_EQ(r.fim, FimGeracao::Erro);
        EXPECT_EQ(r.notas.size(), 1u);
        const EntradasGeracao entradas = EntradasDeTeste();

        // While the server is down nothing is continued.
        EntradasGeracao agora = entradas;
        operador.textos.clear();
        operador.perguntas.clear();
        EXPECT_FALSE(continuacao.continuar(agora, [] { return std::string("LP"); }));
        EXPECT_EQ(operador.textos.size() + operador.perguntas.size(), 1u);

        s_servidor->religar();
        ASSERT_EQ(static_cast<std::size_t>(s_db->scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS").asInteger()),
            c.notasAntesDeReiniciar);
        std::optional<EntradasGeracao> resto;
        // Asked again until the connection has found the server back, as the operator presses the button again.
        for (int vez = 0; vez < 5 && !resto; ++vez)
            resto = continuacao.continuar(agora, [] { return std::string("LP"); });
        ASSERT_TRUE(resto) << (operador.textos.empty() ? "" : operador.textos.back());
        EXPECT_EQ(resto->produtos->size(), c.commitChegou ? 50u : 250u);
        Geracao continuar(dados);
        continuar.setRegistro(continuacao.registroDaGeracao());
        Observador obs2;
        const ResultadoGeracao depois = continuar.executar(*resto, obs2);
        EXPECT_EQ(depois.fim, FimGeracao::Concluida) << depois.erro;
        continuacao.concluir(*resto, depois);
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
        EXPECT_EQ(continuacao.registro(), nullptr);
        if (c.comTabelas) {
            EXPECT_EQ(s_db->scalar("SELECT SITUACAO FROM VELMORA_GERACOES").asString(), "CONCLUIDA");
            EXPECT_EQ(s_db->scalar("SELECT NOTAS FROM VELMORA_GERACOES").asInteger(), 3);
        }
    }
}

} // namespace
