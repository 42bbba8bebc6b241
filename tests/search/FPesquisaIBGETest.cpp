/*
 * Drives the municipality search dialog through key, input-method and mouse events and checks
 * focus, row counts, messages and what lands in the host window's boxes. The path under test runs
 * from the search box to the grid on Enter, from there to the "Selecionar" button, and from the
 * button into the host's code, city and state boxes. One database, loaded once, serves the whole
 * suite, while each test starts with a new host and a new dialog, so a change to PADRAO must be
 * undone by the test that makes it. The host's pesquisas() count is how the tests tell a search
 * that ran from mere typing.
 */
#include "search/FPesquisaIBGE.h"
#include "platform/widgets/EnterRule.h"
#include "tests/search/AnfitriaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::TestDatabase;

namespace {

// Turns Qt text into std::string, so that gtest compares it with the plain literals and prints it
// readably when a check fails.
std::string utf8(const QString& t)
{
    return t.toStdString();
}

class FPesquisaIBGETest : public ::testing::Test
{
protected:
    // Runs once for the suite, as loading thousands of municipalities before each test would be
    // slow. The PADRAO row names no ENTERPARAPESQUISAR, which leaves the search in prefix mode
    // unless a test changes it.
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->loadMunicipios();
        s_db->execute("INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL) VALUES (1, 'Drogaria Teste')"); // prefix search
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    // A new host for each test also starts its search count again, which is why some tests can
    // expect pesquisas() to be exactly 0.
    void SetUp() override
    {
        m_anfitriao = std::make_unique<AnfitriaoTeste>(s_db->params());
        abrir();
    }

    // A fresh dialog, shown and active, as the main window opens it.
    void abrir()
    {
        // Destroys the old dialog before the next is built. The assignment below would build the
        // new one first, and two dialogs would exist side by side for a moment.
        m_dialogo.reset();
        m_dialogo = std::make_unique<TFrmPesquisaIBGE>(*m_anfitriao);
        m_dialogo->show();
        // Waits until the window is active, not just visible, because the tests go on to check and
        // use the keyboard focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialogo.get()));
    }

    // Looks a child up by its object name. ASSERT_NE cannot be used in a function that returns a
    // value, so a missing control is recorded as a failure and null is returned; a caller that
    // goes on to use the pointer needs its own check.
    template <class T = QWidget>
    T* controle(const char* nome)
    {
        T* w = m_dialogo->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QLineEdit* pesquisa() { return controle<QLineEdit>("IB_SearchEdit1"); }
    QTableView* grid() { return controle<QTableView>("IB_Grid1"); }
    int linhas() { return grid()->model()->rowCount(); }
    // Column 1 holds the municipality's name; column 0 is the code and column 2 the state.
    std::string nome(int linha) { return utf8(grid()->model()->index(linha, 1).data().toString()); }
    // Gives -1 when the grid has no current row.
    int linhaAtual() { return grid()->currentIndex().row(); }
    std::string foco()
    {
        // Asks the dialog for its own focus widget rather than the application, so the answer is
        // about this window even when another one is active.
        QWidget* w = m_dialogo->focusWidget();
        return w ? utf8(w->objectName()) : std::string();
    }

    // One key as the keyboard gives it: pressed where the focus is, released where the focus is then.
    void tecla(int key, const QString& texto = {}, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        // The event goes straight to the focused widget and is handled before sendEvent returns,
        // so a test can check the result on its next line without waiting.
        QKeyEvent pressionada(QEvent::KeyPress, key, mod, texto);
        QApplication::sendEvent(m_dialogo->focusWidget(), &pressionada);
        // A key that closed the dialog is released in whatever window has the focus then, if any.
        QWidget* destino = m_dialogo->isVisible() ? m_dialogo->focusWidget() : QApplication::focusWidget();
        // The receiver is looked up again after the press because the press may have moved the
        // focus: Enter in the search box is pressed there but released in the grid. A dialog that
        // acted on releases as well would then show it here.
        QKeyEvent solta(QEvent::KeyRelease, key, mod, texto);
        if (destino)
            QApplication::sendEvent(destino, &solta);
    }
    // Text typed key by key, accented letters included (QTest::keyClicks cannot type them).
    void digitar(const QString& texto)
    {
        // Qt's key codes for Latin letters equal the code of the capital: "ã" becomes "Ã", 0xC3,
        // which is Qt::Key_Atilde. The text keeps the letter as typed, and a capital also carries
        // Shift.
        for (QChar c : texto)
            tecla(c.toUpper().unicode(), QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
    void enter() { tecla(Qt::Key_Return, QStringLiteral("\r")); }

    // Shared by the tests of the suite and owned by SetUpTestSuite and TearDownTestSuite.
    static TestDatabase* s_db;
    // Declared before the dialog on purpose: members are destroyed in reverse order, so the
    // dialog, which is built on a reference to this host, goes first.
    std::unique_ptr<AnfitriaoTeste> m_anfitriao;
    std::unique_ptr<TFrmPesquisaIBGE> m_dialogo;
};

TestDatabase* FPesquisaIBGETest::s_db = nullptr;

// Checks the dialog as it opens, before any key: window, layout, search box, grid and button.
TEST_F(FPesquisaIBGETest, AbreComTodosOsMunicipiosEOCursorNaPesquisa)
{
    EXPECT_EQ(utf8(m_dialogo->windowTitle()), "Pesquisa de códigos de municípios do IBGE");
    EXPECT_EQ(m_dialogo->size(), QSize(608, 270));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    EXPECT_EQ(m_dialogo->minimumSize(), m_dialogo->maximumSize());
    const Qt::WindowFlags flags = m_dialogo->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The mask is tested as a whole, so a single one of the three hints is enough to fail.
    EXPECT_FALSE(
        flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));

    struct Posicao
    {
        const char* nome;
        QRect geometria;
    };
    // Positions are relative to each control's parent. The label ends at 8 + 182 = 190, just where
    // the search box begins, and the button's right edge, 432 + 169 = 601, lines up with the
    // grid's, 8 + 593. A change to one of these numbers usually calls for a change to its
    // neighbour.
    const Posicao posicoes[] = {
        {"GroupBox1", {8, 8, 593, 41}},
        {"Label1", {8, 13, 182, 17}}, // up to the search box, so the whole caption shows
        {"IB_SearchEdit1", {190, 8, 395, 25}},
        {"IB_Grid1", {8, 55, 593, 162}},
        {"BitBtn1", {432, 223, 169, 41}},
    };
    for (const auto& p : posicoes) {
        SCOPED_TRACE(p.nome);
        QWidget* w = controle(p.nome);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.geometria);
        EXPECT_EQ(w->font().pixelSize(), 15);
    }
    EXPECT_EQ(controle<QGroupBox>("GroupBox1")->title(), QString());
    EXPECT_EQ(utf8(controle<QLabel>("Label1")->text()), "Digite o nome do municipio");

    EXPECT_EQ(foco(), "IB_SearchEdit1");
    EXPECT_TRUE(pesquisa()->text().isEmpty());
    EXPECT_EQ(tag(pesquisa()), 1);
    EXPECT_EQ(pesquisa()->palette().color(QPalette::Base), QColor(200, 240, 240));
    EXPECT_EQ(pesquisa()->palette().color(QPalette::Text), QColor(Qt::black));

    // An ASSERT, because the lines below read rows by index up to 5570, the last of 5571.
    ASSERT_EQ(linhas(), 5571);
    EXPECT_EQ(nome(0), "Abadia de Goiás");
    // The opening order comes from the database and puts accented capitals after Z, so "Óleo" is
    // last here. Sorting by a click on the title gives another order.
    EXPECT_EQ(nome(5570), "Óleo");
    EXPECT_EQ(linhaAtual(), 0);
    EXPECT_TRUE(grid()->selectionModel()->isRowSelected(0));
    EXPECT_EQ(utf8(grid()->model()->headerData(0, Qt::Vertical).toString()), "▶"); // the row indicator
    EXPECT_TRUE(grid()->model()->headerData(1, Qt::Vertical).toString().isEmpty());

    struct Coluna
    {
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {{"Código", 80}, {"Município", 386}, {"Estado", 76}};
    ASSERT_EQ(grid()->model()->columnCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(colunas[i].titulo);
        EXPECT_EQ(utf8(grid()->model()->headerData(i, Qt::Horizontal).toString()), colunas[i].titulo);
        EXPECT_EQ(grid()->columnWidth(i), colunas[i].largura);
        const auto fonte = grid()->model()->headerData(i, Qt::Horizontal, Qt::FontRole).value<QFont>();
        EXPECT_TRUE(fonte.bold());
        EXPECT_EQ(fonte.pixelSize(), 15);
    }
    EXPECT_EQ(utf8(grid()->model()->index(0, 0).data().toString()), "5200050");
    EXPECT_EQ(utf8(grid()->model()->index(0, 2).data().toString()), "GO");

    auto* selecionar = controle<QPushButton>("BitBtn1");
    EXPECT_EQ(utf8(selecionar->text()), "Selecionar");
    EXPECT_EQ(selecionar->iconSize(), QSize(32, 32));
    // Draws the icon and counts its clearly green pixels instead of comparing it with a stored
    // image, so small differences in scaling or smoothing do not matter.
    const QImage marca = selecionar->icon().pixmap(32, 32).toImage();
    int verdes = 0;
    for (int y = 0; y < marca.height(); ++y)
        for (int x = 0; x < marca.width(); ++x) {
            const QColor c = marca.pixelColor(x, y);
            // A pixel counts when it is nearly opaque and its green is more than twice its red and
            // its blue. (0, 128, 0) counts; (100, 180, 100) does not, as 180 is below 200. The
            // condition adds 1 or 0.
            verdes += c.alpha() > 200 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
        }
    EXPECT_GT(verdes, 40);
}

// Enter runs exactly one search. With results the focus goes to the first row of the grid; without
// them it stays in the search box with the text selected.
TEST_F(FPesquisaIBGETest, EnterNaPesquisaPesquisaEVaiParaOGrid)
{
    struct Caso
    {
        const char* digitado;
        int linhas;
        const char* primeiro;
        const char* foco;
        const char* selecionado;
    };
    // The first two cases differ only in case and must find the same 120 rows.
    const Caso casos[] = {
        {"São Jo", 120, "São Joaquim", "IB_Grid1", ""}, {"são jo", 120, "São Joaquim", "IB_Grid1", ""},
        {"ARA", 69, "Arabutã", "IB_Grid1", ""},
        {"xyz", 0, "", "IB_SearchEdit1", "xyz"}, // nothing found: typing replaces the text
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        abrir();
        // The host outlives the dialogs opened in this loop and its count keeps growing, so each
        // case measures from the value it starts with.
        const int antes = m_anfitriao->pesquisas();
        digitar(QString::fromUtf8(c.digitado));
        EXPECT_EQ(m_anfitriao->pesquisas(), antes); // typing alone searches nothing
        EXPECT_EQ(linhas(), 5571);
        enter();
        EXPECT_EQ(m_anfitriao->pesquisas(), antes + 1);
        EXPECT_EQ(linhas(), c.linhas);
        EXPECT_EQ(foco(), c.foco);
        EXPECT_EQ(utf8(pesquisa()->selectedText()), c.selecionado);
        EXPECT_EQ(utf8(pesquisa()->text()), c.digitado);
        // With no rows there is no first name and no current row to check.
        if (c.linhas > 0) {
            EXPECT_EQ(nome(0), c.primeiro);
            EXPECT_EQ(linhaAtual(), 0);
        }
        EXPECT_TRUE(m_dialogo->isVisible());
    }
}

// The operator types names as they come, without accents and in any case; the search finds them in both modes, by
// prefix and by any part of the name, and says so when it finds nothing.
TEST_F(FPesquisaIBGETest, SemAcentosEmQualquerCaixaNosDoisModos)
{
    struct Caso
    {
        // Pasted into the UPDATE as it stands, which is why NULL is bare and 'Y' brings its own
        // quotes.
        const char* modo; // ENTERPARAPESQUISAR, as SQL
        const char* digitado;
        int linhas;
        const char* primeiro;
    };
    // "paulo" is in the table under both modes to show the difference: 7 names begin with it, 14
    // contain it, and the first result changes from "Paulo Afonso" to "Engenheiro Paulo de
    // Frontin".
    const Caso casos[] = {
        {"NULL", "Sao Paulo", 4, "São Paulo"},
        {"NULL", "sao paulo", 4, "São Paulo"},
        {"NULL", "SÃO PAULO", 4, "São Paulo"},
        {"NULL", "ribeirao preto", 1, "Ribeirão Preto"},
        {"NULL", "RIBEIRAO", 16, "Ribeirão"},
        {"NULL", "itajai", 1, "Itajaí"},
        {"NULL", "goiania", 1, "Goiânia"},
        {"NULL", "olho d'agua", 7, "Olho D'Água do Piauí"}, // a quote in the text is only a letter
        {"NULL", "Sao Jo", 120, "São Joaquim"},
        {"NULL", "paulo", 7, "Paulo Afonso"}, // by prefix only
        {"NULL", "xyz", 0, ""},
        {"'Y'", "paulo", 14, "Engenheiro Paulo de Frontin"}, // any part of the name
        {"'Y'", "D'AGUA", 10, "Mãe d'Água"},
        {"'Y'", "qwk", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.modo) + " " + c.digitado);
        // Set before the dialog opens, so that both its opening and its search run under this
        // mode.
        s_db->execute(std::string("UPDATE PADRAO SET ENTERPARAPESQUISAR = ") + c.modo);
        abrir();
        digitar(QString::fromUtf8(c.digitado));
        enter();
        EXPECT_EQ(linhas(), c.linhas);
        auto* aviso = controle<QLabel>("LblNenhum");
        ASSERT_NE(aviso, nullptr);
        if (c.linhas > 0) {
            EXPECT_EQ(nome(0), c.primeiro);
            EXPECT_EQ(foco(), "IB_Grid1");
            EXPECT_FALSE(aviso->isVisible());
        } else {
            EXPECT_EQ(foco(), "IB_SearchEdit1");
            EXPECT_TRUE(aviso->isVisible());
            // The message quotes the text exactly as typed, with its case and accents, not in the
            // form used for matching.
            EXPECT_EQ(utf8(aviso->text()), std::string("Nenhum município encontrado com “") + c.digitado + "”.");
        }
    }
    // Puts back the value the suite started with, since the database is shared and the tests that
    // follow count on prefix search.
    s_db->execute("UPDATE PADRAO SET ENTERPARAPESQUISAR = NULL");

    // The next search that finds something takes the word away.
    abrir();
    digitar(QStringLiteral("xyz"));
    enter();
    EXPECT_TRUE(controle<QLabel>("LblNenhum")->isVisible());
    // Selects the old text explicitly, so that the first letter typed replaces "xyz" and the
    // search is for "Ara", not "xyzAra".
    pesquisa()->selectAll();
    digitar(QStringLiteral("Ara"));
    enter();
    EXPECT_EQ(linhas(), 69);
    EXPECT_FALSE(controle<QLabel>("LblNenhum")->isVisible());
}

// Emptying the box is the one edit that searches without Enter; shortening the text does not.
TEST_F(FPesquisaIBGETest, ApagarAPesquisaListaTodosDeNovo)
{
    digitar(QStringLiteral("Ara"));
    enter();
    ASSERT_EQ(linhas(), 69);
    pesquisa()->setFocus(Qt::OtherFocusReason);
    // Moves the cursor to the end with nothing selected, so each Backspace removes one letter. A
    // selection would be deleted whole by the first one.
    pesquisa()->end(false);
    const int antes = m_anfitriao->pesquisas();
    // "Ara" becomes "Ar" and then "A". The box still holds text, so the 69 rows stay and no search
    // is counted.
    tecla(Qt::Key_Backspace, QStringLiteral("\b"));
    tecla(Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(linhas(), 69);
    EXPECT_EQ(m_anfitriao->pesquisas(), antes);
    // The third Backspace empties the box, and this alone brings back the full list, with the
    // focus left where it was.
    tecla(Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(m_anfitriao->pesquisas(), antes + 1);
    EXPECT_EQ(linhas(), 5571);
    EXPECT_EQ(nome(0), "Abadia de Goiás");
    EXPECT_EQ(foco(), "IB_SearchEdit1");
}

// A character typed while the grid has the focus starts a new search text: it replaces what the
// box held and takes the focus along, but nothing is searched before Enter.
TEST_F(FPesquisaIBGETest, CaractereDigitadoNoGridVaiParaAPesquisa)
{
    struct Caso
    {
        int tecla;
        const char* texto;
        Qt::KeyboardModifiers modificadores;
    };
    const Caso casos[] = {
        {Qt::Key_S, "s", Qt::NoModifier}, // as typed: the search ignores case
        {Qt::Key_S, "S", Qt::ShiftModifier},
        {Qt::Key_Atilde, "ã", Qt::NoModifier},
        {Qt::Key_7, "7", Qt::NoModifier},
        {Qt::Key_Apostrophe, "'", Qt::NoModifier},
        {Qt::Key_Space, " ", Qt::NoModifier},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Each case runs on the same dialog, so the text, the focus and the current row are set
        // again here. The old text is there to show that it is replaced, not added to.
        pesquisa()->setText(QStringLiteral("antigo"));
        grid()->setFocus(Qt::OtherFocusReason);
        grid()->setCurrentIndex(grid()->model()->index(3, 0));
        const int antes = m_anfitriao->pesquisas();
        tecla(c.tecla, QString::fromUtf8(c.texto), c.modificadores);
        EXPECT_EQ(foco(), "IB_SearchEdit1");
        EXPECT_EQ(utf8(pesquisa()->text()), c.texto);
        // The cursor stands after the character and nothing is selected, so the next key adds to
        // the text instead of overwriting its first letter.
        EXPECT_EQ(pesquisa()->cursorPosition(), 1);
        EXPECT_FALSE(pesquisa()->hasSelectedText());
        EXPECT_EQ(m_anfitriao->pesquisas(), antes);
        EXPECT_EQ(linhas(), 5571);
        // The list and its current row stay as they were, as the grid must not also use the
        // character to jump to a matching row.
        EXPECT_EQ(linhaAtual(), 3);
    }
}

// A letter composed by an input method arrives as a commit string and not as a key press, so it
// takes another way into the grid and needs a test of its own.
TEST_F(FPesquisaIBGETest, LetraCompostaNoGridVaiParaAPesquisa)
{
    grid()->setFocus(Qt::OtherFocusReason);
    QInputMethodEvent composta;
    composta.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(grid(), &composta);
    EXPECT_EQ(foco(), "IB_SearchEdit1");
    EXPECT_EQ(utf8(pesquisa()->text()), "é");
    EXPECT_EQ(m_anfitriao->pesquisas(), 0);
}

// Keys that type nothing must stay with the grid: they may move the current row, but must not
// touch the search text, start a search or close the dialog.
TEST_F(FPesquisaIBGETest, TeclasQueNaoDigitamFicamComOGrid)
{
    struct Caso
    {
        const char* nome;
        int tecla;
        const char* texto;
        Qt::KeyboardModifiers modificadores;
        int linha; // the current row after the key, from row 3
    };
    // Tab, Escape, Backspace and Ctrl+C do carry text, but it is a control character, such as
    // "\x03" for Ctrl+C. A rule that sent on whatever key has text would fail on these cases.
    const Caso casos[] = {
        {"Shift", Qt::Key_Shift, "", Qt::ShiftModifier, 3},
        {"Control", Qt::Key_Control, "", Qt::ControlModifier, 3},
        {"Right", Qt::Key_Right, "", Qt::NoModifier, 3},
        {"Left", Qt::Key_Left, "", Qt::NoModifier, 3},
        {"F5", Qt::Key_F5, "", Qt::NoModifier, 3},
        {"Tab", Qt::Key_Tab, "\t", Qt::NoModifier, 3},
        {"Backtab", Qt::Key_Backtab, "", Qt::ShiftModifier, 3},
        {"Escape", Qt::Key_Escape, "\x1b", Qt::NoModifier, 3},
        {"Backspace", Qt::Key_Backspace, "\b", Qt::NoModifier, 3},
        {"Ctrl+C", Qt::Key_C, "\x03", Qt::ControlModifier, 3},
        {"Down", Qt::Key_Down, "", Qt::NoModifier, 4},
        {"Up", Qt::Key_Up, "", Qt::NoModifier, 2},
        {"Home", Qt::Key_Home, "", Qt::NoModifier, 3}, // Qt's table: first and last column of the row
        {"End", Qt::Key_End, "", Qt::NoModifier, 3},
        {"Ctrl+Home", Qt::Key_Home, "", Qt::ControlModifier, 0},
        {"Ctrl+End", Qt::Key_End, "", Qt::ControlModifier, 5570},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        pesquisa()->setText(QStringLiteral("abc"));
        grid()->setFocus(Qt::OtherFocusReason);
        // Starts in the middle column, which leaves a column on either side for Left and Right,
        // and in row 3, which leaves rows above and below for Up and Down.
        grid()->setCurrentIndex(grid()->model()->index(3, 1));
        tecla(c.tecla, QString::fromLatin1(c.texto), c.modificadores);
        EXPECT_EQ(foco(), "IB_Grid1");
        EXPECT_EQ(utf8(pesquisa()->text()), "abc");
        EXPECT_EQ(linhaAtual(), c.linha);
        EXPECT_EQ(m_anfitriao->pesquisas(), 0);
        EXPECT_TRUE(m_dialogo->isVisible());
        EXPECT_EQ(linhas(), 5571);
    }
}

// Follows the keyboard path to its end with three Enters: the first searches and goes to the grid,
// the second goes to the button, the third accepts and fills the boxes.
TEST_F(FPesquisaIBGETest, EnterLevaAoSelecionarQuePreencheOsCampos)
{
    struct Caso
    {
        const char* pesquisa;
        // How many times Down is pressed in the grid before the row is taken; 1 picks the second
        // result.
        int descer;
        const char* codigo;
        const char* cidade;
        const char* estado;
    };
    const Caso casos[] = {
        {"Ariquemes", 0, "1100023", "Ariquemes", "RO"},
        // Longer than the 30 characters of the city box, and still whole there.
        {"Vila Bela", 0, "5105507", "Vila Bela da Santíssima Trindade", "MT"},
        {"São Francisco de Assis", 1, "2209658", "São Francisco de Assis do Piauí", "PI"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pesquisa);
        abrir();
        digitar(QString::fromUtf8(c.pesquisa));
        enter();
        ASSERT_EQ(foco(), "IB_Grid1");
        for (int i = 0; i < c.descer; ++i)
            tecla(Qt::Key_Down);
        enter();
        // Enter in the grid only moves on to the button. The boxes are filled by the next Enter,
        // so the operator can still change the row.
        EXPECT_EQ(foco(), "BitBtn1");
        EXPECT_TRUE(m_dialogo->isVisible());
        enter();
        EXPECT_FALSE(m_dialogo->isVisible());
        // The dialog is hidden but still owned by m_dialogo, so its result and its emptied grid
        // can be read after it closes.
        EXPECT_EQ(m_dialogo->result(), QDialog::Accepted);
        EXPECT_EQ(utf8(m_anfitriao->caixaCodIBGE()->text()), c.codigo);
        EXPECT_EQ(utf8(m_anfitriao->caixaCidade()->text()), c.cidade);
        EXPECT_EQ(utf8(m_anfitriao->caixaEstado()->text()), c.estado);
        EXPECT_EQ(linhas(), 0); // the query is closed with the dialog
    }
}

// A double click on a municipality picks it, as "Selecionar" does; one on the title row, the row indicator or below
// the last row picks nothing.
TEST_F(FPesquisaIBGETest, CliqueDuploNumMunicipioOEscolhe)
{
    struct Caso
    {
        const char* nome;
        int linha; // of the results; -1: the title row, -2: the row indicator, -3: below the last row
        const char* codigo; // in the box afterwards; empty: nothing picked, the dialog still open
        const char* cidade;
    };
    const Caso kCasos[] = {
        {"primeira linha", 0, "1100023", "Ariquemes"},
        {"segunda linha", 1, "2209658", "São Francisco de Assis do Piauí"},
        {"linha dos títulos", -1, "", ""},
        {"indicador da linha", -2, "", ""},
        {"abaixo da última linha", -3, "", ""},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // The host is the same for all cases and the first two fill these boxes. Left uncleared,
        // they would make the cases that pick nothing fail.
        m_anfitriao->caixaCodIBGE()->clear();
        m_anfitriao->caixaCidade()->clear();
        abrir();
        // The second-row case needs a search with at least two results. The others use one with
        // few rows, so that empty space remains below the last.
        digitar(c.linha == 1 ? QStringLiteral("São Francisco de Assis") : QStringLiteral("Ariquemes"));
        enter();
        ASSERT_EQ(foco(), "IB_Grid1");
        ASSERT_GE(linhas(), c.linha == 1 ? 2 : 1);
        // A table takes mouse events on its viewport, and visualRect and rowAt use the viewport's
        // coordinates. The header cases replace it with the viewport of the header they click.
        QWidget* onde = grid()->viewport();
        QPoint ponto;
        if (c.linha >= 0) {
            ponto = grid()->visualRect(grid()->model()->index(c.linha, 1)).center();
        } else if (c.linha == -1) {
            onde = grid()->horizontalHeader()->viewport();
            ponto = onde->rect().center();
        } else if (c.linha == -2) {
            onde = grid()->verticalHeader()->viewport();
            // Two pixels below the top of row 0, so the point is on the indicator of a row that
            // exists.
            ponto = QPoint(onde->width() / 2, grid()->rowViewportPosition(0) + 2);
        } else {
            ponto = QPoint(onde->width() / 2, onde->height() - 2);
            // rowAt gives a negative number where there is no row. Without this check a longer
            // list could put a row under the point, and the case would test something else.
            ASSERT_LT(grid()->rowAt(ponto.y()), 0);
        }
        // As a mouse gives it: a click, then the second press that makes it double, and its release.
        QTest::mouseClick(onde, Qt::LeftButton, Qt::NoModifier, ponto);
        QTest::mouseDClick(onde, Qt::LeftButton, Qt::NoModifier, ponto);
        // By now a successful pick has hidden the dialog, but the widget still exists because
        // m_dialogo keeps it.
        QTest::mouseRelease(onde, Qt::LeftButton, Qt::NoModifier, ponto);
        const bool escolheu = *c.codigo != '\0';
        EXPECT_EQ(m_dialogo->isVisible(), !escolheu);
        EXPECT_EQ(utf8(m_anfitriao->caixaCodIBGE()->text()), c.codigo);
        EXPECT_EQ(utf8(m_anfitriao->caixaCidade()->text()), c.cidade);
        if (escolheu) {
            EXPECT_EQ(m_dialogo->result(), QDialog::Accepted);
        }
    }
}

// Leaving without choosing keeps the host's boxes as they were, even with a search done and a row
// current.
TEST_F(FPesquisaIBGETest, FecharOuEscapeNaoMudamNada)
{
    m_anfitriao->caixaCodIBGE()->setText(QStringLiteral("3550308"));
    m_anfitriao->caixaCidade()->setText(QStringLiteral("São Paulo"));
    m_anfitriao->caixaEstado()->setText(QStringLiteral("SP"));
    digitar(QStringLiteral("Ara"));
    enter();
    ASSERT_EQ(foco(), "IB_Grid1");
    // A plain QDialog closes on Escape, so the key is tried from the grid and again from the
    // search box: neither may let it through to that default.
    tecla(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(m_dialogo->isVisible());
    pesquisa()->setFocus(Qt::OtherFocusReason);
    tecla(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(m_dialogo->isVisible());

    EXPECT_TRUE(m_dialogo->close()); // the close box
    EXPECT_FALSE(m_dialogo->isVisible());
    EXPECT_EQ(m_dialogo->result(), QDialog::Rejected);
    EXPECT_EQ(utf8(m_anfitriao->caixaCodIBGE()->text()), "3550308");
    EXPECT_EQ(utf8(m_anfitriao->caixaCidade()->text()), "São Paulo");
    EXPECT_EQ(utf8(m_anfitriao->caixaEstado()->text()), "SP");
    EXPECT_EQ(linhas(), 0);
}

TEST_F(FPesquisaIBGETest, MaozinhaSoNaLinhaDosTitulos)
{
    QWidget* titulos = grid()->horizontalHeader()->viewport();
    QWidget* celulas = grid()->viewport();
    // Qt's corner button is of a private class, so it is found through its public base,
    // QAbstractButton.
    QWidget* canto = grid()->findChild<QAbstractButton*>();
    ASSERT_NE(canto, nullptr);
    struct Caso
    {
        const char* parte;
        QWidget* widget;
        Qt::CursorShape cursor;
    };
    // The order matters: the cells come after the titles and again after the corner, which shows
    // that the hand is taken away when the mouse leaves them.
    const Caso casos[] = {
        {"titulos", titulos, Qt::PointingHandCursor},
        {"celulas", celulas, Qt::ArrowCursor},
        {"canto", canto, Qt::PointingHandCursor},
        {"celulas de novo", celulas, Qt::ArrowCursor},
        {"indicador", grid()->verticalHeader()->viewport(), Qt::ArrowCursor},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.parte);
        const QPoint ponto(c.widget->width() / 2, c.widget->height() / 2);
        // A move with no button held, sent straight to the widget, so the test does not depend on
        // where the real pointer is.
        QMouseEvent movimento(
            QEvent::MouseMove, ponto, c.widget->mapToGlobal(ponto), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.widget, &movimento);
        // Read from the grid itself, whichever part the mouse is over.
        EXPECT_EQ(grid()->cursor().shape(), c.cursor);
    }
}

TEST_F(FPesquisaIBGETest, CadaAberturaComecaDeNovoEOFocoVaiParaOCep)
{
    // Drops the dialog SetUp opened, so that the one made by AbrirPesquisaIBGE is the only one.
    m_dialogo.reset();
    m_anfitriao->janela().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_anfitriao->janela()));
    auto* cep = m_anfitriao->caixaCEP();

    // While the modal dialog runs, `passos` drives it from the event loop.
    auto abrirModal = [&](const std::function<void(TFrmPesquisaIBGE&)>& passos) {
        // Queued before the call that opens the dialog, since that call returns only when the
        // dialog closes; the timer fires once the dialog's event loop runs. For the same reason
        // the captured references are still valid at that point.
        QTimer::singleShot(0, [&] {
            auto* aberto = qobject_cast<TFrmPesquisaIBGE*>(QApplication::activeModalWidget());
            if (!aberto) {
                ADD_FAILURE() << "no modal dialog";
                return;
            }
            passos(*aberto);
            // A dialog left open would keep the call below from ever returning, so it is reported
            // and closed here.
            if (aberto->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                aberto->close();
            }
        });
        return AbrirPesquisaIBGE(*m_anfitriao, &m_anfitriao->janela(), cep);
    };

    const int primeiro = abrirModal([&](TFrmPesquisaIBGE& d) {
        // Looked up in the dialog passed in, because the fixture's helpers use m_dialogo, which is
        // empty in this test.
        auto* caixa = d.findChild<QLineEdit*>(QStringLiteral("IB_SearchEdit1"));
        auto* tabela = d.findChild<QTableView*>(QStringLiteral("IB_Grid1"));
        caixa->setText(QStringLiteral("Ariquemes"));
        QTest::keyClick(caixa, Qt::Key_Return);
        // Emits the header's signal directly in place of a click. The sort it leaves behind is
        // what the second opening must not show.
        tabela->horizontalHeader()->sectionClicked(1); // sorted by name
        EXPECT_EQ(utf8(tabela->model()->headerData(1, Qt::Horizontal).toString()), "Município ▲");
        QTest::keyClick(tabela, Qt::Key_Return);
        QTest::keyClick(d.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::Key_Return);
    });
    EXPECT_EQ(primeiro, QDialog::Accepted);
    EXPECT_EQ(utf8(m_anfitriao->caixaCidade()->text()), "Ariquemes");
    // The focus ends in the box passed as the last argument, after a choice and, further down,
    // after a refusal.
    EXPECT_EQ(m_anfitriao->janela().focusWidget(), cep);

    // Takes the focus away, so the check after the second opening cannot pass on what the first
    // one left.
    cep->clearFocus();
    const int segundo = abrirModal([&](TFrmPesquisaIBGE& d) {
        auto* caixa = d.findChild<QLineEdit*>(QStringLiteral("IB_SearchEdit1"));
        auto* tabela = d.findChild<QTableView*>(QStringLiteral("IB_Grid1"));
        EXPECT_TRUE(caixa->text().isEmpty());
        EXPECT_EQ(d.focusWidget(), caixa);
        EXPECT_EQ(tabela->model()->rowCount(), 5571);
        EXPECT_EQ(utf8(tabela->model()->index(0, 1).data().toString()), "Abadia de Goiás");
        EXPECT_EQ(utf8(tabela->model()->headerData(1, Qt::Horizontal).toString()), "Município");
        d.close();
    });
    EXPECT_EQ(segundo, QDialog::Rejected);
    // Still the city chosen the first time: closing the second dialog changed nothing.
    EXPECT_EQ(utf8(m_anfitriao->caixaCidade()->text()), "Ariquemes");
    EXPECT_EQ(m_anfitriao->janela().focusWidget(), cep);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(m_anfitriao->janela().findChildren<TFrmPesquisaIBGE*>().size(), 0); // destroyed on closing
}

// A screen reader announces the search box by its label and the grid by what it lists.
TEST_F(FPesquisaIBGETest, CaixaETabelaTemNomesParaLeitorDeTela)
{
    // The buddy link ties the label to the search box, which has no caption of its own.
    auto* rotulo = controle<QLabel>("Label1");
    EXPECT_EQ(rotulo->buddy(), pesquisa());
    struct Nome
    {
        QWidget* controle;
        const char* nome;
    };
    const Nome kNomes[] = {{pesquisa(), "Digite o nome do municipio"}, {grid(), "Municípios"}};
    for (const auto& n : kNomes) {
        SCOPED_TRACE(n.nome);
        // Asks for the same interface that assistive software reads. Qt keeps and owns it, so the
        // test must not delete it.
        QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(n.controle);
        ASSERT_NE(acessivel, nullptr);
        EXPECT_EQ(utf8(acessivel->text(QAccessible::Name)), n.nome);
    }
}

} // namespace
