/*
 * Checks how CadastrarNota turns the window's data into one call of the registration procedure,
 * and what it does when that call fails. DadosDaJanela gives a baseline window and
 * EsperadoDaJanela the parameters it must produce; the tests adjust a copy of the first and patch
 * the second to match. CadastrarNotaParametros reads the received parameters back from CHAMADAS,
 * while CadastrarNotaNoBanco looks at the note tables that the store's procedure fills. A Janela
 * is built from the database's params and collects the messages shown. Each database lives for its
 * whole suite, so SetUp clears only the tables a test writes to.
 */
#include "generation/CadastrarNota.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/ProcedimentoGravador.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using db::Value;
using testsupport::TestDatabase;
using namespace std::chrono_literals;

namespace db {
// GoogleTest finds this printer by argument-dependent lookup, which is why it sits in namespace db
// next to Value. Text is quoted so that a failed comparison tells the text "55" from the integer
// 55, and an empty text from NULL.
void PrintTo(const Value& v, std::ostream* os)
{
    if (v.isNull())
        *os << "NULL";
    else if (v.kind() == Value::Kind::Text)
        *os << '"' << v.asString() << '"';
    else
        *os << v.asString();
}
}

namespace {

// One pending item of the cash register with a value of its own in every summed column.
constexpr const char* kItemComTodasAsSomas
    = "INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, TOTAL, DESCONTO, BC, ICMS, BC_ICMS_ST, VALOR_ICMS_ST, VALOR_FCP, "
      "VALOR_FCP_ST, VALOR_FCP_ST_RET, BCIPI, VALORIPI, DEVOLUCAO_IPI, DESONERACAOICMS, SEGURO, FRETE, OUTROS, "
      "BCPIS, VALORPIS, BCCOFINS, VALORCOFINS, DIFAL_VALOR_FCP_UF_DEST, DIFAL_VALOR_ICMS_UF_DEST, "
      "DIFAL_VALOR_ICMS_UF_REMET) VALUES (888888, 1, 100.0001, 4, 90.02, 16.03, 11.04, 1.05, 0.06, 0.07, 0.08, 9, "
      "0.09, 0.10, 0.11, 0.12, 0.13, 0.14, 50.15, 0.16, 51.17, 0.18, 0.19, 0.20, 0.21)";

// A fixed day that feeds both the window's hoje and the expected DATANOTA and DATAEMISSAO, so the
// result does not depend on when the test runs.
constexpr db::Date kHoje = 2024y / std::chrono::March / 15;

// Returned by value, so a test can change its own copy. Changing a value here means changing
// EsperadoDaJanela too, since the two describe the same note.
DadosNota DadosDaJanela()
{
    DadosNota d;
    d.destinatario = "Farmácia São João Ltda";
    d.endereco = "Rua da Bahia";
    // Number and IBGE code are held as text, as typed; the procedure is expected to get them as
    // the integers 120 and 3106200.
    d.numero = "120";
    // An empty complement has to reach the procedure as NULL, not as an empty text.
    d.complemento = "";
    d.bairro = "Centro";
    d.cidade = "Belo Horizonte";
    d.codigoIbge = "3106200";
    d.estado = "MG";
    d.cep = "30160-011";
    d.cpfCnpj = "11.222.333/0001-81";
    d.inscricaoEstadual = "062.307.904/0081";
    // The phone mask with nothing typed in. Unlike an empty field it is not turned into NULL:
    // TELEFONE is expected to carry these blanks and signs unchanged.
    d.telefone = "(  )    -    ";
    d.email = "compras@saojoao.com.br";
    d.informacoesAdicionais = "Transferência de estoque\r\nSem valor comercial";
    d.perfil = Perfil::Venda;
    d.codigoTipoNota = Value::integer(3);
    // Together with regime "SN" this CFOP gives ENQUADRAMENTO "S", PERFILDESTINATARIO 1 and
    // TIPOPAGAMENTO "DINHEIRO" in the expected map.
    d.cfopMesmoEstado = Value::integer(5405);
    d.regime = "SN";
    d.hoje = kHoje;
    return d;
}

Value T(const char* texto)
{
    return Value::text(texto);
}
Value I(std::int64_t n)
{
    return Value::integer(n);
}
// Takes the amount as text, so an expected value such as 100.0001 never passes through a
// floating-point literal.
Value A(const char* valor)
{
    return Value::amount(Currency::parse(valor));
}

// What the procedure receives for the window above, a sale under the simplified regime with CFOP 5405.
std::map<std::string, Value> EsperadoDaJanela()
{
    // The sums come from the single row of kItemComTodasAsSomas, whose distinct values expose a
    // swapped column. TOTALGERALNOTA is 100.0001 + 1.05 + 0.07 + 0.12 + 0.13 + 0.14 + 0.09 + 0.10
    // = 101.7001. The 0.09 of IPI counts there although VALORIPINOTA itself is 0, and the item's
    // discount of 4 is neither subtracted nor sent in DESCONTONOTA. FCP (0.06), retained FCP ST
    // (0.08) and the ICMS relief (0.11) travel in their own parameters but stay out of the total.
    return {
        {"CAIXA", I(888888)},
        {"CONFIGURACAONOTA", I(3)},
        {"TIPOVENDA", T("V")},
        {"DATANOTA", Value::date(kHoje)},
        {"DATAEMISSAO", Value::date(kHoje)},
        {"CPFCNPJ", T("11.222.333/0001-81")},
        {"INSCRICAOESTADUAL", T("062.307.904/0081")},
        {"NOME", T("Farmácia São João Ltda")},
        {"ENDERECO", T("Rua da Bahia")},
        {"ENDER_NUMERO", I(120)},
        {"ENDER_COMPLEMENTO", Value()},
        {"BAIRRO", T("Centro")},
        {"CIDADE", T("Belo Horizonte")},
        {"CODCIDADEIBGE", I(3106200)},
        {"ESTADO", T("MG")},
        {"CEP", T("30160-011")},
        {"TELEFONE", T("(  )    -    ")},
        {"EMAIL", T("compras@saojoao.com.br")},
        {"MODELONOTAFISCAL", T("55")},
        {"SERIENOTAFISCAL", T("2")},
        {"SUBSERIENOTAFISCAL", Value()},
        {"NUMERONOTAFISCAL", I(0)},
        {"TOTALPRODUTOSNOTA", A("100.0001")},
        {"DESCONTONOTA", A("0")},
        {"BCIPINOTA", A("0")},
        {"VALORIPINOTA", A("0")},
        {"VALORIPIDEVOLNOTA", A("0.10")},
        {"BASECALCULOICMSNOTA", A("90.02")},
        {"VALORICMSNOTA", A("16.03")},
        {"BASECALCULOICMSSTNOTA", A("11.04")},
        {"VALORICMSSTNOTA", A("1.05")},
        {"SEGUROSNOTA", A("0.12")},
        {"FRETENOTA", A("0.13")},
        {"OUTROSNOTA", A("0.14")},
        {"RESSARCIMENTO", A("0")},
        {"COMPLEMENTO", A("0")},
        {"BCPISNOTA", A("50.15")},
        {"VALORPISNOTA", A("0.16")},
        {"BCCOFINSNOTA", A("51.17")},
        {"VALORCOFINSNOTA", A("0.18")},
        {"VALOR_FCP_UF_DEST_NOTA", A("0.19")},
        {"VALOR_ICMS_UF_DEST_NOTA", A("0.20")},
        {"VALOR_ICMS_UF_REMET_NOTA", A("0.21")},
        {"VALOR_FCP_NOTA", A("0.06")},
        {"VALOR_FCP_ST_NOTA", A("0.07")},
        {"VALOR_FCP_ST_RETIDO_NOTA", A("0.08")},
        {"VALORDESONERACAOICMS", A("0.11")},
        // products, ICMS ST, FCP ST, insurance, freight, other expenses, IPI and returned IPI
        {"TOTALGERALNOTA", A("101.7001")},
        {"TIPOFRETE", I(9)},
        {"CHAVENFE", Value()},
        {"INFORMACOESADICIONAIS", T("Transferência de estoque\r\nSem valor comercial")},
        {"NFE", T("Y")},
        {"STATUSNFE", T("G")},
        {"ENQUADRAMENTO", T("S")},
        {"FINALIDADE", T("N")},
        {"CODIGOOPERADOR", I(0)},
        {"LANCFINANCEIROFATURA", I(0)},
        {"PERFILDESTINATARIO", I(1)},
        {"FORMAVENDA", T("P")},
        {"PERFILCONSUMIDOR", T("C")},
        {"FORMAPAGAMENTO", T("DI")},
        {"TIPOPAGAMENTO", T("DINHEIRO")},
        {"TRANSPCNPJ", Value()},
        {"TRANSPINSCRICAOESTADUAL", Value()},
        {"TRANSPRAZAOSOCIAL", Value()},
        {"TRANSPENDERECO", Value()},
        {"TRANSPCIDADE", Value()},
        {"TRANSPUF", Value()},
    };
}

// The store's data as the program wires it, and the messages the registration shows.
struct Janela : DadosDeTeste
{
    std::vector<std::string> mensagens;
    // The callback captures this and appends to the mensagens of the object it was built in. The
    // tests build each Janela in place; a copied one would still write into the original's list.
    std::function<void(const std::string&)> mostrar = [this](const std::string& m) { mensagens.push_back(m); };

    using DadosDeTeste::DadosDeTeste;

    // Hands over the procedure and the summing query inherited from DadosDeTeste. The default
    // series "2" is the one EsperadoDaJanela expects in SERIENOTAFISCAL, so a test passing another
    // must patch that entry.
    bool Cadastrar(const DadosNota& dados, const std::string& serie = "2")
    {
        return CadastrarNota(ProcCadastraNota, TBCalculaValores, dados, serie, mostrar);
    }
};

} // namespace

// Shares one database among its tests. The pending item is inserted once and never removed,
// because each registration here sums that same row; only the recorded calls are cleared.
class CadastrarNotaParametros : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->runScript(testsupport::ScriptProcedimentoGravador());
        s_db->execute(kItemComTodasAsSomas);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Clears the recorded calls before each test, so that row counts and indexes refer to the
    // calls of that test alone.
    void SetUp() override { s_db->execute("DELETE FROM CHAMADAS"); }

    // The column list has to follow the order of kParametrosDoCadastro, because ConfereChamada
    // pairs values with names by position. ORDER BY is needed since the server promises no row
    // order without it.
    static std::vector<std::vector<Value>> Chamadas()
    {
        return s_db->rows("SELECT " + testsupport::ListaDosParametros("") + " FROM CHAMADAS ORDER BY ORDEM");
    }

    // Compares one recorded call with the expected map and names the parameter on a mismatch.
    // Looking up with at() throws when a parameter has no expected value, so one added to
    // kParametrosDoCadastro cannot go by uncompared.
    static void ConfereChamada(const std::vector<Value>& recebido, const std::map<std::string, Value>& esperado)
    {
        // Guards the indexing below. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(recebido.size(), std::size(testsupport::kParametrosDoCadastro));
        for (std::size_t i = 0; i < recebido.size(); ++i)
            EXPECT_EQ(recebido[i], esperado.at(testsupport::kParametrosDoCadastro[i].nome))
                << testsupport::kParametrosDoCadastro[i].nome;
    }

    static TestDatabase* s_db;
};

TestDatabase* CadastrarNotaParametros::s_db = nullptr;

// One variation of the baseline: ajuste changes the window and diferencas names only the
// parameters that change with it. A parameter not named must keep its baseline value, so side
// effects show up as failures.
struct CasoParametros
{
    const char* nome;
    std::function<void(DadosNota&)> ajuste;
    std::vector<std::pair<std::string, Value>> diferencas; // from what the unchanged window gives
};

// The memo's lines reach the note separated the Windows way, and come back to the memo as they were.
TEST(InformacoesAdicionais, LinhasDoMemoNaNotaEDeVolta)
{
    struct Caso
    {
        const char* memo;
        const char* nota;
    };
    // Leading, trailing and doubled line breaks must survive: "\n\nfim\n" becomes
    // "\r\n\r\nfim\r\n", with no line dropped or added. The accented case checks that the
    // conversion leaves multi-byte characters alone.
    const Caso kCasos[] = {
        {"", ""},
        {"uma linha", "uma linha"},
        {"linha 1\nlinha 2", "linha 1\r\nlinha 2"},
        {"\n\nfim\n", "\r\n\r\nfim\r\n"},
        {"Farmácia\nSão Paulo", "Farmácia\r\nSão Paulo"},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.memo);
        // Both directions use the same pair, so converting to the note and back must return
        // exactly the memo's text.
        EXPECT_EQ(InformacoesDoMemo(c.memo), c.nota);
        EXPECT_EQ(MemoDasInformacoes(c.nota), c.memo);
    }
}

// Runs each variation through a complete registration and compares the full parameter list, not
// just the fields that were touched.
TEST_F(CadastrarNotaParametros, ValoresQueOProcedimentoRecebe)
{
    // Read together, the cases give the rules. TIPOPAGAMENTO is "DINHEIRO" for the sales with CFOP
    // 5405, 5102 and 5403, and NULL for 6102, for a null CFOP and for the transfer. With regime
    // "SN" the CFOP 6102 still leaves ENQUADRAMENTO "S" and PERFILDESTINATARIO 1.
    const CasoParametros kCasos[] = {
        {"venda, Simples Nacional, CFOP 5405", [](DadosNota&) {}, {}},
        {"transferência, regime SE, CFOP 5152",
            [](DadosNota& d) {
                // A transfer changes the sale type, selling form, consumer profile and payment
                // form at once; regime "SE" accounts for ENQUADRAMENTO "R".
                d.perfil = Perfil::Transferencia;
                d.regime = "SE";
                d.cfopMesmoEstado = I(5152);
            },
            {{"TIPOVENDA", T("N")}, {"ENQUADRAMENTO", T("R")}, {"PERFILDESTINATARIO", I(0)}, {"FORMAVENDA", T("N")},
                {"PERFILCONSUMIDOR", T("N")}, {"FORMAPAGAMENTO", T("SP")}, {"TIPOPAGAMENTO", Value()}}},
        {"regime em minúsculas, CFOP 5102",
            [](DadosNota& d) {
                // The regime in small letters is not taken for "SN": ENQUADRAMENTO falls to "N"
                // and PERFILDESTINATARIO to 0, the same result as for "LP" and for an empty
                // regime.
                d.regime = "sn";
                d.cfopMesmoEstado = I(5102);
            },
            {{"ENQUADRAMENTO", T("N")}, {"PERFILDESTINATARIO", I(0)}}},
        {"outro regime, CFOP 5403",
            [](DadosNota& d) {
                d.regime = "LP";
                d.cfopMesmoEstado = I(5403);
            },
            {{"ENQUADRAMENTO", T("N")}, {"PERFILDESTINATARIO", I(0)}}},
        {"regime vazio, CFOP nulo",
            [](DadosNota& d) {
                d.regime = "";
                // A null CFOP is accepted: the call still succeeds without a message, and only the
                // values derived from it change.
                d.cfopMesmoEstado = Value();
            },
            {{"ENQUADRAMENTO", T("N")}, {"PERFILDESTINATARIO", I(0)}, {"TIPOPAGAMENTO", Value()}}},
        {"venda para outro estado, CFOP 6102", [](DadosNota& d) { d.cfopMesmoEstado = I(6102); },
            {{"TIPOPAGAMENTO", Value()}}},
        {"e-mail vazio, número com espaços à esquerda",
            [](DadosNota& d) {
                d.email = "";
                // Leading spaces are skipped by the conversion, so ENDER_NUMERO stays 120 and
                // needs no entry in the differences. A trailing space is refused, as
                // NumeroQueNaoConverteNaoEApanhado shows.
                d.numero = "  120";
            },
            {{"EMAIL", Value()}}},
        {"telefone e complemento preenchidos, informações vazias",
            [](DadosNota& d) {
                d.telefone = "(31)3222-4455";
                d.complemento = "Loja 2";
                d.numero = "7";
                d.codigoIbge = "3550308";
                // Empty additional information arrives as NULL, like an empty e-mail or
                // complement.
                d.informacoesAdicionais = "";
            },
            {{"TELEFONE", T("(31)3222-4455")}, {"ENDER_COMPLEMENTO", T("Loja 2")}, {"ENDER_NUMERO", I(7)},
                {"CODCIDADEIBGE", I(3550308)}, {"INFORMACOESADICIONAIS", Value()}}},
    };
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        // SetUp runs once per test, not once per case, so the loop must clear the recorded calls
        // itself or the count of one below would fail from the second case on.
        s_db->execute("DELETE FROM CHAMADAS");
        DadosNota dados = DadosDaJanela();
        caso.ajuste(dados);
        std::map<std::string, Value> esperado = EsperadoDaJanela();
        // Using at() makes a misspelt parameter name throw; operator[] would quietly add an entry
        // that ConfereChamada never reads.
        for (const auto& [nome, valor] : caso.diferencas)
            esperado.at(nome) = valor;

        Janela janela(s_db->params());
        EXPECT_TRUE(janela.Cadastrar(dados));
        EXPECT_TRUE(janela.mensagens.empty());
        auto chamadas = Chamadas();
        // Has to be an ASSERT, since chamadas[0] is read next.
        ASSERT_EQ(chamadas.size(), 1u);
        ConfereChamada(chamadas[0], esperado);
    }
}

// Registers twice through the same Janela, to show that the first call leaves nothing behind that
// alters the parameters of the second and that no transaction stays open.
TEST_F(CadastrarNotaParametros, DuasNotasDaMesmaJanelaLevamOsMesmosDados)
{
    Janela janela(s_db->params());
    const DadosNota dados = DadosDaJanela();
    EXPECT_TRUE(janela.Cadastrar(dados, "7"));
    EXPECT_TRUE(janela.Cadastrar(dados, "7"));

    auto chamadas = Chamadas();
    ASSERT_EQ(chamadas.size(), 2u);
    std::map<std::string, Value> esperado = EsperadoDaJanela();
    // Only the series departs from the baseline, which also shows that the argument is passed on
    // rather than fixed at "2".
    esperado.at("SERIENOTAFISCAL") = T("7");
    ConfereChamada(chamadas[0], esperado);
    ConfereChamada(chamadas[1], esperado);
    EXPECT_FALSE(janela.TransCadastraNota.active());
}

// A number that does not convert leaves CadastrarNota as a ConversionError. It is not turned into
// a message and a false result, as a failure of the procedure is, and no call is recorded.
TEST_F(CadastrarNotaParametros, NumeroQueNaoConverteNaoEApanhado)
{
    const std::pair<const char*, std::function<void(DadosNota&)>> kCasos[] = {
        {"número com letra", [](DadosNota& d) { d.numero = "12a"; }},
        {"número com espaço depois", [](DadosNota& d) { d.numero = "120 "; }},
        {"código IBGE vazio", [](DadosNota& d) { d.codigoIbge = ""; }},
    };
    // One Janela serves the three cases on purpose: the second and third calls start with the
    // transaction that the earlier failure left open, and must fail in the same way.
    Janela janela(s_db->params());
    for (const auto& [nome, ajuste] : kCasos) {
        SCOPED_TRACE(nome);
        DadosNota dados = DadosDaJanela();
        ajuste(dados);
        EXPECT_THROW(janela.Cadastrar(dados), ConversionError);
        EXPECT_TRUE(janela.mensagens.empty());
        EXPECT_TRUE(Chamadas().empty());
    }
    // The transaction the failed call started is still open; the next call goes on in it and commits.
    EXPECT_TRUE(janela.TransCadastraNota.active());
    EXPECT_TRUE(janela.Cadastrar(DadosDaJanela()));
    EXPECT_EQ(Chamadas().size(), 1u);
}

// The store's own registration procedure.
class CadastrarNotaNoBanco : public ::testing::Test
{
protected:
    // Code 3 and CFOP 5405 of the inserted configuration match codigoTipoNota and cfopMesmoEstado
    // in DadosDaJanela. The trigger stays for the whole suite but acts only on a product called
    // RECUSADO, so the successful test is not affected.
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        // Refuses an item by its product name, after the note's header has been inserted.
        s_db->runScript("CREATE EXCEPTION E_ITEM_RECUSADO 'Item recusado: @1';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER ITEM_RECUSADO FOR NOTASENTRADASESAIDASITENS BEFORE INSERT AS\n"
                        "BEGIN\n"
                        "    IF (NEW.PRODUTO = 'RECUSADO') THEN EXCEPTION E_ITEM_RECUSADO USING (NEW.PRODUTO);\n"
                        "END^\n"
                        "SET TERM ; ^\n"
                        "COMMIT;\n");
        s_db->execute("INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO) "
                      "VALUES (3, 'VENDA DE MERCADORIA', 'S', 'P', 5405)");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Removes notes and pending items alike, so that the counts in a test cover only what it
    // inserted itself.
    void SetUp() override
    {
        s_db->execute("DELETE FROM NOTASENTRADASESAIDAS");
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
    }

    // Adds one pending item of quantity 1, using the item number as product code too. The texts
    // are spliced into the statement as written: produto must hold no apostrophe, and total needs
    // a decimal point, as in "5.50".
    static void Pendente(int caixa, int item, const char* produto, const char* total)
    {
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO, PRODUTO, QUANTIDADE, TOTAL) VALUES ("
            + std::to_string(caixa) + ", " + std::to_string(item) + ", '" + std::to_string(item) + "', '" + produto
            + "', 1, " + total + ")");
    }
    static std::int64_t Contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    static TestDatabase* s_db;
};

TestDatabase* CadastrarNotaNoBanco::s_db = nullptr;

// Registers two items and checks the header, the copied items and that the pending rows are still
// there.
TEST_F(CadastrarNotaNoBanco, UmaNotaComSeusDoisItens)
{
    Pendente(888888, 1, "DIPIRONA 500MG", "10.00");
    Pendente(888888, 2, "SORO FISIOLOGICO", "5.50");
    // Belongs to register 1 and must be left out: the note is to have 2 items and 10.00 + 5.50 =
    // 15.50, not 3 items and 114.50.
    Pendente(1, 1, "DE OUTRO CAIXA", "99.00");

    Janela janela(s_db->params());
    EXPECT_TRUE(janela.Cadastrar(DadosDaJanela()));
    EXPECT_TRUE(janela.mensagens.empty());

    auto notas = s_db->rows("SELECT SEQUENCIAL, QUANTIDADEITENS, TOTALPRODUTOSNOTA, TOTALGERALNOTA, NOME, "
                            "NUMERONOTAFISCAL, SERIENOTAFISCAL, TIPOPAGAMENTO, CHAVENFE FROM NOTASENTRADASESAIDAS");
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0][1], I(2));
    EXPECT_EQ(notas[0][2], A("15.50"));
    // Equals the product total because Pendente fills none of the other summed columns, which must
    // therefore count as zero rather than make the sum NULL.
    EXPECT_EQ(notas[0][3], A("15.50"));
    EXPECT_EQ(notas[0][4], T("Farmácia São João Ltda"));
    EXPECT_EQ(notas[0][5], I(0));
    EXPECT_EQ(notas[0][6], T("2"));
    EXPECT_EQ(notas[0][7], T("DINHEIRO"));
    EXPECT_EQ(notas[0][8], Value());
    // The items are found through the SEQUENCIAL the new header received, so this also proves that
    // they are linked to it.
    auto itens = s_db->rows("SELECT ITEM, PRODUTO, TOTAL FROM NOTASENTRADASESAIDASITENS WHERE SEQUENCIAL = "
        + notas[0][0].asString() + " ORDER BY ITEM");
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0][1], T("DIPIRONA 500MG"));
    EXPECT_EQ(itens[1][1], T("SORO FISIOLOGICO"));
    EXPECT_EQ(itens[1][2], A("5.50"));
    // Clearing the pending items is the run's job, after the registration.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 2);
}

// One failing registration: the pending items to insert and the piece of text the shown message
// must contain. The number of pairs is also the number of pending rows expected afterwards.
struct CasoFalha
{
    const char* nome;
    std::vector<std::pair<const char*, const char*>> pendentes; // product, total
    const char* trecho; // of the server's message
};

// When the procedure fails, CadastrarNota returns false, shows one message and ends its
// transaction, so neither a header nor a loss of pending items remains.
TEST_F(CadastrarNotaNoBanco, FalhaDoProcedimentoMostraAMensagemEDeixaOsItens)
{
    // In the first case item 1 goes in and item 2 is refused by the trigger, so a header already
    // exists and has to be undone. In the second the procedure refuses the empty register itself.
    const CasoFalha kCasos[] = {
        {"item recusado depois do cabeçalho", {{"DIPIRONA 500MG", "10.00"}, {"RECUSADO", "5.50"}},
            "Item recusado: RECUSADO"},
        {"nenhum item pendente", {}, "Nenhum item pendente para o caixa 888888"},
    };
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        // Removes the items left by the previous case, which a failed registration keeps by
        // design. The notes need no clearing, since each case must end with none.
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        int item = 0;
        for (const auto& [produto, total] : caso.pendentes)
            Pendente(888888, ++item, produto, total);

        Janela janela(s_db->params());
        EXPECT_FALSE(janela.Cadastrar(DadosDaJanela()));
        ASSERT_EQ(janela.mensagens.size(), 1u);
        const std::string& mensagem = janela.mensagens[0];
        const std::string fixo = "Falha na operação!!! Anote a mensagem abaixo e envie para o suporte: \r\n";
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(mensagem.rfind(fixo, 0), 0u) << mensagem;
        // The search starts after the fixed part, so the fragment has to come from the text the
        // server supplied.
        EXPECT_NE(mensagem.find(caso.trecho, fixo.size()), std::string::npos) << mensagem;
        EXPECT_FALSE(janela.TransCadastraNota.active());
        EXPECT_EQ(Contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0) << "o cabeçalho foi desfeito";
        EXPECT_EQ(Contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"),
            static_cast<std::int64_t>(caso.pendentes.size()));
    }
}
