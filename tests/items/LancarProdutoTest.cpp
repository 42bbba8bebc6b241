/*
 * Builds items from product rows with LancarProduto and checks what ends up stored: tax class,
 * amounts, copied texts, fixed values and the columns left NULL. The products are inserted once
 * for the suite; each test then empties the items table and gets a new DadosDeTeste and an open
 * products query. Most checks go through lancar, which places the products query on a product,
 * stores its item and reads the row back from the table. Two tests walk tables of cases, two feed
 * queries with their columns in another order, and the last checks which products the query lets
 * through.
 */
#include "items/LancarProduto.h"

#include "items/ItensPendentes.h"
#include "tests/items/ImprimirValores.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

using testsupport::TestDatabase;

namespace {

// CODIGO, PRODUTO, APRESENTACAO, PRECOCUSTO, PRECOVENDA, UNIDADE, NCM, CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA,
// ESTOQUEATUAL; one statement each, since a UNION of literals would pad the texts to a common length.
constexpr const char* kProdutos[] = {
    "1, 'DIPIRONA', '500MG 10 COMP', 2.50, 9.90, 'CX', '30049099', '1234567', 'Base de Cálculo Integral', '2', 18, 40",
    "2, 'DIPIRONA', '1G 10 COMP', 2.50, 9.90, 'CX', '30049099', NULL, 'Base de Cálculo Reduzida', '0', 18, 40",
    "3, 'PRESERVATIVO', NULL, 2.50, 9.90, 'UN', '40141000', NULL, 'Isenta', '0', 18, 40",
    "4, 'LIVRO', NULL, 2.50, 9.90, 'UN', '49019900', NULL, 'Não Tributada', '0', 18, 40",
    "5, 'FRALDA', 'G', 2.50, 9.90, 'PCT', '96190000', NULL, 'Substituição Tributária', '0', 18, 40",
    "6, 'ALGODAO', NULL, 2.50, 9.90, 'UN', '30051090', NULL, NULL, '0', 18, 40",
    "7, 'COMPRIMIDO A', NULL, 1.25, 3.00, 'UN', '30049099', NULL, 'Base de Cálculo Integral', '0', 18, 0.125",
    "8, 'COMPRIMIDO B', NULL, 0.35, 1.00, 'UN', '30049099', NULL, 'Base de Cálculo Integral', '0', 18, 0.125",
    "9, 'COMPRIMIDO C', NULL, 1.05, 2.00, 'UN', '30049099', NULL, 'Base de Cálculo Integral', '0', 12.5, 1",
    "10, 'COMPRIMIDO D', NULL, 0.2699, 1.00, 'UN', '30049099', NULL, 'Base de Cálculo Integral', '0', 0.5, 1",
    "11, 'SORO FISIOLÓGICO', NULL, NULL, 19.99, NULL, NULL, NULL, 'Base de Cálculo Integral', NULL, NULL, 3",
    "20, 'SEM ESTOQUE', NULL, 2.50, 9.90, 'UN', NULL, NULL, 'Isenta', '0', 18, 0",
    "21, 'UM CENTAVO', NULL, 0.01, 9.90, 'UN', NULL, NULL, 'Isenta', '0', 18, 1",
    "22, 'ESTOQUE NULO', NULL, 2.50, 9.90, 'UN', NULL, NULL, 'Isenta', '0', 18, NULL",
    "23, 'ESTOQUE NEGATIVO', NULL, 2.50, 9.90, 'UN', NULL, NULL, 'Isenta', '0', 18, -1",
    "24, 'MENOS DE UM CENTAVO', NULL, 0.0099, 9.90, 'UN', NULL, NULL, 'Isenta', '0', 18, 5",
    "25, 'SEM PRECO', NULL, NULL, NULL, 'UN', NULL, NULL, 'Isenta', '0', 18, 5",
    "26, 'CUSTO ZERO', NULL, 0, 10.00, 'UN', NULL, NULL, 'Isenta', '0', 18, 5",
    "27, 'ESTOQUE MINIMO', NULL, 2.50, 9.90, 'UN', NULL, NULL, 'Isenta', '0', 18, 0.001",
};

// The columns the program never assigns; every other column but SALDO holds a value once an item is stored.
const std::set<std::string> kNuncaAtribuidas = {"CHECADO", "LOTE", "LOTE_FAB", "LOTE_VAL", "VALORREDUCAO",
    "DESCITEMAPOSRATEIO", "LUCRO", "PRECOVENDA", "DESCPROMVISTA", "PRECOPROMVISTA", "DESCPROMPRAZO", "PRECOPROMPRAZO",
    "REGISTROMS", "CLASSETERAPEUTICA", "UNIDADESNGPC", "LANCARNOSNGPC", "COMPCUSTOPRODUTO", "COMPCUSTOST",
    "COMPCUSTOIPI", "COMPCUSTOSEGURO", "COMPCUSTOFRETE", "COMPCUSTOOUTROS", "TIPOPROMOCAO", "PROMQTDMINIMAVISTA",
    "PROMQTDMINIMAPRAZO", "PROMPAGUEVISTA", "PROMLEVEVISTA", "PROMPAGUEPRAZO", "PROMLEVEPRAZO", "PROMKITQTDVISTA",
    "PROMKITQTDPRAZO", "PROMKITVALORVISTA", "PROMKITVALORPRAZO", "INICIOPROM", "FINALPROM", "SECAO", "SUBSECAO",
    "FORMATONOVO", "ID_LOTE", "EXCLUSAOPARALTERACAO", "CEST", "PMC", "LISTA"};

using Item = std::map<std::string, db::Value>;

// Expected amounts are written as text and parsed, so they are exact decimals that never pass
// through a floating-point value.
Currency V(std::string_view texto)
{
    return Currency::parse(texto);
}

// The products query runs on the connection owned by m_janela, so it is created after it and must
// be destroyed before it.
class LancarProdutoNoBanco : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        std::string script;
        // Each entry becomes an INSERT of its own. The tests only read PRODUTOS, so filling it
        // once is enough.
        for (const char* valores : kProdutos)
            script += "INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, PRECOCUSTO, PRECOVENDA, UNIDADE, NCM, "
                      "CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL) VALUES ("
                + std::string(valores) + ");\n";
        // Without the commit, the connections the tests open would not see the products.
        s_db->runScript(script + "COMMIT;\n");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        // Comes before DadosDeTeste is built, as its items query is opened on construction and
        // would otherwise hold the items of the test before.
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        m_janela = std::make_unique<DadosDeTeste>(s_db->params());
        m_produtos = std::make_unique<db::Query>(m_janela->Connquintavo);
        m_produtos->setSqlLines(TextoTBProdutos());
        m_produtos->open();
    }
    void TearDown() override
    {
        // The query goes before the connection it was made on.
        m_produtos.reset();
        m_janela.reset();
    }

    // Builds and stores the item of one product, as the run does with the products query on that product, and
    // reads the stored row back.
    Item lancar(std::int64_t codigo, const EntradasItem& e)
    {
        db::Query& p = *m_produtos;
        // The body is empty because the loop only walks to the wanted code. A product the query
        // filters out, such as 20 with no stock, ends at eof and fails the next check.
        for (p.first(); !p.eof() && p.fieldByName("CODIGO").asInteger() != codigo; p.next()) { }
        EXPECT_FALSE(p.eof()) << "produto " << codigo << " fora da consulta";
        // LancarProduto has to read the row where the query stands and leave it there, or a caller
        // walking through the products would skip or repeat some.
        const std::size_t posicao = p.recNo();
        LancarProduto(p, m_janela->TBAuxCadNota, e);
        EXPECT_EQ(p.recNo(), posicao) << "a consulta de produtos foi movida";

        // A separate query gives the row as the table holds it, defaults included, and not the
        // values still in the items query.
        db::Query lido(m_janela->Connquintavo);
        lido.setSql("SELECT * FROM AUXCADASTRANOTA WHERE CAIXA = 888888 AND ITEM = :ITEM");
        // The items query stands on the row just stored, so its ITEM identifies that row.
        lido.paramByName("ITEM").setInteger(m_janela->TBAuxCadNota.fieldByName("ITEM").asInteger());
        lido.open();
        EXPECT_EQ(lido.recordCount(), 1u);
        Item item;
        // Keyed by column name, which makes the checks independent of the table's column order.
        for (std::size_t c = 0; c < lido.fieldCount(); ++c)
            item.emplace(lido.fieldDefs()[c].name, lido.valueAt(0, c));
        return item;
    }

    // What every stored item carries, whatever the product.
    static void conferirFixos(const Item& i, const std::set<std::string>& nulasDoProduto = {})
    {
        EXPECT_EQ(i.at("CAIXA").asInteger(), 888888);
        EXPECT_EQ(i.at("CSTIPI").asString(), "53");
        EXPECT_EQ(i.at("CSTPIS").asString(), "49");
        EXPECT_EQ(i.at("CSTCOFINS").asString(), "49");
        EXPECT_EQ(i.at("ALTERARPRECO").asString(), "N");
        EXPECT_EQ(i.at("IDENTIFICADO").asString(), "SIM");
        EXPECT_EQ(i.at("TEM_ST").asString(), "N");
        EXPECT_EQ(i.at("LOTECORRETO").asString(), "Y");
        EXPECT_EQ(i.at("FRACIONAMENTO").asInteger(), 1);
        EXPECT_EQ(i.at("PRCUSTO").asCurrency(), Currency()); // the product's cost price is not copied
        // None of these columns is in kNuncaAtribuidas, so the loop at the end also requires each
        // zero to be a stored value and not a NULL.
        for (const char* zero : {"DESCONTO", "SEGURO", "FRETE", "OUTROS", "BASECALCULO", "PORCIPI", "BCIPI", "VALORIPI",
                 "BCPIS", "PORCPIS", "VALORPIS", "BCCOFINS", "PORCCOFINS", "VALORCOFINS", "DESONERACAOICMS",
                 "BC_ICMS_ST", "ALIQ_ICMS_ST", "VALOR_ICMS_ST", "BC_ICMS_ST_RET", "ALIQ_ICMS_ST_RET",
                 "VALOR_ICMS_ST_RET", "VALORICMSSUBSTITUTO", "ALIQ_FCP", "VALOR_FCP", "ALIQ_FCP_ST", "VALOR_FCP_ST",
                 "ALIQ_FCP_ST_RET", "VALOR_FCP_ST_RET", "DIFAL_BC_UF_DEST", "DIFAL_BC_FCP_UF_DEST",
                 "DIFAL_ALIQ_FCP_UF_DEST", "DIFAL_ALIQ_ICMS_UF_DEST", "DIFAL_ALIQ_ICMS_INTER",
                 "DIFAL_ALIQ_ICMS_INTER_PART", "DIFAL_VALOR_FCP_UF_DEST", "DIFAL_VALOR_ICMS_UF_DEST",
                 "DIFAL_VALOR_ICMS_UF_REMET", "DEVOLUCAO_IPI", "PERCALIQSIMPLES", "VALALIQSIMPLES"})
            EXPECT_EQ(i.at(zero).asCurrency(), Currency()) << zero;
        ASSERT_EQ(i.size(), 110u);
        // Checks both ways: a column in either set must be NULL, and any other must hold a value.
        // SALDO is in neither set, since the table's default fills it although the insert leaves
        // it out. nulasDoProduto carries the columns that are NULL only because of the product at
        // hand.
        for (const auto& [coluna, valor] : i)
            EXPECT_EQ(valor.isNull(), kNuncaAtribuidas.contains(coluna) || nulasDoProduto.contains(coluna)) << coluna;
    }

    static TestDatabase* s_db;
    std::unique_ptr<DadosDeTeste> m_janela;
    std::unique_ptr<db::Query> m_produtos;
};

TestDatabase* LancarProdutoNoBanco::s_db = nullptr;

// One product stored under one set of inputs, with the columns expected on the item. Every case
// has the same quantity and total, so only the classification and the ICMS vary.
struct Caso
{
    const char* nome;
    std::int64_t produto;
    // Only "SN" in capitals selects the other set of codes; the case with "sn" expects those of
    // the normal regime.
    std::string_view regime;
    Perfil perfil;
    // When false, base, amount and rate are all expected to be zero, while the CST stays 00.
    bool destacar;
    // The class expected on the item, which can differ from the product's: a sale under "SN" turns
    // both "Base de Cálculo" classes into "Isenta", a transfer keeps them.
    std::string_view cst, tributacao;
    // Base, amount and rate are other than zero only with CST 00 and destacar true: 100 × 18 / 100
    // = 18. Every other code in the table expects three zeros, even when highlighting is asked
    // for.
    std::string_view bc, icms, aliquota;
};
// Products 1 to 6 are worth 2.50 with a stock of 40 at a rate of 18: a total of 100.
const Caso kCasos[] = {
    {"integral destacado", 1, "LP", Perfil::Venda, true, "00", "Base de Cálculo Integral", "100", "18", "18"},
    {"integral sem destaque", 1, "LP", Perfil::Venda, false, "00", "Base de Cálculo Integral", "0", "0", "0"},
    {"reduzida igual à integral", 2, "LP", Perfil::Venda, true, "00", "Base de Cálculo Reduzida", "100", "18", "18"},
    {"reduzida sem destaque", 2, "LP", Perfil::Venda, false, "00", "Base de Cálculo Reduzida", "0", "0", "0"},
    {"transferência destaca igual", 1, "LP", Perfil::Transferencia, true, "00", "Base de Cálculo Integral", "100", "18",
        "18"},
    {"sn minúsculo é regime normal", 1, "sn", Perfil::Venda, true, "00", "Base de Cálculo Integral", "100", "18", "18"},
    {"SN venda integral vira Isenta", 1, "SN", Perfil::Venda, true, "102", "Isenta", "0", "0", "0"},
    {"SN venda reduzida vira Isenta", 2, "SN", Perfil::Venda, true, "102", "Isenta", "0", "0", "0"},
    {"SN transferência integral", 1, "SN", Perfil::Transferencia, true, "400", "Base de Cálculo Integral", "0", "0",
        "0"},
    {"isenta", 3, "LP", Perfil::Venda, true, "40", "Isenta", "0", "0", "0"},
    {"SN isenta", 3, "SN", Perfil::Venda, true, "300", "Isenta", "0", "0", "0"},
    {"não tributada", 4, "LP", Perfil::Transferencia, true, "41", "Não Tributada", "0", "0", "0"},
    {"SN não tributada", 4, "SN", Perfil::Venda, true, "400", "Não Tributada", "0", "0", "0"},
    {"substituição", 5, "LP", Perfil::Venda, true, "60", "Substituição Tributária", "0", "0", "0"},
    {"SN substituição", 5, "SN", Perfil::Venda, true, "500", "Substituição Tributária", "0", "0", "0"},
    {"SN transferência substituição", 5, "SN", Perfil::Transferencia, true, "400", "Substituição Tributária", "0", "0",
        "0"},
    {"sem tributação", 6, "LP", Perfil::Venda, true, "60", "", "0", "0", "0"},
    {"SN sem tributação", 6, "SN", Perfil::Venda, true, "500", "", "0", "0", "0"},
};

// The cases share one items query and one products query, so a value carried over from the item
// before would show up in the next.
TEST_F(LancarProdutoNoBanco, ClassificaEValoraOIcmsDeCadaProduto)
{
    // Raised before each use, so the 18 cases store 2 to 19. With a different number each time, a
    // constant or a leftover in CONFIGURACAONOTA cannot pass.
    std::int64_t tipoNota = 1;
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        Item i = lancar(c.produto, {std::string(c.regime), c.perfil, c.destacar, ++tipoNota});
        EXPECT_EQ(i.at("CST").asString(), c.cst);
        EXPECT_EQ(i.at("TRIBUTACAO").asString(), c.tributacao);
        EXPECT_EQ(i.at("BC").asCurrency(), V(c.bc));
        EXPECT_EQ(i.at("ICMS").asCurrency(), V(c.icms));
        EXPECT_EQ(i.at("ALIQUOTA").asCurrency(), V(c.aliquota));
        // The quantity is the product's whole stock, and 40 × 2.50 gives the 100 expected below.
        EXPECT_EQ(i.at("QUANTIDADE").asCurrency(), V("40"));
        EXPECT_EQ(i.at("VALORUNITARIO").asCurrency(), V("2.50"));
        EXPECT_EQ(i.at("SUBTOTAL").asCurrency(), V("100"));
        EXPECT_EQ(i.at("TOTAL").asCurrency(), V("100"));
        EXPECT_EQ(i.at("CONFIGURACAONOTA").asInteger(), tipoNota);
        // An empty tax class is copied as such, and an empty text is stored as NULL.
        conferirFixos(i, c.tributacao.empty() ? std::set<std::string> {"TRIBUTACAO"} : std::set<std::string> {});
    }
}

TEST_F(LancarProdutoNoBanco, CopiaOsDadosDoProduto)
{
    Item i = lancar(1, {"LP", Perfil::Venda, true, 1});
    EXPECT_EQ(i.at("CODIGOPRODUTO").asString(), "1");
    // Name and presentation are joined by one space.
    EXPECT_EQ(i.at("PRODUTO").asString(), "DIPIRONA 500MG 10 COMP");
    EXPECT_EQ(i.at("UNIDADE").asString(), "CX");
    EXPECT_EQ(i.at("NCM").asString(), "30049099");
    EXPECT_EQ(i.at("ORIGEM").asString(), "2");
    EXPECT_TRUE(i.at("CEST").isNull()) << "o CEST do produto não vai para o item";

    // Without cost price, unit, NCM, origin, presentation or rate: 60% of the sale price cut to cents, the default
    // unit and NCM, national origin, and no ICMS although it is highlighted.
    i = lancar(11, {"LP", Perfil::Venda, true, 1});
    // The presentation is NULL, and the name must come through alone, neither lost nor followed by
    // a space.
    EXPECT_EQ(i.at("PRODUTO").asString(), "SORO FISIOLÓGICO");
    // 60% of 19.99 is 11.994, cut to 11.99.
    EXPECT_EQ(i.at("VALORUNITARIO").asCurrency(), V("11.99"));
    // Worked from the price already cut: 3 × 11.99 = 35.97, where the uncut price would give
    // 35.982.
    EXPECT_EQ(i.at("TOTAL").asCurrency(), V("35.97"));
    EXPECT_EQ(i.at("UNIDADE").asString(), "UN");
    EXPECT_EQ(i.at("NCM").asString(), "30045090");
    EXPECT_EQ(i.at("ORIGEM").asString(), "0");
    EXPECT_EQ(i.at("CST").asString(), "00");
    // A missing rate zeroes the amount and the rate but not the base, unlike an item without
    // highlighting, whose base is zero too.
    EXPECT_EQ(i.at("BC").asCurrency(), V("35.97"));
    EXPECT_EQ(i.at("ICMS").asCurrency(), Currency());
    EXPECT_EQ(i.at("ALIQUOTA").asCurrency(), Currency());
    // Passes no extra NULL columns: the defaults must really be stored where the product has
    // nothing.
    conferirFixos(i);

    // A tax-substitution product gets a CEST from the products query, and still none on the item.
    i = lancar(5, {"LP", Perfil::Venda, true, 1});
    EXPECT_TRUE(i.at("CEST").isNull());
}

// Expected amounts with four decimals for products whose exact results have more. The total is
// also the subtotal and the ICMS base, and each product brings its own rate.
struct Arredondamento
{
    std::int64_t produto;
    std::string_view total, icms;
};
// The ties tell rounding to even from its neighbours: half up would give 0.1563 for product 7, and
// cutting would give 0.0437 for product 8. The ICMS starts from the rounded total, so product 7
// gives 0.1562 × 18 / 100 = 0.028116, stored as 0.0281.
const Arredondamento kArredondamentos[] = {
    {7, "0.1562", "0.0281"}, // 1.25 × 0.125 = 0.15625, to even
    {8, "0.0438", "0.0079"}, // 0.35 × 0.125 = 0.04375, to even
    {9, "1.05", "0.1312"}, // 1.05 × 12.5 / 100 = 0.13125, to even
    {10, "0.2699", "0.0013"}, // 0.0013495 rounded once; rounding the product first would give 0.0014
};

// Subtotal, total and base are checked apart, since each is a column of its own and must carry the
// same rounded amount.
TEST_F(LancarProdutoNoBanco, ProdutosExatosArredondadosUmaVezAoPar)
{
    for (const auto& a : kArredondamentos) {
        SCOPED_TRACE(a.produto);
        Item i = lancar(a.produto, {"LP", Perfil::Venda, true, 1});
        EXPECT_EQ(i.at("SUBTOTAL").asCurrency(), V(a.total));
        EXPECT_EQ(i.at("TOTAL").asCurrency(), V(a.total));
        EXPECT_EQ(i.at("BC").asCurrency(), V(a.total));
        EXPECT_EQ(i.at("ICMS").asCurrency(), V(a.icms));
    }
}

// Item construction and the hook remember where they found each field: a query whose columns come in another
// order must be looked up afresh, not read at the old positions.
TEST_F(LancarProdutoNoBanco, ConsultasComAsColunasEmOutraOrdem)
{
    const EntradasItem e {"LP", Perfil::Venda, true, 1};
    // Stored through the usual queries first, this item is the reference for the comparison and
    // makes the code remember their field positions.
    Item antes = lancar(1, e);

    db::Query produtos(m_janela->Connquintavo);
    // Stock comes first and the code last. The cost price takes the alias VALOR, the name under
    // which the item's unit price is looked up, and CEST is missing, so the item must be built
    // without it.
    produtos.setSql("SELECT ESTOQUEATUAL, ALIQUOTA, TRIBUTACAO, ORIGEMPRODUTO, NCM, UNIDADE, PRODUTO || ' ' || "
                    "APRESENTACAO AS PRODUTO, PRECOCUSTO AS VALOR, CODIGO FROM PRODUTOS WHERE CODIGO = 1");
    produtos.open();
    db::Query itens(m_janela->Connquintavo);
    db::UpdateSql gravacao(m_janela->Connquintavo);
    // The second items query draws on the same generator, so its item gets a number different from
    // the one already stored. The call also sets the query's SQL, which is why the reordered text
    // is put in afterwards.
    ConfigurarItensPendentes(itens, gravacao, m_janela->gerador);
    std::vector<std::string> linhas = TextoTBAuxCadNota();
    // Only the column list is replaced; the FROM and WHERE lines stay as they are.
    linhas[0] = "SELECT ";
    // Counts an unsigned index down: the test sees i before the decrement and the body after it,
    // so the loop runs from the last column to 0 without wrapping round. Column 0 is written last
    // and takes no comma.
    for (std::size_t i = kColunasItem.size(); i-- > 0;)
        linhas[0] += std::string(kColunasItem[i].nome) + (i ? ", " : "");
    itens.setSqlLines(linhas);
    itens.open();
    LancarProduto(produtos, itens, e);
    const std::int64_t numero = itens.fieldByName("ITEM").asInteger();
    auto depois = s_db->rows("SELECT CODIGOPRODUTO, PRODUTO, QUANTIDADE, TOTAL, ICMS, UNIDADE, ORIGEM, LOTECORRETO, "
                             "CSTIPI FROM AUXCADASTRANOTA WHERE CAIXA = 888888 AND ITEM = "
        + std::to_string(numero));
    ASSERT_EQ(depois.size(), 1u);
    // In the order of the SELECT above, because the comparison pairs them by index. ITEM is left
    // out, as it differs from one item to the other.
    const char* nomes[]
        = {"CODIGOPRODUTO", "PRODUTO", "QUANTIDADE", "TOTAL", "ICMS", "UNIDADE", "ORIGEM", "LOTECORRETO", "CSTIPI"};
    for (std::size_t i = 0; i < std::size(nomes); ++i)
        EXPECT_EQ(depois[0][i], antes.at(nomes[i])) << nomes[i];

    // And back to the program's own queries.
    Item outra = lancar(1, e);
    // By now the positions were last found in the reordered queries, so they must be looked up
    // again for these.
    EXPECT_EQ(outra.at("TOTAL"), antes.at("TOTAL"));
    EXPECT_EQ(outra.at("CODIGOPRODUTO"), antes.at("CODIGOPRODUTO"));
}

// A query made where a destroyed one lived, with its columns in another order, is not read at the old positions.
TEST_F(LancarProdutoNoBanco, ConsultaNovaNoLugarDeOutraDestruida)
{
    const EntradasItem e {"LP", Perfil::Venda, true, 1};
    // The two texts differ only in that cost price and stock trade places. Both are numbers, so
    // reading at the old positions would raise no error but silently swap 1.05 and 1.
    const char* kOrdens[] = {
        "SELECT CODIGO, PRODUTO, PRECOCUSTO AS VALOR, UNIDADE, NCM, ORIGEMPRODUTO, TRIBUTACAO, ALIQUOTA, "
        "ESTOQUEATUAL FROM PRODUTOS WHERE CODIGO = 9",
        "SELECT CODIGO, PRODUTO, ESTOQUEATUAL, UNIDADE, NCM, ORIGEMPRODUTO, TRIBUTACAO, ALIQUOTA, "
        "PRECOCUSTO AS VALOR FROM PRODUTOS WHERE CODIGO = 9",
    };
    // emplace builds each query inside the optional itself, so the second has the address of the
    // first. Remembering positions by address alone would take the two for the same query.
    std::optional<db::Query> produtos; // the same storage for both queries
    std::vector<std::pair<db::Value, db::Value>> lidos;
    for (const char* sql : kOrdens) {
        produtos.emplace(m_janela->Connquintavo);
        produtos->setSql(sql);
        produtos->open();
        LancarProduto(*produtos, m_janela->TBAuxCadNota, e);
        // Taken while the items query still stands on the item just stored, before the next round
        // appends another.
        lidos.emplace_back(m_janela->TBAuxCadNota.fieldByName("QUANTIDADE").value(),
            m_janela->TBAuxCadNota.fieldByName("VALORUNITARIO").value());
        produtos.reset();
    }
    // Product 9: cost 1.05, stock 1, whichever place the columns take.
    for (const auto& [quantidade, valor] : lidos) {
        EXPECT_EQ(quantidade.asCurrency(), V("1"));
        EXPECT_EQ(valor.asCurrency(), V("1.05"));
    }
}

TEST_F(LancarProdutoNoBanco, ConsultaDeProdutosSoTrazEstoquePositivoEValorDeUmCentavo)
{
    // A set, so the check depends on which products come and not on their order.
    std::set<std::int64_t> codigos;
    for (m_produtos->first(); !m_produtos->eof(); m_produtos->next())
        codigos.insert(m_produtos->fieldByName("CODIGO").asInteger());
    // Product 21 costs exactly 0.01 and 27 has a stock of 0.001, both just inside; 24 at 0.0099
    // falls short. Stocks of zero, NULL and -1 keep out 20, 22 and 23. Product 11 passes on 60% of
    // its sale price, but 26 does not although it sells at 10.00: a cost of zero is taken as it
    // is, and only a NULL one is replaced. Product 25 has neither price.
    EXPECT_EQ(codigos, (std::set<std::int64_t> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 27}));
    EXPECT_EQ(m_produtos->fieldCount(), 10u);
}

} // namespace
