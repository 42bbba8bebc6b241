// One run per database also when the server's clock is set back while a run is under way: the two copies of the
// program, logged in as the same user, on a server of the test's own whose clock the test steps.
#include "generation/Geracao.h"

#include "tests/generation/BaseDeTeste.h"
#include "tests/support/ServidorComRelogio.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

using testsupport::ServidorComRelogio;
using testsupport::TestDatabase;

namespace {

constexpr std::chrono::seconds kUmaHora {3600};

class RelogioDoServidor : public ::testing::Test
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
        s_db.reset(); // dropped through its server, before that server stops
        s_servidor.reset();
    }

    void SetUp() override
    {
        // Never skipped: without its own server the test cannot say anything, and says why.
        if (!s_falha.empty())
            FAIL() << "no Firebird server with a clock of its own: " << s_falha;
        s_servidor->ajustarRelogio(std::chrono::seconds(0));
    }

    void TearDown() override
    {
        if (s_servidor)
            s_servidor->ajustarRelogio(std::chrono::seconds(0));
    }

    // The server's CURRENT_TIMESTAMP in seconds from a fixed instant of its calendar.
    static std::int64_t relogio()
    {
        return s_db
            ->scalar("SELECT DATEDIFF(SECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO CURRENT_TIMESTAMP) "
                     "FROM RDB$DATABASE")
            .asInteger();
    }

    // Steps the server's clock back an hour, and tells how far it went (negative: back).
    static std::int64_t voltarUmaHora()
    {
        const std::int64_t antes = relogio();
        s_servidor->ajustarRelogio(-kUmaHora);
        return relogio() - antes;
    }

    static std::unique_ptr<ServidorComRelogio> s_servidor;
    static std::unique_ptr<TestDatabase> s_db;
    static std::string s_falha;
};

std::unique_ptr<ServidorComRelogio> RelogioDoServidor::s_servidor;
std::unique_ptr<TestDatabase> RelogioDoServidor::s_db;
std::string RelogioDoServidor::s_falha;

// The step the other tests rest on: CURRENT_TIMESTAMP of this server really goes back an hour, at once, also on an
// attachment already open, and comes forward again.
TEST_F(RelogioDoServidor, CurrentTimestampVoltaUmaHoraEVolta)
{
    DadosDeTeste aberta(s_db->params());
    auto agoraNaAberta = [&] {
        db::Query q(aberta.Connquintavo);
        q.setSql("SELECT DATEDIFF(SECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO CURRENT_TIMESTAMP) "
                 "FROM RDB$DATABASE");
        q.open();
        return q.field(0).asInteger();
    };
    const std::int64_t antes = agoraNaAberta();
    s_servidor->ajustarRelogio(-kUmaHora);
    const std::int64_t atrasado = agoraNaAberta();
    // Back by the hour, less whatever passed between the two readings.
    EXPECT_LE(atrasado - antes, -3000);
    EXPECT_GE(atrasado - antes, -3602);
    EXPECT_LE(relogio() - antes, -3000); // a new attachment too

    s_servidor->ajustarRelogio(std::chrono::seconds(0));
    const std::int64_t depois = agoraNaAberta();
    EXPECT_GE(depois - atrasado, 3598);
    EXPECT_GE(depois, antes);
}

// Copy A is under way when the server's clock goes back an hour; copy B, logged in as the same user, tries then.
// B changes nothing and says another run holds the database; A puts every product in exactly one note. Once A has
// ended, B runs on the clock as it is now.
TEST_F(RelogioDoServidor, DuasCopiasComORelogioAtrasadoDuranteAGeracao)
{
    LojaComProdutos(*s_db, 450);
    DadosDeTeste a(s_db->paramsDoPrograma());
    DadosDeTeste b(s_db->paramsDoPrograma());
    ResultadoGeracao rb;
    Observador oa;
    Observador ob;
    std::int64_t passo = 0;
    oa.aoLancar = [&](std::size_t feitos) {
        if (feitos == 10) {
            passo = voltarUmaHora();
            rb = Geracao(b).executar(EntradasDeTeste(), ob);
        }
    };
    const ResultadoGeracao ra = Geracao(a).executar(EntradasDeTeste(), oa);

    EXPECT_LE(passo, -3000) << "the server's clock did not go back";
    EXPECT_EQ(ob.marcadas, 1) << "B never got as far as marking its attachment";
    EXPECT_EQ(rb.fim, FimGeracao::OutraEmCurso) << rb.erro;
    EXPECT_EQ(ob.total, 0u);
    EXPECT_TRUE(rb.notas.empty());
    EXPECT_EQ(ra.fim, FimGeracao::Concluida) << ra.erro;
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 50}));

    // A's mark went with its end: B is not kept out for good by a clock still an hour behind.
    LojaComProdutos(*s_db, 3);
    const ResultadoGeracao depois = Geracao(b).executar(EntradasDeTeste(), ob);
    EXPECT_EQ(depois.fim, FimGeracao::Concluida) << depois.erro;
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(3));
}

// The other order of the two looks: A has marked its attachment but not yet looked for other marks when the clock
// goes back and B marks, looks and decides first. A's mark is still the earlier one: B is refused, A runs.
TEST_F(RelogioDoServidor, RelogioAtrasadoEntreAMarcaDeUmaCopiaESuaConferencia)
{
    LojaComProdutos(*s_db, 450);
    DadosDeTeste a(s_db->paramsDoPrograma());
    DadosDeTeste b(s_db->paramsDoPrograma());
    ResultadoGeracao rb;
    Observador oa;
    Observador ob;
    std::int64_t passo = 0;
    oa.aoMarcar = [&] {
        passo = voltarUmaHora();
        rb = Geracao(b).executar(EntradasDeTeste(), ob);
    };
    const ResultadoGeracao ra = Geracao(a).executar(EntradasDeTeste(), oa);

    EXPECT_LE(passo, -3000) << "the server's clock did not go back";
    EXPECT_EQ(oa.marcadas, 1);
    EXPECT_EQ(ob.marcadas, 1) << "B never got as far as marking its attachment";
    EXPECT_EQ(rb.fim, FimGeracao::OutraEmCurso) << rb.erro;
    EXPECT_EQ(ob.total, 0u);
    EXPECT_EQ(ra.fim, FimGeracao::Concluida) << ra.erro;
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 50}));
}

} // namespace
