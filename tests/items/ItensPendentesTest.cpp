/*
 * Compares the SQL texts behind the pending-items query and its update object with the columns of
 * the real table, then runs them against a test database. The suite creates that database once and
 * reads the column names from its catalogue; each test starts from a table holding just two rows
 * of other cash registers. The tests write through the query and update object of DadosDeTeste and
 * look at the outcome through s_db, a connection of its own, so what they count has been
 * committed.
 */
#include "items/ItensPendentes.h"

#include "platform/db/DbError.h"
#include "tests/items/ImprimirValores.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;
using Kind = db::UpdateSql::Kind;

namespace {

// Cuts the text at each separator and keeps empty pieces, so n separators give n + 1 pieces and a
// text without one comes back whole. The separator must not be empty: the search would find it at
// the same place for ever.
std::vector<std::string> Separar(std::string_view texto, std::string_view separador)
{
    std::vector<std::string> partes;
    std::size_t inicio = 0;
    while (true) {
        std::size_t fim = texto.find(separador, inicio);
        // With no separator left the count is npos, and substr takes what remains.
        partes.emplace_back(texto.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
        if (fim == std::string_view::npos)
            return partes;
        inicio = fim + separador.size();
    }
}

class ItensPendentes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        // The catalogue pads names with blanks, hence the TRIM; the order by position is what lets
        // the tests compare column order as well as names.
        for (const auto& r : s_db->rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                        "WHERE RDB$RELATION_NAME = 'AUXCADASTRANOTA' ORDER BY RDB$FIELD_POSITION"))
            s_colunasDaTabela.push_back(r[0].asString());
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        // The database outlives each test, so items left by the one before are removed, whatever
        // their cash register.
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        // Rows of another cash register share the table, with the same item numbers.
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, PRODUTO) VALUES (1, 7, 'do caixa 1')");
        // A cash register just below the program's 888888, so that a condition wider than equality
        // shows.
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, PRODUTO) VALUES (888887, 8, 'do caixa 888887')");
    }

    static std::int64_t contar(const std::string& onde)
    {
        return s_db->scalar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE " + onde).asInteger();
    }
    // The first two counts notice a changed or removed row, the third a row added under another
    // cash register.
    static void outrosCaixasIntactos()
    {
        EXPECT_EQ(contar("CAIXA = 1 AND ITEM = 7 AND PRODUTO = 'do caixa 1'"), 1);
        EXPECT_EQ(contar("CAIXA = 888887 AND ITEM = 8 AND PRODUTO = 'do caixa 888887'"), 1);
        EXPECT_EQ(contar("CAIXA <> 888888"), 2);
    }

    static TestDatabase* s_db;
    static std::vector<std::string> s_colunasDaTabela;
};

TestDatabase* ItensPendentes::s_db = nullptr;
std::vector<std::string> ItensPendentes::s_colunasDaTabela;

TEST_F(ItensPendentes, ConsultaSelecionaAsColunasDaTabelaNaOrdemSoDoCaixa)
{
    // Pins the size of the table first, so the comparison below cannot pass on two empty lists.
    ASSERT_EQ(s_colunasDaTabela.size(), 110u);
    std::vector<std::string> linhas = TextoTBAuxCadNota();
    ASSERT_EQ(linhas.size(), 3u);
    ASSERT_EQ(linhas[0].rfind("SELECT ", 0), 0u);
    // Skips the seven characters of "SELECT ".
    EXPECT_EQ(Separar(linhas[0].substr(7), ", "), s_colunasDaTabela);
    EXPECT_EQ(linhas[1], "FROM AUXCADASTRANOTA");
    EXPECT_EQ(linhas[2], "WHERE CAIXA = :CAIXA");

    // Stored before j is built, because the query is already open when the constructor returns.
    s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, PRODUTO) VALUES (888888, 7, 'nosso')");
    DadosDeTeste j(s_db->params());
    EXPECT_EQ(j.TBAuxCadNota.paramByName("CAIXA").asInteger(), 888888);
    ASSERT_EQ(j.TBAuxCadNota.recordCount(), 1u);
    EXPECT_EQ(j.TBAuxCadNota.fieldByName("PRODUTO").asString(), "nosso");
    EXPECT_EQ(j.TBAuxCadNota.fieldCount(), 110u);
}

TEST_F(ItensPendentes, InsercaoNomeia109ColunasComUmParametroNewCada)
{
    // SALDO is left out of the insert so that the table's default fills it: 110 columns less one.
    std::vector<std::string> semSaldo;
    for (const auto& c : s_colunasDaTabela)
        if (c != "SALDO")
            semSaldo.push_back(c);
    ASSERT_EQ(semSaldo.size(), 109u);

    const std::string insercao = TextoUPAuxCadNota(Kind::Insert);
    const std::string inicio = "INSERT INTO AUXCADASTRANOTA\n(";
    ASSERT_EQ(insercao.rfind(inicio, 0), 0u) << insercao;
    // Column names hold no parenthesis, so the first one closes the column list.
    std::size_t fecha = insercao.find(')');
    EXPECT_EQ(Separar(insercao.substr(inicio.size(), fecha - inicio.size()), ", "), semSaldo);
    const std::string meio = ")\nVALUES\n(";
    ASSERT_EQ(insercao.compare(fecha, meio.size(), meio), 0) << insercao;
    ASSERT_EQ(insercao.back(), ')');
    std::vector<std::string> esperados;
    for (const auto& c : semSaldo)
        esperados.push_back(":NEW_" + c);
    // What lies between the opening of VALUES and the last character, the closing parenthesis
    // taken off by the final 1.
    EXPECT_EQ(
        Separar(insercao.substr(fecha + meio.size(), insercao.size() - fecha - meio.size() - 1), ", "), esperados);

    // What the update object binds: 109 distinct NEW_ parameters, in the order of the columns.
    DadosDeTeste j(s_db->params());
    std::vector<std::string> nomes = j.UPAuxCadNota.paramNames(Kind::Insert);
    // The text writes ":NEW_CAIXA" where the bound name is "NEW_CAIXA".
    for (auto& n : esperados)
        n.erase(0, 1);
    EXPECT_EQ(nomes, esperados);
}

TEST_F(ItensPendentes, AlteracaoExclusaoELeituraPelaChave)
{
    const std::string alteracao = TextoUPAuxCadNota(Kind::Modify);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(alteracao.rfind("UPDATE AUXCADASTRANOTA\nSET CAIXA = :NEW_CAIXA, ITEM = :NEW_ITEM, "
                              "CODIGOPRODUTO = :NEW_CODIGOPRODUTO, PRODUTO = :NEW_PRODUTO, ",
                  0),
        0u)
        << alteracao;
    EXPECT_EQ(alteracao.find("SALDO"), std::string::npos);
    // The row is found by the old key while the new one is assigned, which is what lets an edit
    // change ITEM.
    EXPECT_NE(
        alteracao.find(", ORIGEM = :NEW_ORIGEM\nWHERE CAIXA = :OLD_CAIXA AND ITEM = :OLD_ITEM"), std::string::npos)
        << alteracao;
    // The key condition uses :OLD_ and adds no piece, so 109 separators give 110.
    EXPECT_EQ(Separar(alteracao, " = :NEW_").size(), 110u); // 109 assignments
    EXPECT_EQ(
        TextoUPAuxCadNota(Kind::Delete), "DELETE FROM AUXCADASTRANOTA\nWHERE CAIXA = :OLD_CAIXA AND ITEM = :OLD_ITEM");
    const std::string leitura = TextoUPAuxCadNota(Kind::FetchRow);
    std::string consulta;
    for (const auto& l : TextoTBAuxCadNota())
        consulta += l + "\n";
    // The query's text already ends in a line break here, and its CAIXA condition is narrowed to
    // one item.
    EXPECT_EQ(leitura, consulta + "AND ITEM = :ITEM");
}

TEST_F(ItensPendentes, ComandosPelaChaveSoTocamAsLinhasDoCaixa)
{
    DadosDeTeste j(s_db->params());
    // Item 7 of the program's cash register, beside item 7 of cash register 1.
    j.TBAuxCadNota.append();
    j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
    j.TBAuxCadNota.fieldByName("ITEM").setInteger(7);
    j.TBAuxCadNota.fieldByName("PRODUTO").setString("antes");
    j.TBAuxCadNota.post();
    EXPECT_EQ(contar("CAIXA = 888888 AND ITEM = 7 AND PRODUTO = 'antes'"), 1);

    // Modify, through the query: found by its old key, the key itself may change.
    j.TBAuxCadNota.edit();
    j.TBAuxCadNota.fieldByName("ITEM").setInteger(9);
    j.TBAuxCadNota.fieldByName("PRODUTO").setString("depois");
    j.TBAuxCadNota.post();
    EXPECT_EQ(contar("CAIXA = 888888 AND ITEM = 9 AND PRODUTO = 'depois'"), 1);
    // The new number must neither leave a row under item 7 nor add a second one.
    EXPECT_EQ(contar("CAIXA = 888888"), 1);
    outrosCaixasIntactos();

    // Fetch-row reads the one stored row back by its key.
    db::Query leitura(j.Connquintavo);
    leitura.setSql(TextoUPAuxCadNota(Kind::FetchRow));
    leitura.paramByName("CAIXA").setInteger(888888);
    leitura.paramByName("ITEM").setInteger(9);
    leitura.open();
    ASSERT_EQ(leitura.recordCount(), 1u);
    EXPECT_EQ(leitura.fieldCount(), 110u);
    EXPECT_EQ(leitura.fieldByName("PRODUTO").asString(), "depois");

    // Delete, for the row being edited (the query has no delete of its own).
    j.TBAuxCadNota.edit();
    // The row being edited supplies the old key, 888888 and 9, that the statement asks for.
    j.UPAuxCadNota.apply(Kind::Delete, j.TBAuxCadNota);
    // Leaves the edit without a post, which would run the modify statement for a row already
    // deleted.
    j.TBAuxCadNota.cancel();
    EXPECT_EQ(contar("CAIXA = 888888"), 0);
    outrosCaixasIntactos();

    // The deletion went past the query, so it has to read the table again to show it.
    j.TBAuxCadNota.refresh();
    EXPECT_EQ(j.TBAuxCadNota.recordCount(), 0u);
}

TEST_F(ItensPendentes, LinhaGravadaEhVistaNaHoraEColunasNaoAtribuidasFicamNulas)
{
    DadosDeTeste j(s_db->params());
    j.TBAuxCadNota.append();
    j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
    j.TBAuxCadNota.fieldByName("PRODUTO").setString("visível");
    j.TBAuxCadNota.post();
    // The test assigns no ITEM; the number read here was filled in on the way to the table.
    const std::int64_t item = j.TBAuxCadNota.fieldByName("ITEM").asInteger();
    // Another connection, another transaction: committed before the post returned.
    auto rows = s_db->rows("SELECT PRODUTO, SALDO, CHECADO, LOTE_FAB, PRECOVENDA, CEST, LISTA FROM AUXCADASTRANOTA "
                           "WHERE CAIXA = 888888 AND ITEM = "
        + std::to_string(item));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].asString(), "visível");
    EXPECT_EQ(rows[0][1].asCurrency(), Currency()); // the table's default, since the insert leaves SALDO out
    EXPECT_FALSE(rows[0][1].isNull());
    // Starts at 2, after PRODUTO and SALDO, the two columns that hold values.
    for (std::size_t i = 2; i < rows[0].size(); ++i)
        EXPECT_TRUE(rows[0][i].isNull()) << i;
}

TEST_F(ItensPendentes, LinhaRecusadaPeloBancoNaoMudaATabelaETrazOErro)
{
    DadosDeTeste j(s_db->params());
    j.TBAuxCadNota.append();
    j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
    j.TBAuxCadNota.fieldByName("ITEM").setInteger(5);
    j.TBAuxCadNota.fieldByName("PRODUTO").setString("primeira");
    j.TBAuxCadNota.post();

    j.TBAuxCadNota.append();
    j.TBAuxCadNota.fieldByName("CAIXA").setInteger(888888);
    j.TBAuxCadNota.fieldByName("ITEM").setInteger(5);
    j.TBAuxCadNota.fieldByName("PRODUTO").setString("segunda");
    try {
        j.TBAuxCadNota.post();
        FAIL() << "chave repetida aceita";
    } catch (const db::DbError& e) {
        // The constraint's name in the message shows that the repeated key, and no other error,
        // stopped the row.
        EXPECT_NE(std::string(e.what()).find("PK_AUXCADASTRANOTA"), std::string::npos) << e.what();
    }
    EXPECT_EQ(contar("CAIXA = 888888"), 1);
    EXPECT_EQ(contar("CAIXA = 888888 AND ITEM = 5 AND PRODUTO = 'primeira'"), 1);
    outrosCaixasIntactos();
    // The refused row is still being edited after the failed post; cancelling drops it and leaves
    // the first one.
    j.TBAuxCadNota.cancel();
    EXPECT_EQ(j.TBAuxCadNota.recordCount(), 1u);
}

} // namespace
