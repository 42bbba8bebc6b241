/*
 * Opens the history dialog from a real main window and checks what the operator would see in it. A
 * helper presses the button and copies the dialog's state into a plain struct while the dialog is
 * up, so the assertions run after it has closed. One test goes through the reasons for an empty
 * table and the sentence shown for each; the other generates notes first and checks the resulting
 * row and its last column's width.
 */
#include "app/FHistorico.h"
#include "tests/app/JanelaComLoja.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// "Histórico" tells what it could not read instead of opening empty, and shows its columns whole.
class Historico : public JanelaComLoja
{
protected:
    // The defaults are chosen to fail: if no dialog was read, -1 rows matches no expected count,
    // and both width checks compare 0 with -1.
    struct Visto
    {
        bool aberto = false;
        bool problemaVisivel = false;
        QString problema;
        int linhas = -1;
        QStringList celulas; // of the first row
        // The Total column's right edge and the table's view, the total's text and its column, in pixels.
        int fimDoTotal = 0;
        int larguraDaVista = -1;
        int larguraDoTexto = 0;
        int larguraDoTotal = -1;
    };

    // Presses "Histórico" and reads the dialog while it is open.
    static Visto verHistorico(TFrmPrincipal& j)
    {
        Visto v;
        // Queued before the click because the click returns only once the modal dialog closes; the
        // timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TFrmHistorico*>(QApplication::activeModalWidget());
            if (!d)
                return;
            v.aberto = true;
            v.problemaVisivel = d->LblProblema->isVisible();
            v.problema = d->LblProblema->text();
            QTableWidget* g = d->GridHistorico;
            v.linhas = g->rowCount();
            for (int c = 0; c < g->columnCount() && v.linhas > 0; ++c)
                v.celulas << g->item(0, c)->text();
            if (v.linhas > 0) {
                const int total = g->columnCount() - 1;
                // The position is relative to the viewport, so a column starting at 600 and 100
                // wide ends at 700, which has to fit within the viewport's width.
                v.fimDoTotal = g->columnViewportPosition(total) + g->columnWidth(total);
                v.larguraDaVista = g->viewport()->width();
                v.larguraDoTexto = g->fontMetrics().horizontalAdvance(g->item(0, total)->text());
                v.larguraDoTotal = g->columnWidth(total);
            }
            // Ends the modal loop; without it the click on BTNHistorico would not return.
            d->BTNFechar->click();
        });
        j.BTNHistorico->click();
        return v;
    }
};

TEST_F(Historico, DizPorQueNaoHaGeracoes)
{
    struct Caso
    {
        const char* nome;
        bool senhaErrada;
        bool arquivoIlegivel; // a folder where the history's file should be
        const char* comeco;
    };
    constexpr Caso kCasos[] = {
        {"sem conexão", true, false,
            "Sem conexão com o banco de dados, o histórico dele não pôde ser lido: confira a conexão (a mensagem dela "
            "diz o que conferir) e abra o histórico de novo."},
        {"arquivo que não se lê", false, true, "O arquivo do histórico não pôde ser lido: "},
        {"nenhuma concluída", false, false, "Nenhuma geração de notas foi concluída neste banco de dados."},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        if (c.senhaErrada)
            pasta.escreverUsuario(*s_db, s_db->usuarioDoPrograma().nome, "errada");
        else
            pasta.escreverComoPrograma(*s_db);
        auto j = abrirJanela(pasta);
        std::string arquivo = j->continuacao().arquivoDoHistorico();
        // A directory at that path cannot be opened as a file, which forces the read error
        // whatever the user's permissions.
        if (c.arquivoIlegivel)
            std::filesystem::create_directories(arquivo);
        const Visto v = verHistorico(*j);
        // Removed before the assertions, since a failing ASSERT leaves the test at once, and the
        // next case shares the same folder.
        if (c.arquivoIlegivel)
            std::filesystem::remove_all(arquivo);
        ASSERT_TRUE(v.aberto);
        EXPECT_TRUE(v.problemaVisivel);
        EXPECT_TRUE(v.problema.startsWith(QString::fromUtf8(c.comeco))) << v.problema.toStdString();
        if (c.arquivoIlegivel) {
            EXPECT_TRUE(v.problema.endsWith(QDir::toNativeSeparators(QString::fromStdString(arquivo))))
                << v.problema.toStdString();
        }
        EXPECT_EQ(v.linhas, 0);
    }
}

// A completed run: no sentence above the table, texts without the blanks typed around them, the total in reais
// and the Total column seen whole.
TEST_F(Historico, GeracaoConcluidaComColunasInteiras)
{
    LojaComProdutos(*s_db, 250);
    auto j = abrirJanela(pasta);
    PreencherVendaDeTeste(*j);
    // Set after the form is filled, which writes this same box.
    j->EdtDestinatario->setText(QStringLiteral("  Farmácia Destino Ltda   "));
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    ASSERT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Notas cadastradas com sucesso!!!")))
        << mensagens.texts()[0].toStdString();
    const Visto v = verHistorico(*j);
    ASSERT_TRUE(v.aberto);
    EXPECT_FALSE(v.problemaVisivel) << v.problema.toStdString();
    ASSERT_EQ(v.linhas, 1);
    // Guards the fixed indexes below, up to 7.
    ASSERT_EQ(v.celulas.size(), 8);
    EXPECT_EQ(v.celulas[1], QStringLiteral("Farmácia Destino Ltda"));
    // A note holds at most 200 items, so 250 products make two notes: 200 and 50.
    EXPECT_EQ(v.celulas.mid(5, 2), (QStringList {QStringLiteral("2"), QStringLiteral("250")}));
    EXPECT_EQ(v.celulas[7],
        QStringLiteral("R$\u00A0")
            + ReaisDeCentavos(
                s_db->scalar("SELECT SUM(TOTALGERALNOTA) FROM NOTASENTRADASESAIDAS").asCurrency().toScaled(-2)));
    EXPECT_LE(v.fimDoTotal, v.larguraDaVista);
    // Strictly less, because the cell also needs room around its text.
    EXPECT_LT(v.larguraDoTexto, v.larguraDoTotal);
}

} // namespace
