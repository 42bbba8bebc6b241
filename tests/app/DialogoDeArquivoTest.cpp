/*
 * A modal save dialog holds up its caller, so the test works it from a timer that fires inside the
 * dialog's own event loop. The timer's handler points the dialog at a prepared folder, copies the
 * texts it shows into local variables and rejects it, which lets EscolherArquivoParaSalvar return.
 * The texts are compared only afterwards, on the copies, once the folder is removed.
 */
#include "app/ArquivosDoOperador.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Texts as text in a failure's report.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

// The save dialog speaks Brazilian Portuguese whatever the machine's own language and formats (this test runs
// under an English locale): its columns' titles, each file's size, kind and date, and its buttons.
TEST(DialogoDeArquivo, TamanhosTiposEDatasEmPortugues)
{
    // On a pt_BR system the texts could come out in Portuguese without the dialog doing anything
    // for it.
    ASSERT_NE(QLocale::system().name(), QStringLiteral("pt_BR")) << "o teste precisa de outro idioma no sistema";
    const QString pasta
        = QDir::tempPath() + QStringLiteral("/velmora-dialogo-%1").arg(QCoreApplication::applicationPid());
    QDir(pasta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("/Notas de dezembro")));
    {
        QFile f(pasta + QStringLiteral("/lista.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 1536 bytes are 1.5 times 1024, so the size needs a decimal comma: "1,5 KB".
        ASSERT_EQ(f.write(QByteArray(1536, 'x')), 1536);
        ASSERT_TRUE(f.flush()); // written before its time is set, or the write would set it again
        // Day 14 cannot pass for a month and 20:31 shows the 24-hour clock, so a date in another
        // format cannot match.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(20, 31)), QFileDevice::FileModificationTime));
    }
    struct Linha
    {
        QString tamanho, tipo, data;
    };
    std::map<QString, Linha> linhas;
    QStringList titulos, botoes;
    bool aberto = false;
    QTimer operador;
    operador.setInterval(10);
    QObject::connect(&operador, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || aberto)
            return;
        // Set before the wait below, which processes events, so that a later tick returns at once.
        aberto = true;
        d->setDirectory(pasta);
        auto* detalhes = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        // An ASSERT here would leave the handler with the dialog still open, and the call under
        // test would never return.
        if (!detalhes) {
            ADD_FAILURE() << "a lista de arquivos não apareceu";
            d->reject();
            return;
        }
        const QAbstractItemModel* m = detalhes->model();
        // The folder is read on a thread of the toolkit's: wait until both entries are listed.
        const QModelIndex raiz = detalhes->rootIndex();
        // A timeout is only recorded, so the handler still reaches the reject at its end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m->rowCount(raiz) == 2; }, 10000)) << m->rowCount(raiz);
        for (int c = 0; c < m->columnCount(raiz); ++c)
            titulos << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(raiz); ++r) {
            auto celula = [&](int c) { return m->index(r, c, raiz).data().toString(); };
            linhas[celula(0)] = {celula(1), celula(2), celula(3)};
        }
        if (auto* caixa = d->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : caixa->buttons())
                botoes << b->text();
        d->reject();
    });
    operador.start();
    const QString escolhido = EscolherArquivoParaSalvar(nullptr, QStringLiteral("Salvar"), QStringLiteral("lista"));
    operador.stop();
    QDir(pasta).removeRecursively();

    ASSERT_TRUE(aberto);
    EXPECT_TRUE(escolhido.isEmpty());
    EXPECT_EQ(titulos.join(QLatin1Char('|')).toStdString(), "Nome|Tamanho|Tipo|Data de modificação");
    ASSERT_EQ(linhas.count(QStringLiteral("lista.csv")), 1u);
    EXPECT_EQ(linhas[QStringLiteral("lista.csv")].tamanho, QStringLiteral("1,5 KB"));
    EXPECT_EQ(linhas[QStringLiteral("lista.csv")].tipo, QStringLiteral("Arquivo CSV"));
    EXPECT_EQ(linhas[QStringLiteral("lista.csv")].data, QStringLiteral("14/12/2026 20:31"));
    // Presence is checked first because operator[] adds an empty row for a missing name, and an
    // empty size is just what a folder should show.
    ASSERT_EQ(linhas.count(QStringLiteral("Notas de dezembro")), 1u);
    EXPECT_EQ(linhas[QStringLiteral("Notas de dezembro")].tamanho, QString());
    EXPECT_EQ(linhas[QStringLiteral("Notas de dezembro")].tipo, QStringLiteral("Pasta"));
    // The order of the buttons varies with the platform's style. Sorted, "&" comes before "C".
    botoes.sort();
    EXPECT_EQ(botoes.join(QLatin1Char('|')).toStdString(), "&Salvar|Cancelar");
}

} // namespace
