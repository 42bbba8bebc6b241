/*
 * Posts items into AUXCADASTRANOTA through the dataset of a DadosDeTeste and reads the stored rows
 * back with SQL, to check what is numbered, filled in, rounded or zeroed on the way to the table.
 * Each test builds its own DadosDeTeste on the one database the suite shares, and SetUp first
 * empties the table and resets the generator. A row usually goes in through gravar, whose returned
 * ITEM is the key linha uses to fetch the columns to compare. Tables of cases drive the tests for
 * completed fields and for tax columns filtered by CST.
 */
#include "items/Normalizacao.h"

#include "platform/Errors.h"
#include "platform/db/DbError.h"
#include "tests/items/ImprimirValores.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using testsupport::TestDatabase;

namespace {

// The 19 guarded columns and the 11 that only lose their NULL.
constexpr std::string_view kGuardadas[]
    = {"BC", "BASECALCULO", "ALIQUOTA", "ICMS", "BC_ICMS_ST", "ALIQ_ICMS_ST", "VALOR_ICMS_ST", "BC_ICMS_ST_RET",
        "ALIQ_ICMS_ST_RET", "VALOR_ICMS_ST_RET", "VALORICMSSUBSTITUTO", "ALIQ_FCP", "VALOR_FCP", "ALIQ_FCP_ST",
        "VALOR_FCP_ST", "ALIQ_FCP_ST_RET", "VALOR_FCP_ST_RET", "PERCALIQSIMPLES", "VALALIQSIMPLES"};
constexpr std::string_view kRepassadas[] = {"DIFAL_BC_UF_DEST", "DIFAL_BC_FCP_UF_DEST", "DIFAL_ALIQ_FCP_UF_DEST",
    "DIFAL_ALIQ_ICMS_UF_DEST", "DIFAL_ALIQ_ICMS_INTER", "DIFAL_ALIQ_ICMS_INTER_PART", "DIFAL_VALOR_FCP_UF_DEST",
    "DIFAL_VALOR_ICMS_UF_DEST", "DIFAL_VALOR_ICMS_UF_REMET", "DEVOLUCAO_IPI", "DESONERACAOICMS"};

// A distinct amount per column, so that a value landing in another column shows.
Currency valorDe(std::size_t i)
{
    // Starts at 3.50 rather than zero, so a kept amount can't be mistaken for a cleared one: index
    // 0 gives 3.50 and index 18 gives 21.50.
    return Currency::parse("3.50") + Currency::fromInteger(static_cast<std::int64_t>(i));
}

class Normalizacao : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Runs before each test. With the generator back at 0 the next number drawn is 1, which the
    // tests that expect ITEM 1 or an unmoved generator rely on.
    void SetUp() override
    {
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 0");
    }

    static std::int64_t valorDoGerador()
    {
        // A step of 0 reads the generator's current value without advancing it, so checking it
        // doesn't use up a number.
        return s_db->scalar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 0) FROM RDB$DATABASE").asInteger();
    }

    // The stored row of an item, column by column.
    static std::map<std::string, db::Value> linha(std::int64_t item, std::vector<std::string_view> colunas)
    {
        // Builds the select list from the names given, so rows[0][i] belongs to colunas[i]. The
        // filter on CAIXA uses the same 888888 that gravar writes; change both together.
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < colunas.size(); ++i)
            sql += (i ? ", " : "") + std::string(colunas[i]);
        sql += " FROM AUXCADASTRANOTA WHERE CAIXA = 888888 AND ITEM = " + std::to_string(item);
        auto rows = s_db->rows(sql);
        // A missing row is reported here but doesn't stop the test: the loop below is skipped, the
        // map comes back empty, and the caller's at() then throws.
        EXPECT_EQ(rows.size(), 1u) << "item " << item;
        std::map<std::string, db::Value> m;
        for (std::size_t i = 0; i < colunas.size() && !rows.empty(); ++i)
            m.emplace(colunas[i], rows[0][i]);
        return m;
    }

    // Appends a pending item of the program's cash register with the CST given, posts it and returns its ITEM.
    template <typename Preencher>
    static std::int64_t gravar(DadosDeTeste& j, std::string_view cst, Preencher preencher)
    {
        // The caller's preencher runs after CAIXA and CST are set and before the post, so it can
        // add fields or override these two. ITEM is read only after the post, because that is when
        // a row without a number receives one.
        j.TBAuxCadNota.append();
        j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
        j.TBAuxCadNota.fieldByName("CST").setString(std::string(cst));
        preencher(j.TBAuxCadNota);
        j.TBAuxCadNota.post();
        return j.TBAuxCadNota.fieldByName("ITEM").asInteger();
    }

    // Owned by the suite: created once before its first test and deleted after its last, so rows
    // would carry over between tests without SetUp.
    static TestDatabase* s_db;
};

TestDatabase* Normalizacao::s_db = nullptr;

TEST_F(Normalizacao, ItemNovoRecebeOProximoValorDoGeradorEmOrdemCrescente)
{
    s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 41");
    DadosDeTeste j(s_db->params());
    std::int64_t primeiro = gravar(j, "00", [](db::Query&) {});
    std::int64_t segundo = gravar(j, "00", [](db::Query&) {});
    EXPECT_EQ(primeiro, 42);
    // Only the order is required of the second number, not that it be 43, so gaps between drawn
    // numbers are accepted.
    EXPECT_GT(segundo, primeiro);
    auto rows = s_db->rows("SELECT ITEM FROM AUXCADASTRANOTA ORDER BY ITEM");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].asInteger(), primeiro);
    EXPECT_EQ(rows[1][0].asInteger(), segundo);
}

TEST_F(Normalizacao, ItemNovoQueJaTemNumeroNaoSorteiaNada)
{
    DadosDeTeste j(s_db->params());
    // ITEM is filled before the post, so the number 5 is kept, the generator stays at 0 and no
    // batch is drawn.
    std::int64_t item = gravar(j, "00", [](db::Query& q) { q.fieldByName("ITEM").setInteger(5); });
    EXPECT_EQ(item, 5);
    EXPECT_EQ(linha(5, {"ITEM"}).at("ITEM").asInteger(), 5);
    EXPECT_EQ(valorDoGerador(), 0);
    EXPECT_EQ(j.gerador.lotesSorteados(), 0u);
}

TEST_F(Normalizacao, NumeroSorteadoFicaNaLinhaQueOBancoRecusou)
{
    DadosDeTeste j(s_db->params());
    j.TBAuxCadNota.append();
    j.TBAuxCadNota.fieldByName("CST").setString("00"); // no CAIXA: the table refuses the row
    EXPECT_THROW(j.TBAuxCadNota.post(), db::DbError);
    // The refused post has already put the first number, 1, in the row, and the row is still there
    // to be corrected and posted again.
    EXPECT_EQ(j.TBAuxCadNota.fieldByName("ITEM").asInteger(), 1);
    // Posted again, the row keeps the number it drew; the generator does not move.
    j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
    j.TBAuxCadNota.post();
    EXPECT_EQ(linha(1, {"ITEM"}).at("ITEM").asInteger(), 1);
    EXPECT_EQ(valorDoGerador(), 1);
}

TEST_F(Normalizacao, NumeroDeItemAlemDos32BitsNaoEhGravado)
{
    // This is the largest signed 32-bit integer, so the next draw gives 2147483648, one more than
    // a 32-bit ITEM can hold.
    s_db->execute("SET GENERATOR GEN_AUXCADASTRANOTA_ID TO 2147483647");
    DadosDeTeste j(s_db->params());
    j.TBAuxCadNota.append();
    j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
    j.TBAuxCadNota.fieldByName("CST").setString("00");
    try {
        j.TBAuxCadNota.post();
        FAIL() << "número de item além dos 32 bits aceito";
    } catch (const OverflowError& e) {
        EXPECT_NE(std::string(e.what()).find("2147483648"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM AUXCADASTRANOTA").asInteger(), 0);
    // The failed post leaves the dataset inserting, with ITEM still NULL and nothing stored, so
    // the user's row isn't lost. It takes an explicit cancel to drop it, after which no record
    // remains.
    EXPECT_EQ(j.TBAuxCadNota.state(), db::Query::State::Insert);
    EXPECT_TRUE(j.TBAuxCadNota.fieldByName("ITEM").isNull());
    j.TBAuxCadNota.cancel();
    EXPECT_EQ(j.TBAuxCadNota.recordCount(), 0u);
}

// An absent optional leaves the field untouched, while an empty text is really assigned; for
// ORIGEM both must end up as "0".
struct Completar
{
    const char* caso;
    std::optional<std::string_view> custo, origem;
    std::string_view custoGravado, origemGravada;
};
// Costs are rounded to two decimals with ties going to the even digit: 0.125 lies midway between
// 0.12 and 0.13 and becomes 0.12, while 0.375 becomes 0.38. 12.3451 is just past the midpoint
// 12.345, so it goes up to 12.35.
const Completar kCompletar[] = {
    {"nulos", std::nullopt, std::nullopt, "0", "0"},
    {"empate desce ao par", "0.125", "2", "0.12", "2"},
    {"empate sobe ao par", "0.375", "", "0.38", "0"},
    {"arredonda para cima", "12.3451", "1", "12.35", "1"},
    {"negativo", "-0.125", "0", "-0.12", "0"},
};

TEST_F(Normalizacao, CompletaCustoOrigemLoteENulosDosValores)
{
    DadosDeTeste j(s_db->params());
    for (const auto& c : kCompletar) {
        SCOPED_TRACE(c.caso);
        std::int64_t item = gravar(j, "00", [&](db::Query& q) {
            if (c.custo)
                q.fieldByName("PRCUSTO").setCurrency(Currency::parse(*c.custo));
            if (c.origem)
                q.fieldByName("ORIGEM").setString(std::string(*c.origem));
        });
        auto l = linha(item, {"PRCUSTO", "ORIGEM", "LOTECORRETO"});
        EXPECT_EQ(l.at("PRCUSTO").asCurrency(), Currency::parse(c.custoGravado));
        EXPECT_FALSE(l.at("PRCUSTO").isNull());
        EXPECT_EQ(l.at("ORIGEM").asString(), c.origemGravada);
        EXPECT_EQ(l.at("LOTECORRETO").asString(), "Y");

        // Joins both column lists, 30 in all. None of them was filled in by this test, so each
        // must be stored as a zero that is not NULL, including those that CST 00 would let keep a
        // value.
        std::vector<std::string_view> valores(std::begin(kGuardadas), std::end(kGuardadas));
        valores.insert(valores.end(), std::begin(kRepassadas), std::end(kRepassadas));
        for (const auto& [coluna, valor] : linha(item, valores)) {
            EXPECT_FALSE(valor.isNull()) << coluna;
            EXPECT_EQ(valor.asCurrency(), Currency()) << coluna;
        }
    }
}

TEST_F(Normalizacao, ColunasRepassadasGuardamOValor)
{
    DadosDeTeste j(s_db->params());
    // CST 102 keeps none of the tags in the ValidaValorTagNFE cases, so amounts that survive here
    // show that these columns bypass that filter.
    std::int64_t item = gravar(j, "102", [](db::Query& q) {
        for (std::size_t i = 0; i < std::size(kRepassadas); ++i)
            q.fieldByName(kRepassadas[i]).setCurrency(valorDe(i));
    });
    auto l = linha(item, std::vector<std::string_view>(std::begin(kRepassadas), std::end(kRepassadas)));
    for (std::size_t i = 0; i < std::size(kRepassadas); ++i)
        EXPECT_EQ(l.at(std::string(kRepassadas[i])).asCurrency(), valorDe(i)) << kRepassadas[i];
}

// Columns left out of mantidas are expected to be zero, so an empty set means that the code clears
// all the guarded columns.
struct Filtro
{
    std::string_view cst;
    std::set<std::string_view> mantidas; // the columns that keep their value
};
const Filtro kFiltros[] = {
    {"00", {"BC", "ALIQUOTA", "ICMS", "ALIQ_FCP", "VALOR_FCP"}},
    {"20", {"BC", "BASECALCULO", "ALIQUOTA", "ICMS", "ALIQ_FCP", "VALOR_FCP"}},
    {"41", {"BC_ICMS_ST_RET", "VALOR_ICMS_ST_RET"}},
    {"60",
        {"BC_ICMS_ST_RET", "ALIQ_ICMS_ST_RET", "VALOR_ICMS_ST_RET", "VALORICMSSUBSTITUTO", "ALIQ_FCP_ST_RET",
            "VALOR_FCP_ST_RET"}},
    {"900",
        {"BC", "BASECALCULO", "ALIQUOTA", "ICMS", "BC_ICMS_ST", "ALIQ_ICMS_ST", "VALOR_ICMS_ST", "BC_ICMS_ST_RET",
            "VALOR_ICMS_ST_RET", "ALIQ_FCP_ST", "VALOR_FCP_ST", "PERCALIQSIMPLES", "VALALIQSIMPLES"}},
    {"101", {"PERCALIQSIMPLES", "VALALIQSIMPLES"}},
    {"201",
        {"BC_ICMS_ST", "ALIQ_ICMS_ST", "VALOR_ICMS_ST", "ALIQ_FCP_ST", "VALOR_FCP_ST", "PERCALIQSIMPLES",
            "VALALIQSIMPLES"}},
    {"400", {}},
    {"0", {}},
    {"", {}},
};

TEST_F(Normalizacao, CadaColunaDeImpostoSoSobreviveComOsCodigosDaSuaTag)
{
    DadosDeTeste j(s_db->params());
    for (const auto& f : kFiltros) {
        SCOPED_TRACE("CST '" + std::string(f.cst) + "'");
        // Fills every guarded column whatever the CST, so both wrongly kept and wrongly cleared
        // columns show up.
        std::int64_t item = gravar(j, f.cst, [&](db::Query& q) {
            for (std::size_t i = 0; i < std::size(kGuardadas); ++i)
                q.fieldByName(kGuardadas[i]).setCurrency(valorDe(i));
        });
        auto l = linha(item, std::vector<std::string_view>(std::begin(kGuardadas), std::end(kGuardadas)));
        for (std::size_t i = 0; i < std::size(kGuardadas); ++i) {
            std::string coluna(kGuardadas[i]);
            // With CST 41, for example, BC_ICMS_ST_RET at index 7 must still hold 10.50, while BC
            // at index 0 must drop from 3.50 to zero.
            const Currency esperado = f.mantidas.contains(kGuardadas[i]) ? valorDe(i) : Currency();
            EXPECT_EQ(l.at(coluna).asCurrency(), esperado) << coluna;
        }
    }
}

} // namespace
