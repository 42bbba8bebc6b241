/*
 * The log is tested first through its writer alone, in a temporary folder, then through the
 * window, whose run against a test database leaves a velmora.log that is read back from its data
 * folder. The window tests share the database, the settings folder and the recorded messages of
 * their fixture. An answer must be queued before the click that asks for it, because the click
 * returns only when the work is over. The "Sobre" dialog and the search for the manual are tested
 * through the same window.
 */
#include "app/Diario.h"
#include "app/FSobre.h"
#include "tests/app/JanelaComLoja.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// A file that cannot be opened reads as empty text, so it shows up as a failed search for the text
// expected in it.
QString Ler(const std::filesystem::path& arquivo)
{
    QFile f(QString::fromStdString(arquivo.string()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A few files of 1 MB: the newest always in velmora.log, the oldest dropped after velmora.3.log.
TEST(Diario, GiraAoChegarAUmMegaEGuardaTresAnteriores)
{
    const std::filesystem::path pasta
        = std::filesystem::temp_directory_path() / ("velmora-diario-" + std::to_string(::getpid()));
    // The folder's files are compared as a whole list, so a leftover from an earlier process with
    // the same id would count.
    std::filesystem::remove_all(pasta);
    Diario diario(pasta.string());
    const std::string kilo(1000, 'x');
    struct Passo
    {
        int entradas; // written before looking, of about 1 kB each
        std::vector<const char*> arquivos;
    };
    // With its date and number an entry takes about 1034 bytes, so some 1014 fit in 1024 * 1024.
    // After 1041 entries there are two files, after 2081 three. After 4161 a fifth would be
    // needed, so the oldest is gone and four remain, as they do after 5201.
    const Passo kPassos[] = {
        {1, {"velmora.log"}},
        {1040, {"velmora.log", "velmora.1.log"}},
        {1040, {"velmora.log", "velmora.1.log", "velmora.2.log"}},
        {2080, {"velmora.log", "velmora.1.log", "velmora.2.log", "velmora.3.log"}},
        {1040, {"velmora.log", "velmora.1.log", "velmora.2.log", "velmora.3.log"}},
    };
    // Counts on through the steps, so each entry has a number of its own and the last one written
    // can be looked for.
    int escritas = 0;
    for (const auto& p : kPassos) {
        for (int i = 0; i < p.entradas; ++i)
            diario.escrever("entrada " + std::to_string(++escritas) + " " + kilo);
        SCOPED_TRACE(escritas);
        std::vector<std::string> achados;
        for (const auto& e : std::filesystem::directory_iterator(pasta)) {
            achados.push_back(e.path().filename().string());
            // Holds for the full files too: an entry that would pass the limit has to go into the
            // next file.
            EXPECT_LE(std::filesystem::file_size(e.path()), 1024u * 1024u) << e.path();
        }
        // The directory is listed in no fixed order, and the table is in order of age, where
        // velmora.log comes before velmora.1.log. Both lists are sorted to be comparable.
        std::sort(achados.begin(), achados.end());
        std::vector<std::string> esperados(p.arquivos.begin(), p.arquivos.end());
        std::sort(esperados.begin(), esperados.end());
        EXPECT_EQ(achados, esperados);
        const QString atual = Ler(pasta / "velmora.log");
        // The space after the number keeps "entrada 104" from matching "entrada 1041".
        EXPECT_TRUE(atual.contains(QStringLiteral("entrada %1 ").arg(escritas)));
    }
    // An entry is one line that starts with its date and time; its later lines are indented beneath it.
    diario.escrever("primeira\nsegunda");
    const QString atual = Ler(pasta / "velmora.log");
    // The leading line break needs an earlier entry in the same file. The last step leaves
    // velmora.log far from full, so this entry does not start a new one. The closing $ makes it
    // the last thing written.
    EXPECT_TRUE(atual.contains(
        QRegularExpression(QStringLiteral("\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d primeira\n    segunda\n$"))))
        << atual.right(80).toStdString();
    std::filesystem::remove_all(pasta);
}

class DiarioDaJanela : public JanelaComLoja
{
protected:
    QString diario() const { return Ler(std::filesystem::path(pasta.dados()) / "velmora.log"); }
};

// A run leaves its inputs, each note and its end in the log; nothing of it names the password.
TEST_F(DiarioDaJanela, GeracaoDeixaEntradasNotasEFim)
{
    // 250 products make two notes, one of 200 and one of 50, as the texts below expect.
    LojaComProdutos(*s_db, 250);
    auto j = abrirJanela(pasta);
    PreencherVendaDeTeste(*j);
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    ASSERT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Notas cadastradas com sucesso!!!")));
    const QString log = diario();
    for (const QString& parte : {QStringLiteral("Início: Velmora 1.0.0 (commit "), QStringLiteral("Conectado."),
             QStringLiteral("Geração: perfil venda; tipo de nota 1 (VENDA); Destacar ICMS sim; Nome/Razão Social: "
                            "“Farmácia Destino Ltda”; Endereço: “Avenida Paulista”; Número: “1000”"),
             QStringLiteral("CNPJ/CPF: “11.222.333/0001-81”; Insc.Estadual: “110.042.490.114”"),
             QStringLiteral("Pergunta: Serão cadastradas 2 nota(s) com 250 produto(s), total R$\u00A0"),
             QStringLiteral("Resposta: Sim"), QStringLiteral("Nota 1 cadastrada: 200 produto(s), total R$\u00A0"),
             QStringLiteral("Nota 2 cadastrada: 50 produto(s), total R$\u00A0"),
             QStringLiteral("Fim da geração: concluída; 250 produto(s) lidos, 2 nota(s) cadastrada(s), 0 produto(s) "
                            "sem nota"),
             QStringLiteral("Mensagem: Notas cadastradas com sucesso!!! Foram cadastradas 2 nota(s)")}) {
        EXPECT_TRUE(log.contains(parte)) << parte.toStdString() << "\n---\n" << log.toStdString();
    }
    EXPECT_FALSE(log.contains(QString::fromStdString(s_db->usuarioDoPrograma().senha))) << log.toStdString();
}

// Every error reaches the log with the server's own text: a note the database refuses, a connection refused.
TEST_F(DiarioDaJanela, ErroComOTextoDoServidor)
{
    struct Caso
    {
        const char* nome;
        bool senhaErrada;
        // How the window's message begins in the log; doServidor has to appear after it.
        const char* esperado;
        const char* doServidor;
    };
    constexpr Caso kCasos[] = {
        {"nota recusada", false,
            "Mensagem: Falha na operação!!! Anote a mensagem abaixo e envie para o suporte:", "falha de teste na nota"},
        {"senha recusada", true, "Mensagem: Falha na conexão: ", "Your user name and password are not defined"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // The log of the case before would otherwise still be there and could satisfy this case's
        // searches.
        std::filesystem::remove_all(pasta.dados());
        LojaComProdutos(*s_db, 250);
        if (c.senhaErrada)
            pasta.escreverUsuario(*s_db, s_db->usuarioDoPrograma().nome, "senha-que-nao-vale");
        else
            pasta.escreverComoPrograma(*s_db);
        // The value is the number of the note the database refuses, here the first. With the wrong
        // password no note is reached, so it has no effect there.
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 1");
        {
            // The window lives only in this block: it is closed before the log is read.
            auto j = abrirJanela(pasta);
            if (!c.senhaErrada) {
                PreencherVendaDeTeste(*j);
                mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
                j->BTNLancar->click();
            }
        }
        // A generator keeps its value outside any transaction, so without this later tests on the
        // same database would have their first note refused.
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
        const QString log = diario();
        const auto erro = log.indexOf(QString::fromUtf8(c.esperado));
        EXPECT_GE(erro, 0) << log.toStdString();
        // The search starts at the message found above, so the server's words count only when they
        // follow it.
        EXPECT_GT(log.indexOf(QString::fromUtf8(c.doServidor), erro), erro) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("senha-que-nao-vale"))) << log.toStdString();
        // A refused connection starts no run, so only the refused note leaves an end line.
        if (!c.senhaErrada) {
            EXPECT_TRUE(log.contains(QStringLiteral("Fim da geração: nota recusada pelo banco de dados; ")))
                << log.toStdString();
        }
    }
}

// "Sobre" names the program's version and commit, the toolkit, the client and the server, and the log; "Copiar"
// copies all of it.
TEST_F(DiarioDaJanela, SobreDizVersoesEOndeEstaODiario)
{
    auto j = abrirJanela(pasta);
    QString texto;
    QString copiado;
    // Scheduled before the click, because the dialog is modal: the click returns only once this
    // has closed it.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TFrmSobre*>(QApplication::activeModalWidget());
        // Without the dialog the text stays empty, which splits into a single line and stops the
        // test at the count of five.
        if (!d)
            return;
        texto = d->LblTexto->text();
        d->BTNCopiar->click();
        copiado = QApplication::clipboard()->text();
        d->BTNFechar->click();
    });
    EXPECT_EQ(j->BTNSobre->text(), QStringLiteral("S&obre"));
    j->BTNSobre->click();
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    ASSERT_EQ(linhas.size(), 5) << texto.toStdString();
    // The commit changes with each build, so only its form is checked: twelve hexadecimal digits,
    // then perhaps "-modificado".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Versão 1\\.0\\.0 \\(commit [0-9a-f]{12}(-modificado)?\\)$"))
                    .match(linhas[0])
                    .hasMatch())
        << linhas[0].toStdString();
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    EXPECT_EQ(linhas[1], QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Cliente Firebird: [2-9]\\.\\d+$")).match(linhas[2]).hasMatch())
        << linhas[2].toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Servidor Firebird: [2-9]\\.\\d+\\.\\d+$")).match(linhas[3]).hasMatch())
        << linhas[3].toStdString();
    // The native form matters on Windows, where the path is shown with backslashes.
    EXPECT_EQ(linhas[4],
        QStringLiteral("Registro (log): ")
            + QDir::toNativeSeparators(QString::fromStdString(pasta.dados()) + QStringLiteral("/velmora.log")));
    // The copy has one line more than the dialog shows, the program's name at the top.
    EXPECT_EQ(copiado, QStringLiteral("Velmora\n") + texto);
}

// The manual: the HTML beside the program where the installer put it, else the Markdown of the source tree; F1
// and "Manual" open it.
TEST_F(DiarioDaJanela, ManualNoF1)
{
    const QString exe = QString::fromStdString(pasta.caminho()) + QStringLiteral("exe");
    const QString fontes = QString::fromStdString(pasta.caminho()) + QStringLiteral("fontes");
    QDir().mkpath(exe);
    QDir().mkpath(fontes + QStringLiteral("/docs"));
    // One byte is enough, as only the returned paths are compared, not what the files hold.
    auto criar = [](const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QString html = exe + QStringLiteral("/manual-do-operador.html");
    const QString markdown = fontes + QStringLiteral("/docs/manual-do-operador.md");
    // The order of these steps carries the test: with neither file the answer is empty, with the
    // Markdown alone it is the Markdown, and the HTML, created last, wins while the Markdown is
    // still there.
    EXPECT_EQ(CaminhoDoManual(exe, fontes), QString());
    ASSERT_TRUE(criar(markdown));
    EXPECT_EQ(CaminhoDoManual(exe, fontes), QDir(fontes).filePath(QStringLiteral("docs/manual-do-operador.md")));
    // Without a source folder the Markdown is not found, though it exists.
    EXPECT_EQ(CaminhoDoManual(exe, QString()), QString());
    ASSERT_TRUE(criar(html));
    EXPECT_EQ(CaminhoDoManual(exe, fontes), QDir(exe).filePath(QStringLiteral("manual-do-operador.html")));

#ifndef _WIN32 // a Windows build finds the manual beside the program only, as the installer puts it
    auto j = abrirJanela(pasta);
    QStringList abertos;
    // Takes the place of opening the document, so that the test records the path and starts no
    // viewer.
    j->abrirDocumento = [&](const QString& caminho) { abertos << caminho; };
    // The key goes to an edit field, not to the window, so F1 has to work while the operator is
    // typing.
    QTest::keyClick(j->EdtDestinatario, Qt::Key_F1);
    EXPECT_EQ(j->BTNManual->text(), QStringLiteral("&Manual"));
    j->BTNManual->click();
    // This build's own tree holds the manual's Markdown.
    const QString doPrograma
        = QDir(qEnvironmentVariable("VELMORA_SOURCE_DIR")).filePath(QStringLiteral("docs/manual-do-operador.md"));
    // One entry comes from F1 and one from the button, both with the same path.
    EXPECT_EQ(abertos, (QStringList {doPrograma, doPrograma}));
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
#endif
}

} // namespace
