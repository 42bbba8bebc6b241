#include "app/ArquivosDoOperador.h"
#include "app/FHistorico.h"
#include "app/FPrevia.h"
#include "app/FSobre.h"
#include "tests/app/JanelaComLoja.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

// The main window and the preview on the screens a store's machines give: this program runs once per screen (its
// CTest entries), with the screen and the scale as the environment sets them. Where VELMORA_CAPTURAS names a folder,
// each screen's picture is saved there, for the manual.
namespace {

QString Caso()
{
    const QScreen* tela = QGuiApplication::primaryScreen();
    return QStringLiteral("%1x%2-%3")
        .arg(tela->size().width())
        .arg(tela->size().height())
        .arg(qRound(tela->devicePixelRatio() * 100));
}

void Capturar(QWidget* janela, const char* nome)
{
    const QString pasta = qEnvironmentVariable("VELMORA_CAPTURAS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("tela-%1-%2.png").arg(QString::fromUtf8(nome), Caso()));
    EXPECT_TRUE(janela->grab().save(arquivo)) << arquivo.toStdString();
}

// The window, its frame included, and every button it shows lie inside the screen's free area.
void DentroDaTela(QWidget* janela)
{
    const QRect livre = janela->screen()->availableGeometry();
    SCOPED_TRACE(Caso().toStdString());
    EXPECT_TRUE(livre.contains(janela->frameGeometry()))
        << "janela " << janela->frameGeometry().x() << "," << janela->frameGeometry().y() << " "
        << janela->frameGeometry().width() << "x" << janela->frameGeometry().height() << " na tela " << livre.width()
        << "x" << livre.height();
    int botoes = 0;
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(janela))
            continue;
        ++botoes;
        const QRect naTela(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(livre.contains(naTela)) << b->objectName().toStdString() << " " << b->text().toStdString();
        // Nothing of it hidden by its own window's edge, either.
        EXPECT_TRUE(janela->rect().contains(QRect(b->mapTo(janela, QPoint(0, 0)), b->size())))
            << b->objectName().toStdString();
    }
    EXPECT_GT(botoes, 0);
}

class Telas : public JanelaComLoja
{
};

TEST_F(Telas, JanelaPrincipalInteiraNaTela)
{
    LojaComProdutos(*s_db, 30);
    auto j = abrirJanela(pasta);
    PreencherVendaDeTeste(*j);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(j.get()));
    // Every button the window can show, the record's included.
    j->BTNDescartar->setVisible(true);
    DentroDaTela(j.get());
    j->BTNDescartar->setVisible(false);
    const QRect livre = j->screen()->availableGeometry();
    // On a screen with room for it, the window as drawn at 100%.
    if (livre.width() >= 1100 && livre.height() >= 600 && j->logicalDpiY() == 96) {
        EXPECT_EQ(j->size(), QSize(974, 469));
    }
    Capturar(j.get(), "principal");
}

TEST_F(Telas, VisualizacaoInteiraNaTela)
{
    LojaComProdutos(*s_db, 450);
    auto j = abrirJanela(pasta);
    PreencherVendaDeTeste(*j);
    bool vista = false;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<TFrmPrevia*>(QApplication::activeModalWidget());
        if (!d || d->calculando() || !d->previa())
            return;
        vigia.stop();
        vista = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        DentroDaTela(d);
        for (QPushButton* b : {d->BTNSalvar, d->BTNLancar, d->BTNFechar})
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        Capturar(d, "visualizacao");
        d->BTNFechar->click();
    });
    vigia.start();
    j->BTNVisualizar->click();
    EXPECT_TRUE(vista) << "a visualização não abriu";
}

// The window after a failed connection, its banner and "Tentar de novo" with the rest.
TEST_F(Telas, JanelaSemConexaoInteiraNaTela)
{
    pasta.escreverUsuario(*s_db, s_db->usuarioDoPrograma().nome, "senha-errada");
    auto j = abrirJanela(pasta);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(j.get()));
    ASSERT_TRUE(j->PainelSemConexao->isVisible());
    DentroDaTela(j.get());
    Capturar(j.get(), "principal-sem-conexao");
}

// The window once a run is over, its outcome written under the gauge.
TEST_F(Telas, JanelaComODesfechoInteiraNaTela)
{
    LojaComProdutos(*s_db, 450);
    auto j = abrirJanela(pasta);
    PreencherVendaDeTeste(*j);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(j.get()));
    mensagens.queueAnswer(Answer::Yes);
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    ASSERT_FALSE(j->LblSituacao->text().isEmpty());
    DentroDaTela(j.get());
    Capturar(j.get(), "principal-desfecho");
}

// A dialog the window opens, whole on the screen: `abrir` opens it, `eDele` tells it among the windows, `preparar`
// readies it for its picture; it is closed again once seen.
void DialogoInteiroNaTela(const std::function<void()>& abrir, const char* nome,
    const std::function<bool(QWidget*)>& eDele, const std::function<void(QWidget*)>& preparar = {})
{
    bool visto = false;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || !eDele(d) || !d->isVisible())
            return;
        vigia.stop();
        visto = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        if (preparar)
            preparar(d);
        DentroDaTela(d);
        Capturar(d, nome);
        d->close();
    });
    vigia.start();
    abrir();
    EXPECT_TRUE(visto) << nome << " não abriu";
}

TEST_F(Telas, HistoricoSobreESalvarInteirosNaTela)
{
    LojaComProdutos(*s_db, 250);
    auto j = abrirJanela(pasta);
    PreencherVendaDeTeste(*j);
    mensagens.queueAnswer(Answer::Yes);
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    DialogoInteiroNaTela([&] { j->BTNHistorico->click(); }, "historico",
        [](QWidget* d) { return dynamic_cast<TFrmHistorico*>(d) != nullptr; });
    DialogoInteiroNaTela(
        [&] { j->BTNSobre->click(); }, "sobre", [](QWidget* d) { return dynamic_cast<TFrmSobre*>(d) != nullptr; });
    DialogoInteiroNaTela(
        [&] {
            EscolherArquivoParaSalvar(
                j.get(), QStringLiteral("Salvar as gerações concluídas"), QStringLiteral("geracoes-concluidas"));
        },
        "salvar", [](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; },
        [&](QWidget* d) {
            // A folder with something in it: a spreadsheet and a folder, their sizes, kinds and dates shown.
            const QString exemplo = QString::fromStdString(pasta.caminho()) + QStringLiteral("Documentos");
            QDir().mkpath(exemplo + QStringLiteral("/Notas de dezembro"));
            QFile planilha(exemplo + QStringLiteral("/produtos-sem-nota-2026-12-14.csv"));
            ASSERT_TRUE(planilha.open(QIODevice::WriteOnly));
            planilha.write(QByteArray(1536, 'x'));
            planilha.close();
            auto* dialogo = static_cast<QFileDialog*>(d);
            dialogo->setDirectory(exemplo);
            auto* lista = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(lista, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista->model()->rowCount(lista->rootIndex()) == 2; }, 10000));
        });
}

} // namespace
