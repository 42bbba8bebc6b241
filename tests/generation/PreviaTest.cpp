/*
 * Checks that the dry run of note generation predicts what the real run does. Each test fills
 * PRODUTOS in a scratch database, has Visualizacao compute a Previa through DadosDeTeste, and
 * compares its notes, totals and warnings with fixed expectations or with what Geracao then writes
 * for the same inputs. The preview goes first because the run changes the tables. The fixture's
 * tests share a database that has a recording procedure, whose CHAMADAS and ITENS_CHAMADAS rows
 * show what the run sent; the last test does without it and reads the stored note items.
 */
#include "generation/Previa.h"

#include "generation/Geracao.h"
#include "tests/generation/BaseDeTeste.h"
#include "tests/support/ProcedimentoGravador.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

using testsupport::TestDatabase;

namespace {

// 450 products of every tax class, with fractional stock, four-decimal costs, some priced by sale price only and
// rates with decimals: every rounding of an item has its chance.
std::string Produtos450()
{
    // The remainders of the counter choose each field, so the data is the same on every run.
    // Product 7, for instance, has no cost, a sale price of 4.99 + 0.7 = 5.69, the reduced base, a
    // rate of 0.5 and a stock of 1 + 7 + 7 * 0.125 = 8.875. Stock never falls below 1 and a sale
    // price is always there, so no product drops out for lack of either. SET TERM is needed
    // because the block has semicolons of its own.
    return "DELETE FROM PRODUTOS;\nSET TERM ^;\nEXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= 450) DO BEGIN "
           "INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, PRECOCUSTO, PRECOVENDA, NCM, CEST, TRIBUTACAO, "
           "ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL) VALUES (:I, 'PRODUTO ' || :I, 'CX', "
           "IIF(MOD(:I, 7) = 0, NULL, 1.2345 + MOD(:I, 300) / 137.0), 4.99 + MOD(:I, 500) / 10.0, '30049099', "
           "IIF(MOD(:I, 2) = 0, '1300100', NULL), "
           "DECODE(MOD(:I, 6), 0, 'Base de Cálculo Integral', 1, 'Base de Cálculo Reduzida', 2, 'Isenta', "
           "3, 'Não Tributada', 4, 'Substituição Tributária', 'Outra'), MOD(:I, 3), "
           "DECODE(MOD(:I, 4), 0, 18, 1, 12.5, 2, 7.33, 0.5), 1 + MOD(:I, 40) + MOD(:I, 8) * 0.125); "
           "I = I + 1; END END^\nSET TERM ;^\nCOMMIT;\n";
}

// The note totals as the procedure receives them, named after the record's fields.
struct ParametroDoTotal
{
    // Goes unquoted into the SELECT as a column of CHAMADAS, and names the total when a comparison
    // fails.
    const char* parametro;
    // A pointer to member, so one loop can read any of the totals from a note through .* instead
    // of a line of code per field.
    Currency TTotaisNota::*campo;
};
// The order here is also the column order of the query on CHAMADAS: ORDEM takes column 0, so entry
// t is read from column t + 1. A new total needs only a new line, provided CHAMADAS has a column
// of that name.
constexpr ParametroDoTotal kTotais[] = {
    {"TOTALPRODUTOSNOTA", &TTotaisNota::TotalProdutos},
    {"VALORIPIDEVOLNOTA", &TTotaisNota::TotalDevolIPI},
    {"BASECALCULOICMSNOTA", &TTotaisNota::TotalBCICMS},
    {"VALORICMSNOTA", &TTotaisNota::TotalICMS},
    {"BASECALCULOICMSSTNOTA", &TTotaisNota::TotalBCICMSST},
    {"VALORICMSSTNOTA", &TTotaisNota::TotalICMSST},
    {"SEGUROSNOTA", &TTotaisNota::TotalSeguro},
    {"FRETENOTA", &TTotaisNota::TotalFrete},
    {"OUTROSNOTA", &TTotaisNota::TotalDespAces},
    {"BCPISNOTA", &TTotaisNota::TotalBCPIS},
    {"VALORPISNOTA", &TTotaisNota::TotalValorPIS},
    {"BCCOFINSNOTA", &TTotaisNota::TotalBCCOFINS},
    {"VALORCOFINSNOTA", &TTotaisNota::TotalValorCOFINS},
    {"VALOR_FCP_UF_DEST_NOTA", &TTotaisNota::TotalFCPUFDest},
    {"VALOR_ICMS_UF_DEST_NOTA", &TTotaisNota::TotalICMSUFDest},
    {"VALOR_ICMS_UF_REMET_NOTA", &TTotaisNota::TotalFCPUFRemet},
    {"VALOR_FCP_NOTA", &TTotaisNota::TotalFCP},
    {"VALOR_FCP_ST_NOTA", &TTotaisNota::TotalFCPST},
    {"VALOR_FCP_ST_RETIDO_NOTA", &TTotaisNota::TotalFCPRet},
    {"VALORDESONERACAOICMS", &TTotaisNota::TotalDesoneracao},
    {"TOTALGERALNOTA", &TTotaisNota::TotalNota},
};

// Every test gets a database of its own, so rows, generator values and altered columns do not pass
// from one test to the next.
class PreviaNoBanco : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabase>();
        // The shop's tables come first; the recorder is added to a database that already has them.
        m_db->runScript(kLojaDeTeste);
        m_db->runScript(testsupport::ScriptProcedimentoGravador(5000, true));
    }

    std::int64_t contar(const std::string& sql) { return m_db->scalar(sql).asInteger(); }

    // What a preview must leave as it found: the item numbers, the pending items, the notes, the calls.
    std::vector<std::vector<db::Value>> estado()
    {
        // Sorted, because the two snapshots are compared row by row and an unordered SELECT could
        // return the same rows in another order.
        auto linhas = m_db->rows("SELECT CAIXA, ITEM, CODIGOPRODUTO FROM AUXCADASTRANOTA ORDER BY CAIXA, ITEM");
        // GEN_ID with a step of 0 reads the generator without advancing it. Firebird does not undo
        // generator steps on rollback, so item numbers taken by a preview would show here even if
        // its rows were rolled back. The two counts share this extra last row, which keeps the
        // whole state in one comparable value.
        linhas.push_back({m_db->scalar("SELECT GEN_ID(GEN_AUXCADASTRANOTA_ID, 0) FROM RDB$DATABASE"),
            m_db->scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), m_db->scalar("SELECT COUNT(*) FROM CHAMADAS")});
        return linhas;
    }

    std::unique_ptr<TestDatabase> m_db;
};

// The preview's notes, their totals to the last 0.0001 and the items per code are what the run then sends to the
// procedure, for both regimes and profiles, with "Destacar ICMS" on and off, also where the item columns keep
// fewer decimals than the program computes (the server rounds each stored value).
TEST_F(PreviaNoBanco, NotasETotaisIguaisAosQueARodadaEnvia)
{
    // Loaded once for the ten passes below (two scales by five cases); the products are not
    // reloaded between them.
    m_db->runScript(Produtos450());
    struct Caso
    {
        const char* regime;
        Perfil perfil;
        bool destacar;
    };
    const Caso kCasos[] = {{"LP", Perfil::Venda, true}, {"LP", Perfil::Transferencia, true},
        {"LP", Perfil::Venda, false}, {"SN", Perfil::Venda, true}, {"SN", Perfil::Transferencia, true}};
    // Scale 4 has to come first: the second pass alters the table for good, and nothing restores
    // the columns afterwards.
    for (int escala : {4, 2}) {
        // The first COMMIT makes the drops effective before columns of the same names are added.
        // The new columns start out empty, which does no harm since each case empties the table
        // anyway.
        if (escala == 2) {
            // A store whose base and ICMS keep cents only.
            m_db->runScript("ALTER TABLE AUXCADASTRANOTA DROP BC;\nALTER TABLE AUXCADASTRANOTA DROP ICMS;\nCOMMIT;\n"
                            "ALTER TABLE AUXCADASTRANOTA ADD BC NUMERIC(15,2);\n"
                            "ALTER TABLE AUXCADASTRANOTA ADD ICMS NUMERIC(15,2);\nCOMMIT;\n");
        }
        for (const auto& c : kCasos) {
            SCOPED_TRACE(std::string(c.regime) + (c.perfil == Perfil::Venda ? " venda" : " transferência")
                + (c.destacar ? " destacando" : "") + ", escala " + std::to_string(escala));
            // The calls of the previous case must go, or the number of rows in CHAMADAS would no
            // longer be the number of notes of this case.
            m_db->execute("DELETE FROM CHAMADAS");
            m_db->execute("DELETE FROM ITENS_CHAMADAS");
            m_db->execute("DELETE FROM AUXCADASTRANOTA");
            // A leftover of an interrupted run and a pending item of another cash register stay as they are.
            m_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, -1, 'SOBRA')");
            m_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (5, -1, 'OUTRO')");
            EntradasGeracao e = EntradasDeTeste();
            e.nota.regime = c.regime;
            e.nota.perfil = c.perfil;
            e.destacarIcms = c.destacar;
            DadosDeTeste base(m_db->params());
            ObservadorGeracao nada;

            // Taken after the two foreign rows are inserted, so the comparison also covers them: a
            // preview that deleted or renumbered either one would fail.
            const auto antes = estado();
            Previa p = Visualizacao(base).visualizar(e, nada);
            EXPECT_EQ(estado(), antes);
            EXPECT_TRUE(p.concluida);
            // All 450 products must take part, including those without a cost, which are priced
            // from PRECOVENDA.
            EXPECT_EQ(p.produtos, 450u);
            EXPECT_EQ(p.serie, "1");

            // Same inputs and same data object as the preview. The test stops here if the run did
            // not complete, since the totals of a partial run would prove nothing.
            ResultadoGeracao r = Geracao(base).executar(e, nada);
            ASSERT_EQ(r.fim, FimGeracao::Concluida);
            std::string colunas = "ORDEM";
            for (const auto& t : kTotais)
                colunas += std::string(", ") + t.parametro;
            auto chamadas = m_db->rows("SELECT " + colunas + " FROM CHAMADAS ORDER BY ORDEM");
            // Must stop on a mismatch: the loop runs over the calls but uses the same index into
            // p.notas.
            ASSERT_EQ(chamadas.size(), p.notas.size());
            for (std::size_t n = 0; n < chamadas.size(); ++n) {
                SCOPED_TRACE("nota " + std::to_string(n + 1));
                // The call's own number links it to its items, so ORDEM need not start at 1; the
                // preview's numbering must, which the next check covers.
                const std::int64_t ordem = chamadas[n][0].asInteger();
                EXPECT_EQ(p.notas[n].numero, static_cast<int>(n + 1));
                EXPECT_EQ(static_cast<std::int64_t>(p.notas[n].itens),
                    contar("SELECT COUNT(*) FROM ITENS_CHAMADAS WHERE ORDEM = " + std::to_string(ordem)));
                // Compared exactly, with no tolerance: a difference of 0.0001 in a single total
                // fails and names the parameter.
                for (std::size_t t = 0; t < std::size(kTotais); ++t)
                    EXPECT_EQ(p.notas[n].totais.*kTotais[t].campo, chamadas[n][t + 1].asCurrency())
                        << kTotais[t].parametro;
            }
            // Counts and sums cover all the notes of the run together, not one note. The vectors
            // are compared by position, so the preview has to list its codes in ascending CST
            // order. The CAST brings each sum to the four decimals at which it is compared.
            std::vector<ItensPorCodigo> gravados;
            for (const auto& l :
                m_db->rows("SELECT CST, COUNT(*), CAST(SUM(TOTAL) AS NUMERIC(18,4)) FROM ITENS_CHAMADAS "
                           "GROUP BY CST ORDER BY CST"))
                gravados.push_back({l[0].asString(), static_cast<std::size_t>(l[1].asInteger()), l[2].asCurrency()});
            EXPECT_EQ(p.porCodigo, gravados);
        }
    }
}

// One warning per product and problem, and none for a product with nothing to mend.
TEST_F(PreviaNoBanco, AvisosPorProdutoEProblema)
{
    // Used by product 12 only: 80 characters of name, 40 of presentation and one more between them
    // give the 121 of its expected warning.
    const std::string nomeLongo(80, 'N');
    const std::string apresentacaoLonga(40, 'A');
    struct Produto
    {
        // The code is also the key by which warnings are matched to products further down. The
        // text fields after it are pasted into the INSERT as they are, so a string carries its own
        // SQL quotes and NULL has none.
        int codigo;
        const char* ncm;
        const char* unidade;
        const char* cest;
        const char* tributacao;
        const char* aliquota;
        std::set<std::string> avisos; // the start of each warning expected
    };
    // Most rows have a near twin that marks the limit of a rule: 5 lacks the CEST that 6 has, 7
    // has the zero rate that raises nothing in the exempt 10, and 8 shows a NULL rate treated like
    // zero. Product 3 has eight characters but only seven digits, so length alone does not pass an
    // NCM. Product 11 shows that problems add up and that a missing tax class counts as
    // substitution.
    const Produto kProdutos[] = {
        {1, "NULL", "'CX'", "NULL", "'Isenta'", "18", {"Sem NCM no cadastro"}},
        {2, "'3004909'", "'CX'", "NULL", "'Isenta'", "18", {"NCM \"3004909\" não tem 8 dígitos"}},
        {3, "'3004.909'", "'CX'", "NULL", "'Isenta'", "18", {"NCM \"3004.909\" não tem 8 dígitos"}},
        {4, "'30049099'", "NULL", "NULL", "'Isenta'", "18", {"Sem unidade no cadastro"}},
        {5, "'30049099'", "'CX'", "NULL", "'Substituição Tributária'", "18", {"Substituição tributária sem CEST"}},
        {6, "'30049099'", "'CX'", "'1300100'", "'Substituição Tributária'", "18", {}},
        {7, "'30049099'", "'CX'", "NULL", "'Base de Cálculo Integral'", "0", {"Tributado com ICMS destacado"}},
        {8, "'30049099'", "'CX'", "NULL", "'Base de Cálculo Reduzida'", "NULL", {"Tributado com ICMS destacado"}},
        {9, "'30049099'", "'CX'", "NULL", "'Base de Cálculo Integral'", "18", {}},
        {10, "'30049099'", "'CX'", "NULL", "'Isenta'", "0", {}},
        {11, "NULL", "NULL", "NULL", "NULL", "0",
            {"Sem NCM no cadastro", "Sem unidade no cadastro", "Substituição tributária sem CEST"}},
        {12, "'30049099'", "'CX'", "NULL", "'Isenta'", "18", {"Nome com 121 caracteres"}},
    };
    std::string script = "DELETE FROM PRODUTOS;\n";
    for (const auto& p : kProdutos) {
        const bool longo = p.codigo == 12;
        script += "INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, PRECOCUSTO, NCM, UNIDADE, CEST, TRIBUTACAO, "
                  "ALIQUOTA, ESTOQUEATUAL) VALUES ("
            + std::to_string(p.codigo) + ", '" + (longo ? nomeLongo : "PRODUTO " + std::to_string(p.codigo)) + "', "
            + (longo ? "'" + apresentacaoLonga + "'" : "NULL") + ", 2.5, " + p.ncm + ", " + p.unidade + ", " + p.cest
            + ", " + p.tributacao + ", " + p.aliquota + ", 3);\n";
    }
    // Left out of the run: no stock (only counted), stock without a value of a cent (listed).
    script
        += "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (90, 'SEM ESTOQUE', 2, 0);\n"
           "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (91, 'ESTOQUE NULO', 2, NULL);\n"
           "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (92, 'MEIO CENTAVO', 0.005, 4);\n"
           "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (93, 'SEM PRECO', NULL, 4);\n"
           "COMMIT;\n";
    m_db->runScript(script);
    DadosDeTeste base(m_db->params());
    ObservadorGeracao nada;
    Previa p = Visualizacao(base).visualizar(EntradasDeTeste(), nada);
    // Only the twelve of the table count as products; the four left out are reported elsewhere in
    // the result.
    EXPECT_EQ(p.produtos, std::size(kProdutos));
    std::map<std::string, std::vector<std::string>> avisos;
    for (const auto& a : p.avisos) {
        EXPECT_EQ(a.nota, 1);
        avisos[a.codigo].push_back(a.aviso);
    }
    for (const auto& prod : kProdutos) {
        const std::string codigo = std::to_string(prod.codigo);
        SCOPED_TRACE(codigo);
        // Indexing the map creates an empty list for a product without warnings, so products 6, 9
        // and 10 are checked for having none by the same line.
        const auto& deste = avisos[codigo];
        EXPECT_EQ(deste.size(), prod.avisos.size());
        // rfind from position 0 tests for a prefix. One match per expected start, together with
        // the equal count above, leaves no room for a repeated or an unexpected warning.
        for (const std::string& esperado : prod.avisos)
            EXPECT_EQ(std::count_if(
                          deste.begin(), deste.end(), [&](const std::string& a) { return a.rfind(esperado, 0) == 0; }),
                1)
                << esperado;
    }
    EXPECT_EQ(p.avisos.front().produto, "PRODUTO 1");
    EXPECT_EQ(p.semEstoque, 2u);
    // A set, because the order of this list is not part of what is checked.
    std::set<std::string> semValor;
    for (const auto& s : p.semValor)
        semValor.insert(s.codigo + " " + s.nome);
    EXPECT_EQ(semValor, (std::set<std::string> {"92 MEIO CENTAVO", "93 SEM PRECO"}));

    // Under the simplified regime a sale of a substitution product is coded 500: the same warning.
    EntradasGeracao sn = EntradasDeTeste();
    sn.nota.regime = "SN";
    Previa p2 = Visualizacao(base).visualizar(sn, nada);
    std::set<std::string> semCest;
    for (const auto& a : p2.avisos)
        if (a.aviso.rfind("Substituição tributária sem CEST", 0) == 0)
            semCest.insert(a.codigo);
    // Product 6 stays out because it has a CEST, and 11 is in because its missing tax class is
    // again taken as substitution.
    EXPECT_EQ(semCest, (std::set<std::string> {"5", "11"}));

    // For the question before a run: of each product only its first warning the SEFAZ refuses, the same notes.
    Visualizacao soRecusados(base);
    soRecusados.setSoRecusados(true);
    Previa p3 = soRecusados.visualizar(EntradasDeTeste(), nada);
    EXPECT_TRUE(p3.soRecusados);
    EXPECT_FALSE(p.soRecusados);
    std::map<std::string, std::vector<std::string>> recusados;
    for (const auto& a : p3.avisos)
        recusados[a.codigo].push_back(a.aviso);
    // Products 1 and 4 are absent because a NULL NCM or unit is replaced by a default, and 7, 8
    // and 12 because their warnings are not refusals. Product 11 has three warnings, but the first
    // two are of the replaced kind, so the substitution one is what remains. Comparing whole maps
    // also proves that no other product appears.
    const std::map<std::string, std::vector<std::string>> kRecusados = {
        {"2", {"NCM \"3004909\" não tem 8 dígitos e a SEFAZ recusa NCM inexistente; corrija o NCM do produto."}},
        {"3", {"NCM \"3004.909\" não tem 8 dígitos e a SEFAZ recusa NCM inexistente; corrija o NCM do produto."}},
        {"5", {"Substituição tributária sem CEST: a SEFAZ recusa a nota (rejeição 806); cadastre o CEST do produto."}},
        {"11", {"Substituição tributária sem CEST: a SEFAZ recusa a nota (rejeição 806); cadastre o CEST do produto."}},
    };
    EXPECT_EQ(recusados, kRecusados);
    ASSERT_EQ(p3.notas.size(), p.notas.size());
    EXPECT_EQ(p3.notas[0].itens, p.notas[0].itens);
    // The filter may shorten only the list of warnings; items, totals and sums per code must match
    // the unfiltered preview.
    EXPECT_EQ(p3.notas[0].totais.TotalNota, p.notas[0].totais.TotalNota);
    EXPECT_EQ(p3.porCodigo, p.porCodigo);
}

// The NCM or the unit a product's warning says the note will carry is the one the run stores on the note's item:
// the query's default only where the register holds NULL; an empty or blank one reaches the note as none.
TEST(PreviaENotaGravada, AvisoDeNcmEUnidadeDizOQueANotaLeva)
{
    struct Caso
    {
        const char* nome;
        const char* coluna; // NCM or UNIDADE; the other one is filled correctly
        const char* valor; // as SQL
        const char* aviso; // the whole warning, or none
        const char* naNota; // what the stored item carries; none when it carries nothing (NULL or blanks)
    };
    const char* const kSemNcm = "NCM em branco no cadastro: a nota vai sem NCM e a SEFAZ a recusa; cadastre o NCM do "
                                "produto.";
    const char* const kSemUnidade = "Unidade em branco no cadastro: a nota vai sem unidade e a SEFAZ a recusa; "
                                    "cadastre a unidade do produto.";
    // A case's position gives its product code: the first is product 1, and "unidade nula", the
    // seventh, is product 7. NULL and empty are separate cases because only NULL gets the default;
    // blanks behave like empty.
    const Caso kCasos[] = {
        {"NCM nulo", "NCM", "NULL",
            "Sem NCM no cadastro: a nota leva 30045090 (medicamento); cadastre o NCM do produto.", "30045090"},
        {"NCM vazio", "NCM", "''", kSemNcm, nullptr},
        {"NCM de espaços", "NCM", "'   '", kSemNcm, nullptr},
        {"NCM de 7 dígitos", "NCM", "'3004909'",
            "NCM \"3004909\" não tem 8 dígitos e a SEFAZ recusa NCM inexistente; corrija o NCM do produto.", "3004909"},
        {"NCM de letras", "NCM", "'ABCDEFGH'",
            "NCM \"ABCDEFGH\" não tem 8 dígitos e a SEFAZ recusa NCM inexistente; corrija o NCM do produto.",
            "ABCDEFGH"},
        {"NCM de 8 dígitos", "NCM", "'30049099'", nullptr, "30049099"},
        {"unidade nula", "UNIDADE", "NULL",
            "Sem unidade no cadastro: a nota leva \"UN\"; cadastre a unidade do produto.", "UN"},
        {"unidade vazia", "UNIDADE", "''", kSemUnidade, nullptr},
        {"unidade de espaços", "UNIDADE", "'  '", kSemUnidade, nullptr},
        // The unit's column holds six characters: no unit of 7 or 8 can be registered.
        {"unidade de dígitos", "UNIDADE", "'123456'", nullptr, "123456"},
        {"unidade de letras", "UNIDADE", "'CX'", nullptr, "CX"},
    };
    TestDatabase db;
    db.runScript(kLojaDeTeste);
    std::string script = "DELETE FROM PRODUTOS;\n";
    for (std::size_t i = 0; i < std::size(kCasos); ++i) {
        const Caso& c = kCasos[i];
        // Compared through string_view because == on two char pointers would compare addresses,
        // not text.
        const bool ncm = std::string_view(c.coluna) == "NCM";
        // The column not under test gets a valid value, and the exempt class needs neither CEST
        // nor rate, so any warning comes from the column under test.
        script += "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, NCM, UNIDADE, TRIBUTACAO, ALIQUOTA, "
                  "ESTOQUEATUAL) VALUES ("
            + std::to_string(i + 1) + ", 'PRODUTO " + std::to_string(i + 1) + "', 2.5, "
            + (ncm ? c.valor : "'30049099'") + ", " + (ncm ? "'CX'" : c.valor) + ", 'Isenta', 18, 3);\n";
    }
    db.runScript(script + "COMMIT;\n");

    DadosDeTeste base(db.params());
    ObservadorGeracao nada;
    const Previa p = Visualizacao(base).visualizar(EntradasDeTeste(), nada);
    ASSERT_EQ(Geracao(base).executar(EntradasDeTeste(), nada).fim, FimGeracao::Concluida);
    std::map<std::string, std::vector<std::string>> avisos;
    for (const auto& a : p.avisos)
        avisos[a.codigo].push_back(a.aviso);
    for (std::size_t i = 0; i < std::size(kCasos); ++i) {
        const Caso& c = kCasos[i];
        SCOPED_TRACE(c.nome);
        const std::string codigo = std::to_string(i + 1);
        // Here the full text must match and be the only warning, unlike the prefix check above,
        // because the wording itself states what the note will carry.
        EXPECT_EQ(avisos[codigo], c.aviso ? std::vector<std::string> {c.aviso} : std::vector<std::string> {});
        const auto gravado = db.rows(std::string("SELECT ") + c.coluna
            + " FROM NOTASENTRADASESAIDASITENS WHERE CODIGOPRODUTO = '" + codigo + "'");
        // Guards the access to the first row below, and shows that the run stored each product
        // exactly once.
        ASSERT_EQ(gravado.size(), 1u);
        const db::Value& v = gravado[0][0];
        // An empty string also gives npos, so NULL, empty and blanks-only all count as carrying
        // nothing.
        if (c.naNota)
            EXPECT_EQ(v.asString(), c.naNota);
        else
            EXPECT_TRUE(v.isNull() || v.asString().find_first_not_of(' ') == std::string::npos)
                << "\"" << v.asString() << "\"";
    }
}

} // namespace
