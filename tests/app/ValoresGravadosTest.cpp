/*
 * Fills the recipient in the program's main window, presses its run button and compares what
 * arrives in the database with tables of expected values. One fixture keeps the registration
 * working and copies each pending item through a trigger, so that items, notes and failures can be
 * read back; the other puts a recording procedure in the registration's place and reads its
 * parameters. Both share one database per suite through a static pointer, and clear rows before
 * each test. The company's row must be updated before the window opens, because the window reads
 * it at start. Captured messages stand for the operator's answers and show how a run ended.
 */
#include "app/Gauge.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "search/FPesquisaIBGE.h"
#include "tests/app/JanelaAberta.h"
#include "tests/support/ProcedimentoGravador.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using db::Value;
using testsupport::TestDatabase;

namespace db {
// GoogleTest finds this by argument-dependent lookup, which is why it sits in namespace db beside
// Value. Text is printed in quotes, so a failed comparison tells the text "9" from the number 9,
// and a null from a text that reads NULL.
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

// What reaches the database through the window, as an operator sets it up: the profile, the note type, "Destacar
// ICMS", the company's regime and search mode, and every recipient box. The window runs as the program's own
// database user, with the README's rights only.

// A company, two note types whose codes are not their places in the list, and the municipalities of a search.
constexpr const char* kLoja = R"(
INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL, ESTADO, SPEDREGIMETRIBUTARIO, ENTERPARAPESQUISAR)
VALUES (1, 'FARMACIA TESTE', 'SP', 'LP', 'N');
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (5, 'TRANSFERENCIA', 'S', 'P', 5152, 6152);
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (9, 'VENDA', 'S', 'P', 5102, 6102);
INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (3550308, 'São Paulo', 'SP');
INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (2924009, 'Paulo Afonso', 'BA');
INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (3304557, 'Rio de Janeiro', 'RJ');
COMMIT;
)";

// Indexed by the combo's position: 0 gives 5 and 1 gives 9, matching the two inserts above. No
// code equals a position, so storing the position in place of the code would show.
constexpr int kCodigosDosTipos[] = {5, 9}; // in the list's order

// Every pending item the program stores, as it stores it; and a registration that fails on demand.
constexpr const char* kCapturaEFalha = R"(
CREATE TABLE ITENS_GRAVADOS (CODIGOPRODUTO VARCHAR(20), CST VARCHAR(3), BC NUMERIC(15,4), ICMS NUMERIC(15,4),
    ALIQUOTA NUMERIC(15,4), TRIBUTACAO VARCHAR(30), CONFIGURACAONOTA INTEGER);
CREATE EXCEPTION E_TESTE_FALHA 'falha de teste na nota';
CREATE SEQUENCE G_TESTE_NOTAS;
CREATE SEQUENCE G_TESTE_FALHAR_EM;
COMMIT;
SET TERM ^;
CREATE TRIGGER T_ITENS_GRAVADOS FOR AUXCADASTRANOTA AFTER INSERT AS
BEGIN
  INSERT INTO ITENS_GRAVADOS VALUES (NEW.CODIGOPRODUTO, NEW.CST, NEW.BC, NEW.ICMS, NEW.ALIQUOTA, NEW.TRIBUTACAO,
      NEW.CONFIGURACAONOTA);
END^
-- Fails the registration whose number (counted across rollbacks) equals G_TESTE_FALHAR_EM; 0 never fails.
CREATE TRIGGER T_TESTE_FALHA FOR NOTASENTRADASESAIDAS BEFORE INSERT AS
BEGIN
  IF (GEN_ID(G_TESTE_NOTAS, 1) = GEN_ID(G_TESTE_FALHAR_EM, 0)) THEN EXCEPTION E_TESTE_FALHA;
END^
SET TERM ;^
GRANT INSERT ON ITENS_GRAVADOS TO TRIGGER T_ITENS_GRAVADOS;
GRANT USAGE ON SEQUENCE G_TESTE_NOTAS TO TRIGGER T_TESTE_FALHA;
GRANT USAGE ON SEQUENCE G_TESTE_FALHAR_EM TO TRIGGER T_TESTE_FALHA;
GRANT USAGE ON EXCEPTION E_TESTE_FALHA TO TRIGGER T_TESTE_FALHA;
COMMIT;
)";

// One product per tax class. bc and icms are what the item carries when its ICMS is highlighted: the whole total
// as the base (a reduced base too) at the product's rate.
struct Produto
{
    // Runs from 1 upwards in array order, so that rows sorted by product code line up with
    // kProdutos.
    int codigo;
    // Goes to PRODUTOS.TRIBUTACAO as written, accents included, and names the case in the test's
    // trace.
    const char* tributacao;
    // Cost times stock is the item's total: 10.00 x 2 gives 20 for the first product.
    const char* custo;
    const char* estoque;
    const char* aliquota;
    const char* bc;
    const char* icms;
};
// The order carries meaning: the first two are the classes that can carry ICMS, and the lists of
// situation codes follow the same positions. The second product has 5.00 x 3 = 15 as its base and
// 12% of that, 1.8, as its ICMS.
constexpr Produto kProdutos[] = {
    {1, "Base de Cálculo Integral", "10.00", "2", "18", "20", "3.6"},
    {2, "Base de Cálculo Reduzida", "5.00", "3", "12", "15", "1.8"},
    {3, "Isenta", "4.00", "1", "18", "0", "0"},
    {4, "Não Tributada", "3.00", "1", "18", "0", "0"},
    {5, "Substituição Tributária", "2.00", "5", "18", "0", "0"},
};

// The sale price is a fixed 99, far from any cost, so a run that priced items by it would show at
// once: 198 instead of 20 for the first product. Numbers go in unquoted and must be valid SQL
// literals; bc and icms are expectations and stay out of the statement.
std::string InserirProduto(const Produto& p)
{
    return "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, PRECOVENDA, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) VALUES ("
        + std::to_string(p.codigo) + ", 'PRODUTO " + std::to_string(p.codigo) + "', " + p.custo + ", 99, '"
        + p.tributacao + "', " + p.aliquota + ", " + p.estoque + ");\n";
}

// The situation codes of the five classes above, in their order.
using Csts = std::vector<std::string>;
// Read with the same index as kProdutos, so a product added there needs an entry in each of these
// three lists, or the test reads past their end.
const Csts kCstRegimeNormal = {"00", "00", "40", "41", "60"};
const Csts kCstSimplesVenda = {"102", "102", "300", "400", "500"};
// A transfer under the simplified regime has one code whatever the product's tax class.
const Csts kCstSimplesTransferencia = {"400", "400", "400", "400", "400"};

// Parses decimal text, so that 3.6 is compared as an amount and never passes through a
// floating-point literal.
Currency C(const char* valor)
{
    return Currency::parse(valor);
}

// A recipient with a value of its own in every box, all valid, so that two boxes swapped show.
void PreencherDestinatario(TFrmPrincipal& j)
{
    j.EdtDestinatario->setText(QStringLiteral("Drogaria Destino Ltda"));
    j.EdtEndereco->setText(QStringLiteral("Avenida Paulista"));
    // Digits only, because the registration receives the number as an integer; "15A" is refused in
    // the focus test below.
    j.EdtNumero->setText(QStringLiteral("1578"));
    j.EdtComplemento->setText(QStringLiteral("Conjunto 42"));
    j.EdtBairro->setText(QStringLiteral("Bela Vista"));
    // The code, city and state agree with each other and with the São Paulo row in kLoja. A change
    // to one of them has to carry over to the others, to the CEP and to the expected parameters.
    j.EdtCodIBGE->setText(QStringLiteral("3550308"));
    j.EdtCidade->setText(QStringLiteral("São Paulo"));
    j.EdtEstado->setText(QStringLiteral("SP"));
    // The masked boxes are given bare digits and the mask adds the punctuation: 01310200 reaches
    // the registration as 01310-200.
    j.EdtCEP->setMaskedText(QStringLiteral("01310200"));
    j.EdtCPFCNPJ->setMaskedText(QStringLiteral("11222333000181"));
    j.EdtIE->setText(QStringLiteral("110.042.490.114"));
    j.EdtTelefone->setMaskedText(QStringLiteral("1132145678"));
    j.EdtEmail->setText(QStringLiteral("compras@destino.com.br"));
    // Two lines, so that the line break is tested too: it is one character here and is sent as a
    // carriage return and a line feed.
    j.Memo1->setPlainText(QStringLiteral("Linha um\nLinha dois"));
}

// Pastes with the keyboard as an operator would, so the box's own handling of a paste runs, which
// setText could bypass. It replaces the clipboard's content and leaves the focus in the box; the
// text goes in at the cursor.
void Colar(QWidget* caixa, const QString& texto)
{
    QGuiApplication::clipboard()->setText(texto);
    caixa->setFocus();
    QTest::keyClick(caixa, Qt::Key_V, Qt::ControlModifier);
}

// Runs against the working registration. The database is built once for the suite, and SetUp
// brings its rows back to the same start, so that tests don't depend on their order.
class ValoresGravados : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->runScript(std::string(kLoja) + kCapturaEFalha);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    // GoogleTest calls this before each test, and UltimaNotaQueFalha calls it again between its
    // cases. Note items are deleted before the notes they belong to. With both generators at 0 the
    // first registration draws number 1, which differs from 0, so nothing fails until a test sets
    // G_TESTE_FALHAR_EM.
    void SetUp() override
    {
        std::string script = "DELETE FROM ITENS_GRAVADOS;\nDELETE FROM NOTASENTRADASESAIDASITENS;\n"
                             "DELETE FROM NOTASENTRADASESAIDAS;\nDELETE FROM AUXCADASTRANOTA;\nDELETE FROM PRODUTOS;\n"
                             "SET GENERATOR G_TESTE_NOTAS TO 0;\n"
                             "SET GENERATOR G_TESTE_FALHAR_EM TO 0;\n";
        for (const auto& p : kProdutos)
            script += InserirProduto(p);
        s_db->runScript(script + "COMMIT;\n");
        pasta.escreverComoPrograma(*s_db);
    }

    // The window opened on a company of this regime and search mode (both read at start), the recipient filled.
    std::unique_ptr<TFrmPrincipal> janela(const char* regime, const char* enterParaPesquisar = "'N'")
    {
        // The regime is quoted here, while the search mode arrives as a complete SQL literal, so
        // that a caller can pass NULL as well as 'N'. No WHERE is needed: kLoja holds one company.
        s_db->execute(std::string("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = '") + regime
            + "', ENTERPARAPESQUISAR = " + enterParaPesquisar);
        mensagens.clear();
        auto j = abrirJanela(pasta);
        // The window must open without a message; one here means the setup went wrong before the
        // test's own steps began.
        EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral("|")).toStdString();
        PreencherDestinatario(*j);
        return j;
    }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    // Static because GoogleTest makes a new fixture object for each test, while the database has
    // to outlive them all.
    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TestDatabase* ValoresGravados::s_db = nullptr;

// One combination of the operator's choices with the company's regime, and what the stored items
// must then hold.
struct CasoDeItens
{
    // Written to SPEDREGIMETRIBUTARIO: "LP" stands for the normal regime in these cases and "SN"
    // for the simplified one.
    const char* regime;
    // True checks RBVenda and expects "V" in the note's TIPOVENDA; false checks RBTransferencia
    // and expects "N".
    bool venda;
    bool destacar;
    int tipo; // place in the list of note types
    // Points at one of the three lists above, with one code for each product in kProdutos order.
    const Csts* csts;
    bool destacado; // full- and reduced-base items carry their ICMS
};

// All sixteen combinations of two regimes, two profiles, highlighting on or off, and two note
// types. Cases of one regime stand together, so the test opens the window just twice.
const CasoDeItens kCasosDeItens[] = {
    {"LP", true, true, 0, &kCstRegimeNormal, true},
    {"LP", true, true, 1, &kCstRegimeNormal, true},
    {"LP", true, false, 0, &kCstRegimeNormal, false},
    {"LP", true, false, 1, &kCstRegimeNormal, false},
    {"LP", false, true, 0, &kCstRegimeNormal, true},
    {"LP", false, true, 1, &kCstRegimeNormal, true},
    {"LP", false, false, 0, &kCstRegimeNormal, false},
    {"LP", false, false, 1, &kCstRegimeNormal, false},
    // The simplified regime never highlights ICMS, "Destacar ICMS" (hidden) checked or not.
    {"SN", true, true, 0, &kCstSimplesVenda, false},
    {"SN", true, true, 1, &kCstSimplesVenda, false},
    {"SN", true, false, 0, &kCstSimplesVenda, false},
    {"SN", true, false, 1, &kCstSimplesVenda, false},
    {"SN", false, true, 0, &kCstSimplesTransferencia, false},
    {"SN", false, true, 1, &kCstSimplesTransferencia, false},
    {"SN", false, false, 0, &kCstSimplesTransferencia, false},
    {"SN", false, false, 1, &kCstSimplesTransferencia, false},
};

// Runs the window once per combination and checks the items twice: as the trigger copied them when
// they were pending, and as the finished note holds them.
TEST_F(ValoresGravados, ItensPorPerfilDestaqueTipoDeNotaRegimeETributacao)
{
    std::unique_ptr<TFrmPrincipal> j;
    std::string regimeAberto;
    for (const auto& c : kCasosDeItens) {
        SCOPED_TRACE(std::string(c.regime) + (c.venda ? " venda" : " transferência")
            + (c.destacar ? " destacando" : " sem destacar") + " tipo " + std::to_string(c.tipo));
        // The regime is read when the window starts, so a change of regime needs a new window; the
        // other choices can be changed on the open one.
        if (regimeAberto != c.regime) {
            // Closes the old window first. Assigning alone would build the new one while the old
            // still lived, both on the same settings folder.
            j.reset();
            j = janela(c.regime);
            regimeAberto = c.regime;
        }
        // The trigger adds rows with each run, so the copies of the previous case must go before
        // the next. The notes are left to pile up, which is why the newest is picked below.
        s_db->execute("DELETE FROM ITENS_GRAVADOS");
        (c.venda ? j->RBVenda : j->RBTransferencia)->setChecked(true);
        j->ChkDestacarICMS->setChecked(c.destacar);
        j->IB_LookupCombo1->setCurrentIndex(c.tipo);
        mensagens.clear();
        mensagens.answerUnqueuedWith(Answer::Yes); // run again on purpose, as often as the test needs
        j->BTNLancar->click();
        // Stops the test if no note came out, since the queries below would otherwise find the
        // note of an earlier case.
        ASSERT_TRUE(UmaNotaCadastrada(mensagens));

        const int codigoDoTipo = kCodigosDosTipos[c.tipo];
        // CODIGOPRODUTO is text in this table. The cast sorts it as a number, where a text sort
        // would put 10 before 2 once there were that many products.
        auto itens = s_db->rows("SELECT CODIGOPRODUTO, CST, BC, ICMS, CONFIGURACAONOTA FROM ITENS_GRAVADOS "
                                "ORDER BY CAST(CODIGOPRODUTO AS INTEGER)");
        // Must hold before the loop, which indexes the rows by the position in kProdutos.
        ASSERT_EQ(itens.size(), std::size(kProdutos));
        // The highest SEQUENCIAL is the note this case has just registered.
        auto nota = s_db->rows("SELECT FIRST 1 SEQUENCIAL, CONFIGURACAONOTA, TIPOVENDA FROM NOTASENTRADASESAIDAS "
                               "ORDER BY SEQUENCIAL DESC");
        ASSERT_EQ(nota.size(), 1u);
        EXPECT_EQ(nota[0][1].asInteger(), codigoDoTipo);
        EXPECT_EQ(nota[0][2].asString(), c.venda ? "V" : "N");
        auto itensDaNota = s_db->rows("SELECT CODIGOPRODUTO, CST, BC, ICMS FROM NOTASENTRADASESAIDASITENS "
                                      "WHERE SEQUENCIAL = "
            + nota[0][0].asString() + " ORDER BY ITEM");
        ASSERT_EQ(itensDaNota.size(), std::size(kProdutos));
        for (std::size_t i = 0; i < std::size(kProdutos); ++i) {
            const Produto& p = kProdutos[i];
            SCOPED_TRACE(p.tributacao);
            // Positions 0 and 1 are the full and the reduced base. A normal sale with highlighting
            // expects 20 and 3.6 for the first product but zeros for the third, which is exempt;
            // without highlighting all five expect zeros.
            const bool comIcms = c.destacado && i < 2;
            EXPECT_EQ(itens[i][0].asString(), std::to_string(p.codigo));
            EXPECT_EQ(itens[i][1].asString(), (*c.csts)[i]);
            EXPECT_EQ(itens[i][2].asCurrency(), C(comIcms ? p.bc : "0"));
            EXPECT_EQ(itens[i][3].asCurrency(), C(comIcms ? p.icms : "0"));
            EXPECT_EQ(itens[i][4].asInteger(), codigoDoTipo);
            // The note holds them as they were stored.
            EXPECT_EQ(itensDaNota[i][0].asString(), std::to_string(p.codigo));
            EXPECT_EQ(itensDaNota[i][1].asString(), (*c.csts)[i]);
            EXPECT_EQ(itensDaNota[i][2].asCurrency(), C(comIcms ? p.bc : "0"));
            EXPECT_EQ(itensDaNota[i][3].asCurrency(), C(comIcms ? p.icms : "0"));
        }
    }
}

// The company's ENTERPARAPESQUISAR picks how the search dialog opened from the window matches: "Y" finds the name
// anywhere, anything else only at its start.
TEST_F(ValoresGravados, ModoDePesquisaDaEmpresaNoDialogoDaJanela)
{
    struct Caso
    {
        const char* enterParaPesquisar; // SQL literal
        std::vector<std::string> encontrados;
    };
    // "São Paulo" has the searched word in the middle and "Paulo Afonso" at the start, so the two
    // modes give different lists. The lower-case 'y' shows that the setting is compared by exact
    // case, and NULL counts as not being "Y". Rio de Janeiro must not appear in any case.
    const Caso kCasos[] = {
        {"'Y'", {"Paulo Afonso", "São Paulo"}},
        {"'N'", {"Paulo Afonso"}},
        {"NULL", {"Paulo Afonso"}},
        {"'y'", {"Paulo Afonso"}},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.enterParaPesquisar);
        // A new window for each case, because the search mode is read when it opens.
        auto j = janela("LP", c.enterParaPesquisar);
        std::vector<std::string> encontrados;
        bool aberto = false;
        // Queued before the click because the dialog is modal: click() returns only after it
        // closes, and the timer fires inside the dialog's own event loop. Set after the click, it
        // would come too late to act on the dialog.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TFrmPesquisaIBGE*>(QApplication::activeModalWidget());
            if (!d)
                return;
            aberto = true;
            auto* caixa = d->findChild<QLineEdit*>(QStringLiteral("IB_SearchEdit1"));
            auto* grade = d->findChild<QTableView*>(QStringLiteral("IB_Grid1"));
            // Typed in lower case while the stored names have a capital, so the search must also
            // ignore case.
            caixa->setText(QStringLiteral("paulo"));
            QTest::keyClick(caixa, Qt::Key_Return);
            for (int linha = 0; linha < grade->model()->rowCount(); ++linha)
                encontrados.push_back(grade->model()->index(linha, 1).data().toString().toStdString());
            // Ends the modal loop, which lets the click below return.
            d->close();
        });
        j->BitBtn7->click();
        ASSERT_TRUE(aberto);
        EXPECT_EQ(encontrados, c.encontrados);
        EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral("|")).toStdString();
    }
}

// The note after the loop, the rest of the products, fails: its message, then how far the run got.
TEST_F(ValoresGravados, UltimaNotaQueFalha)
{
    struct Caso
    {
        // Products put in the store; a note takes up to 200 of them.
        int produtos;
        // Which registration the trigger makes fail, counting from 1.
        int falharNoRegistro;
        // How the second message begins; the text after it is left unchecked.
        const char* interrompida;
        std::int64_t notas;
        // Items of the failed note that stay in AUXCADASTRANOTA.
        std::int64_t pendentes;
    };
    // With 201 products the first note takes 200 and is registered, and the second fails with the
    // one left: 1 note, 1 item pending. With 3 products the only note fails, leaving no note and 3
    // items pending.
    const Caso kCasos[] = {
        {201, 2, "Geração interrompida: 1 nota(s) cadastrada(s); 1 produto(s) ficaram sem nota.", 1, 1},
        {3, 1, "Geração interrompida: 0 nota(s) cadastrada(s); 3 produto(s) ficaram sem nota.", 0, 3},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.produtos);
        // GoogleTest runs SetUp once per test, not per case. This clears the rows of the case
        // before and sets the count of registrations back to 0, without which falharNoRegistro
        // would point at the wrong one.
        SetUp();
        std::filesystem::remove_all(pasta.dados()); // each case a store of its own: no earlier run to take up
        // Replaces the five products of SetUp with codes 1 to the wanted count. The terminator is
        // changed to ^ because the block holds semicolons of its own.
        s_db->runScript("DELETE FROM PRODUTOS;\nSET TERM ^;\nEXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= "
            + std::to_string(c.produtos)
            + ") DO BEGIN INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, TRIBUTACAO, ALIQUOTA, ESTOQUEATUAL) "
              "VALUES (:I, 'PRODUTO ' || :I, 1.50, 'Isenta', 18, 2); I = I + 1; END END^\nSET TERM ;^\nCOMMIT;\n");
        // Has to come after SetUp, which sets this generator back to 0.
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO " + std::to_string(c.falharNoRegistro));
        auto j = janela("LP");
        j->RBVenda->setChecked(true);
        j->IB_LookupCombo1->setCurrentIndex(1);
        mensagens.clear();
        int noDesfecho = -1; // the gauge behind the outcome's box
        // Called as each message is shown, so noDesfecho ends with the gauge's value behind the
        // last one. Reading the gauge after the run would give 0, since it has been reset by then.
        mensagens.onShow([&](const QString&) { noDesfecho = j->Gauge1->progress(); });
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNLancar->click();
        // The callback holds references to this case's window and counter, so it is removed before
        // they go out of scope.
        mensagens.onShow(nullptr);
        // The confirmation takes the queued answer and is not among these texts, which leaves two:
        // the failure, then the outcome.
        ASSERT_EQ(mensagens.texts().size(), 2) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(mensagens.texts()[0].startsWith(
            QStringLiteral("Falha na operação!!! Anote a mensagem abaixo e envie para o suporte: \r\n")));
        EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("falha de teste na nota")));
        // How far it got; what the operator may do next follows.
        EXPECT_TRUE(mensagens.texts()[1].startsWith(QString::fromUtf8(c.interrompida)))
            << mensagens.texts()[1].toStdString();
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), c.notas);
        // A registered note in these cases is always a full one of 200 items.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS"), c.notas * 200);
        // The failed note's items stay for the operator's support; the next run clears them.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), c.pendentes);
        // The gauge stands at the full count, 201 or 3, although the last note failed, and goes
        // back to 0 once the box is closed.
        EXPECT_EQ(noDesfecho, c.produtos);
        EXPECT_EQ(j->Gauge1->progress(), 0);
        EXPECT_TRUE(j->BTNLancar->isEnabled());
    }
}

// Each recipient check that fails shows its message and puts the focus where it says, or leaves it alone.
TEST_F(ValoresGravados, FocoDepoisDeCadaVerificacaoDoDestinatario)
{
    // One window serves all the cases: a failed check stops the run before anything is stored, as
    // the two counts at the end confirm.
    auto j = janela("LP");
    j->RBVenda->setChecked(true);
    j->IB_LookupCombo1->setCurrentIndex(1);
    struct Caso
    {
        const char* mensagem;
        // Spoils one box of a recipient that is otherwise valid, so that only the check under test
        // can fail.
        std::function<void(TFrmPrincipal&)> estragar;
        QLineEdit* foco; // the box the message names
    };
    // The wrong values are close to right ones: the CEP is complete but belongs to Rio de Janeiro
    // while the state says SP, and the CNPJ has its last check digit changed from 1 to 2.
    const Caso kCasos[] = {
        {"É obrigado o preenchimento do nome do destinatário!!!",
            [](TFrmPrincipal& w) { w.EdtDestinatario->setText(QStringLiteral("   ")); }, j->EdtDestinatario},
        {"É obrigado o preenchimento do endereço do destinatário!!!", [](TFrmPrincipal& w) { w.EdtEndereco->clear(); },
            j->EdtEndereco},
        {"É obrigado o preenchimento do número do endereço do destinatário!!!",
            [](TFrmPrincipal& w) { w.EdtNumero->setText(QStringLiteral(" ")); }, j->EdtNumero},
        {"Número do Endereço Inválido!!!", [](TFrmPrincipal& w) { w.EdtNumero->setText(QStringLiteral("15A")); },
            j->EdtNumero},
        {"É obrigado o preenchimento do bairro do destinatário!!!", [](TFrmPrincipal& w) { w.EdtBairro->clear(); },
            j->EdtBairro},
        {"É obrigado o preenchimento do código do IBGE do município do destinatário!!!",
            [](TFrmPrincipal& w) { w.EdtCodIBGE->clear(); }, j->EdtCodIBGE},
        {"CEP sem preencher ou inválido!!!",
            [](TFrmPrincipal& w) { w.EdtCEP->setMaskedText(QStringLiteral("20040002")); }, j->EdtCEP},
        {"CNPJ sem preencher ou inválido!!!",
            [](TFrmPrincipal& w) { w.EdtCPFCNPJ->setMaskedText(QStringLiteral("11222333000182")); }, j->EdtCPFCNPJ},
        {"Inscrição Estadual sem preencher ou inválido!!!",
            [](TFrmPrincipal& w) { w.EdtIE->setText(QStringLiteral("ISENTO")); }, j->EdtIE},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.mensagem);
        // Repairs what the previous case spoiled; without it that earlier box could fail again and
        // hide this one.
        PreencherDestinatario(*j);
        c.estragar(*j);
        // No case expects the focus in this box, so finding it at c.foco afterwards proves that
        // the check moved it.
        j->EdtEmail->setFocus(); // where the operator was when pressing the button
        mensagens.clear();
        j->BTNLancar->click();
        // Compares the whole list, so a second message after the first failed check would also
        // fail the test.
        EXPECT_EQ(mensagens.texts(), QStringList {QString::fromUtf8(c.mensagem)});
        // Asks the window for its own focus widget, which Qt keeps even while the window is not
        // the active one.
        EXPECT_EQ(j->focusWidget(), c.foco);
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ITENS_GRAVADOS"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 0);
}

// The memo takes what INFORMACOESADICIONAIS holds (5000 in our schema): nothing is cut on the way, and a paste
// beyond it is refused with a beep rather than cut.
TEST_F(ValoresGravados, MemoLongoNaoECortadoEmSilencio)
{
    auto j = janela("LP");
    j->RBVenda->setChecked(true);
    j->IB_LookupCombo1->setCurrentIndex(1);
    j->Memo1->clear();
    BeepCount bipes;
    // Twice the limit in a single paste. The memo must stay empty, since keeping the first 5000
    // characters would be the silent cut this test guards against.
    Colar(j->Memo1, QString(10000, QLatin1Char('x')));
    EXPECT_EQ(j->Memo1->toPlainText().size(), 0);
    EXPECT_EQ(bipes.count(), 1);
    // Exactly the limit, which must go in whole and without being refused.
    Colar(j->Memo1, QString(5000, QLatin1Char('x')));
    EXPECT_EQ(j->Memo1->toPlainText().size(), 5000);
    mensagens.answerUnqueuedWith(Answer::Yes); // run again on purpose, as often as the test needs
    j->BTNLancar->click();
    ASSERT_TRUE(UmaNotaCadastrada(mensagens));
    // The text has no line breaks, so the stored value can be compared with the memo directly.
    // SetUp emptied the notes, so the table holds just this one.
    EXPECT_EQ(s_db->scalar("SELECT INFORMACOESADICIONAIS FROM NOTASENTRADASESAIDAS").asString(),
        j->Memo1->toPlainText().toStdString());
}

// ---- Every parameter of the registration, through the window, into a procedure that records them. ----

constexpr int kTamanhoInformacoesDoGravador = 300; // another store's size than our schema's 5000

// Here the registration is a procedure that writes its parameters to CHAMADAS, so these tests read
// recorded calls instead of notes.
class ParametrosGravados : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        // The two products are inserted once for the suite and SetUp leaves them alone. Their
        // totals, 10.00 x 2 = 20.00 and 2.50 x 3 = 7.50, are the source of the amounts in
        // EsperadoDaJanela.
        s_db->runScript(std::string(kLoja) + testsupport::ScriptProcedimentoGravador(kTamanhoInformacoesDoGravador)
            + InserirProduto({1, "Base de Cálculo Integral", "10.00", "2", "18", "", ""})
            + InserirProduto({2, "Base de Cálculo Integral", "2.50", "3", "12", "", ""}) + "COMMIT;\n");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        s_db->execute("DELETE FROM CHAMADAS");
        pasta.escreverComoPrograma(*s_db);
    }

    // Sets the regime before opening, as the window reads it at start; the search mode stays as
    // kLoja wrote it.
    std::unique_ptr<TFrmPrincipal> janela(const char* regime)
    {
        s_db->execute(std::string("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = '") + regime + "'");
        mensagens.clear();
        auto j = abrirJanela(pasta);
        EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral("|")).toStdString();
        PreencherDestinatario(*j);
        return j;
    }

    // One row for each registration, in the order they were made, with the columns in the order
    // ConferirChamada relies on.
    static std::vector<std::vector<Value>> chamadas()
    {
        return s_db->rows("SELECT " + testsupport::ListaDosParametros("") + " FROM CHAMADAS ORDER BY ORDEM");
    }

    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TestDatabase* ParametrosGravados::s_db = nullptr;

Value T(const char* texto)
{
    return Value::text(texto);
}
Value I(std::int64_t n)
{
    return Value::integer(n);
}
Value A(const char* valor)
{
    return Value::amount(Currency::parse(valor));
}

// A sale under a normal regime, note type 9 (CFOP 5102), ICMS highlighted: two products of 20.00 and 7.50 at 18%
// and 12%.
std::map<std::string, Value> EsperadoDaJanela()
{
    const QDate hoje = QDate::currentDate();
    const Value data = Value::date(db::Date(std::chrono::year(hoje.year()),
        std::chrono::month(static_cast<unsigned>(hoje.month())), std::chrono::day(static_cast<unsigned>(hoje.day()))));
    // The products total 20.00 + 7.50 = 27.50, and the ICMS is 20.00 x 18% + 7.50 x 12% = 3.60 +
    // 0.90 = 4.50. Masked boxes are expected with their punctuation, and Value() stands for a
    // parameter sent as null.
    return {
        {"CAIXA", I(888888)},
        {"CONFIGURACAONOTA", I(9)},
        {"TIPOVENDA", T("V")},
        {"DATANOTA", data},
        {"DATAEMISSAO", data},
        {"CPFCNPJ", T("11.222.333/0001-81")},
        {"INSCRICAOESTADUAL", T("110.042.490.114")},
        {"NOME", T("Drogaria Destino Ltda")},
        {"ENDERECO", T("Avenida Paulista")},
        {"ENDER_NUMERO", I(1578)},
        {"ENDER_COMPLEMENTO", T("Conjunto 42")},
        {"BAIRRO", T("Bela Vista")},
        {"CIDADE", T("São Paulo")},
        {"CODCIDADEIBGE", I(3550308)},
        {"ESTADO", T("SP")},
        {"CEP", T("01310-200")},
        {"TELEFONE", T("(11)3214-5678")},
        {"EMAIL", T("compras@destino.com.br")},
        {"MODELONOTAFISCAL", T("55")},
        {"SERIENOTAFISCAL", T("1")},
        {"SUBSERIENOTAFISCAL", Value()},
        {"NUMERONOTAFISCAL", I(0)},
        {"TOTALPRODUTOSNOTA", A("27.5")},
        {"DESCONTONOTA", A("0")},
        {"BCIPINOTA", A("0")},
        {"VALORIPINOTA", A("0")},
        {"VALORIPIDEVOLNOTA", A("0")},
        {"BASECALCULOICMSNOTA", A("27.5")},
        {"VALORICMSNOTA", A("4.5")},
        {"BASECALCULOICMSSTNOTA", A("0")},
        {"VALORICMSSTNOTA", A("0")},
        {"SEGUROSNOTA", A("0")},
        {"FRETENOTA", A("0")},
        {"OUTROSNOTA", A("0")},
        {"RESSARCIMENTO", A("0")},
        {"COMPLEMENTO", A("0")},
        {"BCPISNOTA", A("0")},
        {"VALORPISNOTA", A("0")},
        {"BCCOFINSNOTA", A("0")},
        {"VALORCOFINSNOTA", A("0")},
        {"VALOR_FCP_UF_DEST_NOTA", A("0")},
        {"VALOR_ICMS_UF_DEST_NOTA", A("0")},
        {"VALOR_ICMS_UF_REMET_NOTA", A("0")},
        {"VALOR_FCP_NOTA", A("0")},
        {"VALOR_FCP_ST_NOTA", A("0")},
        {"VALOR_FCP_ST_RETIDO_NOTA", A("0")},
        {"VALORDESONERACAOICMS", A("0")},
        {"TOTALGERALNOTA", A("27.5")},
        {"TIPOFRETE", I(9)},
        {"CHAVENFE", Value()},
        {"INFORMACOESADICIONAIS", T("Linha um\r\nLinha dois")},
        {"NFE", T("Y")},
        {"STATUSNFE", T("G")},
        {"ENQUADRAMENTO", T("N")},
        {"FINALIDADE", T("N")},
        {"CODIGOOPERADOR", I(0)},
        {"LANCFINANCEIROFATURA", I(0)},
        {"PERFILDESTINATARIO", I(0)},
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

// Takes each value by position and looks up its expectation by the parameter's name. A parameter
// without an expectation makes at() throw, so adding one to the procedure requires an entry in the
// table.
void ConferirChamada(const std::vector<Value>& recebido, const std::map<std::string, Value>& esperado)
{
    ASSERT_EQ(recebido.size(), std::size(testsupport::kParametrosDoCadastro));
    for (std::size_t i = 0; i < recebido.size(); ++i) {
        const char* nome = testsupport::kParametrosDoCadastro[i].nome;
        EXPECT_EQ(recebido[i], esperado.at(nome)) << nome;
    }
}

TEST_F(ParametrosGravados, OsSessentaEOitoParametrosVemDaJanela)
{
    struct Caso
    {
        const char* nome;
        const char* regime;
        bool venda;
        int tipo;
        std::vector<std::pair<std::string, Value>> diferencas; // from the sale above
    };
    // The transfer lists just what changes from the sale. Its ICMS base and value are zero even
    // with "Destacar ICMS" checked, because the simplified regime does not highlight it, while the
    // note's total stays at 27.50.
    const Caso kCasos[] = {
        {"venda, regime normal, tipo 9", "LP", true, 1, {}},
        {"transferência, Simples Nacional, tipo 5 (CFOP 5152)", "SN", false, 0,
            {{"CONFIGURACAONOTA", I(5)}, {"TIPOVENDA", T("N")}, {"BASECALCULOICMSNOTA", A("0")},
                {"VALORICMSNOTA", A("0")}, {"ENQUADRAMENTO", T("S")}, {"PERFILDESTINATARIO", I(1)},
                {"FORMAVENDA", T("N")}, {"PERFILCONSUMIDOR", T("N")}, {"FORMAPAGAMENTO", T("SP")},
                {"TIPOPAGAMENTO", Value()}}},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // SetUp ran once for both cases, so the first call is removed here; otherwise the second
        // case would find two rows.
        s_db->execute("DELETE FROM CHAMADAS");
        auto j = janela(c.regime);
        (c.venda ? j->RBVenda : j->RBTransferencia)->setChecked(true);
        j->ChkDestacarICMS->setChecked(true);
        j->IB_LookupCombo1->setCurrentIndex(c.tipo);
        mensagens.clear();
        mensagens.answerUnqueuedWith(Answer::Yes); // run again on purpose, as often as the test needs
        j->BTNLancar->click();
        ASSERT_TRUE(UmaNotaCadastrada(mensagens));
        auto esperado = EsperadoDaJanela();
        // The overrides below go through at(), which throws on a misspelt name, where the map's []
        // would quietly add an entry that is never compared.
        for (const auto& [nome, valor] : c.diferencas)
            esperado.at(nome) = valor;
        auto recebidas = chamadas();
        ASSERT_EQ(recebidas.size(), 1u);
        ConferirChamada(recebidas[0], esperado);
    }
}

// Pasted control characters never reach the procedure: the boxes refuse them, the memo drops them.
TEST_F(ParametrosGravados, CaracteresDeControleNaoChegamAoBanco)
{
    auto j = janela("LP");
    j->RBVenda->setChecked(true);
    j->IB_LookupCombo1->setCurrentIndex(1);
    // The single characters are built from a QChar, which makes a string of length one even for
    // the null character.
    const QString kControles[] = {QStringLiteral("\t"), QStringLiteral("\r\n"), QString(QChar(u'\0')),
        QString(QChar(u'\x01')), QString(QChar(u'\x7f')), QString(QChar(u'\x85'))};
    // The plain text boxes; the masked ones are not part of this loop.
    for (QLineEdit* caixa :
        {j->EdtDestinatario, j->EdtEndereco, j->EdtNumero, j->EdtComplemento, j->EdtBairro, j->EdtIE, j->EdtEmail}) {
        SCOPED_TRACE(caixa->objectName().toStdString());
        const QString antes = caixa->text();
        for (const QString& controle : kControles) {
            // Places the paste inside the text. If just the control character were dropped, the
            // "x" would still go in and "Drogaria" would become "Dxrogaria", so an unchanged text
            // proves the whole paste was refused.
            caixa->setCursorPosition(1);
            Colar(caixa, controle + QStringLiteral("x"));
            EXPECT_EQ(caixa->text(), antes) << static_cast<int>(controle[0].unicode());
        }
    }
    j->Memo1->clear();
    // Scatters the control characters around and inside both lines. The memo drops them and keeps
    // the line feed, which leaves the same text PreencherDestinatario had put there.
    Colar(j->Memo1,
        QStringLiteral("Linha") + QChar(u'\0') + QStringLiteral(" um\t") + QChar(u'\x85') + QStringLiteral("\nLinha")
            + QChar(u'\x7f') + QStringLiteral(" dois") + QChar(u'\x01'));
    EXPECT_EQ(j->Memo1->toPlainText(), QStringLiteral("Linha um\nLinha dois"));
    mensagens.answerUnqueuedWith(Answer::Yes); // run again on purpose, as often as the test needs
    j->BTNLancar->click();
    ASSERT_TRUE(UmaNotaCadastrada(mensagens));
    auto recebidas = chamadas();
    ASSERT_EQ(recebidas.size(), 1u);
    // The boxes kept their values and the memo got its text back, so the call must match the plain
    // sale with no differences.
    ConferirChamada(recebidas[0], EsperadoDaJanela());
}

// The memo takes what this store's INFORMACOESADICIONAIS holds, read from its declaration, each line break
// counting the two characters it is sent as; what is sent is what the memo shows.
TEST_F(ParametrosGravados, MemoNoTamanhoDeclaradoDoParametro)
{
    struct Caso
    {
        const char* nome;
        QString alem; // one paste beyond the size: refused
        QString cabe; // then one that fills it exactly
        // The memo counts a line break as one character, so this can be lower than what is sent:
        // 100 lines of "a" show 200 and send 300.
        int mostrado; // characters of the memo
    };
    // Each line is "a" and a line feed: two characters in the memo, three when sent.
    auto linhas = [](int n) {
        QString texto;
        for (int i = 0; i < n; ++i)
            texto += QStringLiteral("a\n");
        return texto;
    };
    const QString cheio(kTamanhoInformacoesDoGravador, QLatin1Char('x'));
    const Caso kCasos[] = {
        {"dez mil caracteres", QString(10000, QLatin1Char('x')), cheio, kTamanhoInformacoesDoGravador},
        {"um caractere além", cheio + QLatin1Char('x'), cheio, kTamanhoInformacoesDoGravador},
        // Lines of "a" and "\r\n": 101 are 303 characters sent, 100 exactly 300.
        {"linhas de três caracteres enviados", linhas(101), linhas(100), 200},
    };
    auto j = janela("LP");
    j->RBVenda->setChecked(true);
    j->IB_LookupCombo1->setCurrentIndex(1);
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        s_db->execute("DELETE FROM CHAMADAS");
        j->Memo1->clear();
        // Made anew for each case, so the count covers this case's refused paste alone.
        BeepCount bipes;
        Colar(j->Memo1, c.alem);
        EXPECT_EQ(j->Memo1->toPlainText().size(), 0);
        EXPECT_EQ(bipes.count(), 1);
        Colar(j->Memo1, c.cabe);
        EXPECT_EQ(j->Memo1->toPlainText().size(), c.mostrado);
        // Typed at the limit, a letter is refused.
        QTest::keyClicks(j->Memo1, QStringLiteral("z"));
        EXPECT_EQ(j->Memo1->toPlainText().size(), c.mostrado);
        mensagens.clear();
        mensagens.answerUnqueuedWith(Answer::Yes); // run again on purpose, as often as the test needs
        j->BTNLancar->click();
        ASSERT_TRUE(UmaNotaCadastrada(mensagens));
        // Repeats the conversion the registration's text goes through: 200 characters with 100
        // line breaks become 300. The text is plain ASCII, so the size in bytes equals the number
        // of characters.
        const std::string enviado
            = j->Memo1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
        EXPECT_EQ(enviado.size(), static_cast<std::size_t>(kTamanhoInformacoesDoGravador));
        auto recebido = s_db->scalar("SELECT INFORMACOESADICIONAIS FROM CHAMADAS");
        EXPECT_EQ(recebido.asString(), enviado);
    }
}

} // namespace
