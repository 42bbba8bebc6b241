#include "items/Gerador.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using testsupport::TestDatabase;

namespace {

// The store's data as the program wires it: the draws run in its read-only default read transaction.
using Conexao = DadosDeTeste;

class GeradorNoBanco : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 0"); }

    static std::int64_t valorAtual()
    {
        // A step of 0 reads the generator without advancing it. Generators work outside
        // transaction control, so draws made on other connections are seen at once.
        return s_db->scalar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 0) FROM RDB$DATABASE").asInteger();
    }

    static TestDatabase* s_db;
};

TestDatabase* GeradorNoBanco::s_db = nullptr;

TEST_F(GeradorNoBanco, CadaValorEhSorteadoNoBancoECresceNaOrdemEntregue)
{
    s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 41");
    Conexao c(s_db->params());
    std::vector<std::int32_t> valores;
    for (int i = 0; i < 5; ++i) {
        valores.push_back(c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID"));
        // Every value handed out has already been taken from the generator, and no further than what is held.
        const auto reservados = static_cast<std::int64_t>(c.gerador.reservados("GEN_AUXCADASTRANOTA_ID"));
        EXPECT_EQ(valorAtual(), valores.back() + reservados);
    }
    EXPECT_EQ(valores, (std::vector<std::int32_t> {42, 43, 44, 45, 46}));
    // The same generator under a lower-case name continues the same sequence.
    EXPECT_EQ(c.gerador.AutoIncremento("gen_auxcadastranota_id"), 47);
}

TEST_F(GeradorNoBanco, PoucosItensDesperdicamPoucoEMuitosCustamPoucasIdas)
{
    Conexao c(s_db->params());
    for (int i = 0; i < 3; ++i)
        c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID");
    // Three numbers in at most two draws means that some batch brings more than one, yet none is
    // left over at this point.
    EXPECT_EQ(valorAtual(), 3) << "three items must not take more than three numbers";
    EXPECT_LE(c.gerador.lotesSorteados(), 2u);

    // Counting on from 3 brings the total to 2000 numbers; the limit below is then 10 + 9 = 19
    // draws, the 9 leaving room for smaller batches at the start.
    for (int i = 3; i < 2000; ++i)
        c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID");
    // About one round trip per 200 items once the batches are full, and never a whole batch of spare numbers.
    EXPECT_LE(c.gerador.lotesSorteados(), 2000u / 200u + 9u);
    EXPECT_LT(valorAtual() - 2000, 200);
    // With a single consumer starting from 0, the last number handed out is 2000, so whatever the
    // generator has beyond it must still be held and none lost.
    EXPECT_EQ(valorAtual() - 2000, static_cast<std::int64_t>(c.gerador.reservados("GEN_AUXCADASTRANOTA_ID")));
}

// A run draws the numbers of a note it knows the size of in one round trip, and hands on numbers drawn elsewhere
// (by the statement that registers the note before): each is handed out once, those held first, in order.
TEST_F(GeradorNoBanco, LoteDoTamanhoPedidoENumerosDeFora)
{
    s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 100");
    Conexao c(s_db->params());
    c.gerador.sortear("GEN_AUXCADASTRANOTA_ID", 3);
    EXPECT_EQ(c.gerador.lotesSorteados(), 1u);
    EXPECT_EQ(valorAtual(), 103);
    c.gerador.reservar("GEN_AUXCADASTRANOTA_ID", {500, 501});
    std::vector<std::int32_t> valores;
    for (int i = 0; i < 5; ++i)
        valores.push_back(c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID"));
    EXPECT_EQ(valores, (std::vector<std::int32_t> {101, 102, 103, 500, 501}));
    EXPECT_EQ(c.gerador.lotesSorteados(), 1u) << "nothing drawn while numbers were held";
    EXPECT_EQ(c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID"), 104);
}

TEST_F(GeradorNoBanco, DuasConexoesNuncaRecebemOMesmoNumero)
{
    Conexao a(s_db->params());
    Conexao b(s_db->params());
    std::set<std::int32_t> vistos;
    std::int32_t ultimoA = 0, ultimoB = 0;
    for (int i = 0; i < 300; ++i) {
        std::int32_t va = a.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID");
        std::int32_t vb = b.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID");
        // The extra draw, on 43 of the 300 turns, puts the two connections out of step, so their
        // batches do not keep alternating in one fixed pattern.
        if (i % 7 == 0)
            b.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID");
        EXPECT_TRUE(vistos.insert(va).second) << va;
        EXPECT_TRUE(vistos.insert(vb).second) << vb;
        // Order is checked within each connection only: each may hold numbers of its own, so va
        // and vb have no fixed order between them.
        EXPECT_GT(va, ultimoA);
        EXPECT_GT(vb, ultimoB);
        ultimoA = va;
        ultimoB = vb;
    }
}

TEST_F(GeradorNoBanco, NumeroAlemDos32BitsEhRecusado)
{
    s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 2147483646");
    Conexao c(s_db->params());
    EXPECT_EQ(c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID"), 2147483647);
    for (std::int64_t esperado : {2147483648LL, 2147483649LL, 2147483650LL}) {
        try {
            c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID");
            FAIL() << "valor além dos 32 bits entregue";
        } catch (const OverflowError& e) {
            std::string texto = e.what();
            EXPECT_NE(texto.find(std::to_string(esperado)), std::string::npos) << texto;
            EXPECT_NE(texto.find("GEN_AUXCADASTRANOTA_ID"), std::string::npos) << texto;
            EXPECT_NE(texto.find("2147483647"), std::string::npos) << texto;
        }
    }
}

TEST_F(GeradorNoBanco, NomeQueNaoEhIdentificadorSimplesNaoChegaAoBanco)
{
    Conexao c(s_db->params());
    // A generator's name is an identifier in SQL and cannot be bound as a parameter, so its form
    // matters. The list has an empty name, SQL text, quotes, a leading digit, separators, letters
    // outside ASCII and, last, a name of 34 characters.
    for (std::string_view nome : {"", "GEN_AUXCADASTRANOTA_ID, 1) FROM RDB$DATABASE; --", "GEN_AUXCADASTRANOTA_ID;",
             "\"GEN_AUXCADASTRANOTA_ID\"", "1GEN", "GEN AUX", "GEN-AUX", "GEN:AUX", "GEN_ÇÃO",
             "GEN_AUXCADASTRANOTA_ID_MAIS_QUE_31"}) {
        SCOPED_TRACE(std::string(nome));
        EXPECT_THROW(c.gerador.AutoIncremento(nome), UsageError);
    }
    // No draw counted and the sequence still at 0 show that the names were refused before any
    // number was taken.
    EXPECT_EQ(c.gerador.lotesSorteados(), 0u);
    EXPECT_EQ(valorAtual(), 0);
}

TEST_F(GeradorNoBanco, GeradorInexistenteTrazOErroDoBanco)
{
    Conexao c(s_db->params());
    try {
        c.gerador.AutoIncremento("GEN_NAO_EXISTE");
        FAIL() << "gerador inexistente aceito";
    } catch (const db::DbError& e) {
        // The name must appear in the message, so that whoever reads the error can tell which
        // generator is absent.
        EXPECT_NE(std::string(e.what()).find("GEN_NAO_EXISTE"), std::string::npos) << e.what();
    }
    // The failure leaves the object usable for the generators that exist.
    EXPECT_EQ(c.gerador.AutoIncremento("GEN_AUXCADASTRANOTA_ID"), 1);
}

} // namespace
