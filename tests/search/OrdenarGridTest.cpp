/*
 * Clicks the column titles of the search dialog's grid and checks the order of the rows, the arrow
 * in the title, the title's font size and the tint of the sorted column. The tests use the loaded
 * municipalities in one database shared by the suite, with a new host and dialog for each test.
 * Within a test the clicks build on each other, since the next order depends on the column sorted
 * before.
 */
#include "search/FPesquisaIBGE.h"
#include "tests/search/AnfitriaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using testsupport::TestDatabase;

namespace {

std::string utf8(const QString& t)
{
    return t.toStdString();
}

class OrdenarGridTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->loadMunicipios();
        // With 'Y' the search matches any part of the name, which the row count of the search test
        // below relies on.
        s_db->execute("INSERT INTO PADRAO (CODIGO, ENTERPARAPESQUISAR) VALUES (1, 'Y')");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override
    {
        m_anfitriao = std::make_unique<AnfitriaoTeste>(s_db->params());
        m_dialogo = std::make_unique<TFrmPesquisaIBGE>(*m_anfitriao);
        m_dialogo->show();
        // Being on screen is enough here, because clicks and keys are sent to a given widget; the
        // column positions used for clicking need the window laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialogo.get()));
        m_grid = m_dialogo->findChild<QTableView*>(QStringLiteral("IB_Grid1"));
        ASSERT_NE(m_grid, nullptr);
    }

    // A click with the mouse on a column title, as the operator does it.
    void clicarTitulo(int coluna)
    {
        QHeaderView* titulos = m_grid->horizontalHeader();
        // Aims at the middle of the title, away from the edges where a press would start resizing
        // the column. A column that starts at 80 and is 386 wide is clicked at 80 + 193 = 273.
        const QPoint ponto(
            titulos->sectionViewportPosition(coluna) + titulos->sectionSize(coluna) / 2, titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
    }

    QAbstractItemModel* modelo() { return m_grid->model(); }
    std::string titulo(int c) { return utf8(modelo()->headerData(c, Qt::Horizontal).toString()); }
    // The pixel size with its sign turned, as the table of steps writes it: 15 pixels give -15. A
    // font sized in points has pixelSize() -1 and would give 1, which matches no step.
    int alturaFonte(int c) { return -modelo()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().pixelSize(); }
    // Looks at the first row only and takes it to stand for the whole column.
    QColor cor(int c) { return modelo()->index(0, c).data(Qt::BackgroundRole).value<QBrush>().color(); }
    std::string celula(int linha, int c) { return utf8(modelo()->index(linha, c).data().toString()); }

    static TestDatabase* s_db;
    std::unique_ptr<AnfitriaoTeste> m_anfitriao;
    std::unique_ptr<TFrmPesquisaIBGE> m_dialogo;
    // Belongs to the dialog and is valid only as long as m_dialogo is.
    QTableView* m_grid = nullptr;
};

TestDatabase* OrdenarGridTest::s_db = nullptr;

TEST_F(OrdenarGridTest, CicloDeCliquesNosTitulos)
{
    const QColor dica = QApplication::palette().color(QPalette::ToolTipBase);
    // On a system with white tooltips a tinted column would look like a plain one, so the test
    // stops here instead of checking nothing.
    ASSERT_NE(dica, QColor(Qt::white)) << "the test cannot tell the colours apart";

    struct Passo
    {
        int clicada; // -1: as opened
        std::array<const char*, 3> titulos;
        std::array<int, 3> alturas;
        int tingida; // the column painted in the tooltip colour, -1 none
        int coluna; // the column whose first and last rows are checked
        const char* primeira;
        const char* ultima;
    };
    // Each step starts from the state the one before left. Clicks on column 1 go up, down and up
    // again, never back to the opening order. A click on another column starts upwards there and
    // takes the arrow, the smaller font and the tint from the old one.
    const Passo passos[] = {
        // Opened: the statement's order, the database's by code, accented capitals last.
        {-1, {"Código", "Município", "Estado"}, {-15, -15, -15}, -1, 1, "Abadia de Goiás", "Óleo"},
        // The grid's own order puts accented letters with their plain ones.
        {1, {"Código", "Município ▲", "Estado"}, {-15, -14, -15}, 1, 1, "Abadia de Goiás", "Zortéa"},
        {1, {"Código", "Município ▼", "Estado"}, {-15, -14, -15}, 1, 1, "Zortéa", "Abadia de Goiás"},
        {1, {"Código", "Município ▲", "Estado"}, {-15, -14, -15}, 1, 1, "Abadia de Goiás", "Zortéa"},
        {0, {"Código ▲", "Município", "Estado"}, {-14, -15, -15}, 0, 0, "1100015", "5300108"},
        {0, {"Código ▼", "Município", "Estado"}, {-14, -15, -15}, 0, 0, "5300108", "1100015"},
        {2, {"Código", "Município", "Estado ▲"}, {-15, -15, -14}, 2, 2, "AC", "TO"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(std::string("clique em ") + std::to_string(p.clicada) + " → " + p.titulos[0] + " | " + p.titulos[1]
            + " | " + p.titulos[2]);
        if (p.clicada >= 0)
            clicarTitulo(p.clicada);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(titulo(c), p.titulos[static_cast<std::size_t>(c)]) << "coluna " << c;
            EXPECT_EQ(alturaFonte(c), p.alturas[static_cast<std::size_t>(c)]) << "coluna " << c;
            EXPECT_EQ(cor(c), c == p.tingida ? dica : QColor(Qt::white)) << "coluna " << c;
        }
        ASSERT_EQ(modelo()->rowCount(), 5571);
        EXPECT_EQ(celula(0, p.coluna), p.primeira);
        EXPECT_EQ(celula(5570, p.coluna), p.ultima);
        // Each sort brings the current row back to the top instead of following the municipality
        // that was current.
        EXPECT_EQ(m_grid->currentIndex().row(), 0);
    }
}

// A new search keeps the order chosen by the operator, and the title keeps its arrow.
TEST_F(OrdenarGridTest, OrdemSobreviveAPesquisa)
{
    clicarTitulo(0);
    clicarTitulo(0); // by code, descending
    auto* caixa = m_dialogo->findChild<QLineEdit*>(QStringLiteral("IB_SearchEdit1"));
    caixa->setText(QStringLiteral("bela vista"));
    QTest::keyClick(caixa, Qt::Key_Return);
    ASSERT_EQ(modelo()->rowCount(), 11); // CONTAINING, as the company defaults say
    EXPECT_EQ(celula(0, 0), "5203302");
    // Row 10 is the last of the 11. Its code is lower than that of row 0, as the descending order
    // asks.
    EXPECT_EQ(celula(10, 0), "2101772");
    EXPECT_EQ(titulo(0), "Código ▼");
}

} // namespace
