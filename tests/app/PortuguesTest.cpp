/*
 * Checks that what the operator reads is in Brazilian Portuguese, first in Qt's own dialogs and
 * then in the message shown when the connection fails. The dialog test installs no translation
 * itself, so the texts must already be loaded when it starts. The connection test writes a
 * Tarvisk.ini with one wrong setting per case, opens the main window and takes apart the single
 * message that results.
 */
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaAberta.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

// The toolkit's own dialogs speak the operator's language: the program loads their Brazilian Portuguese texts.
TEST(Portugues, BotoesEDialogosDoToolkit)
{
    QMessageBox caixa;
    caixa.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save | QMessageBox::Close);
    struct Botao
    {
        QMessageBox::StandardButton botao;
        const char* texto;
    };
    const Botao kBotoes[] = {{QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Cancelar"}, {QMessageBox::Save, "Salvar"},
        {QMessageBox::Close, "Fechar"}};
    for (const auto& b : kBotoes) {
        SCOPED_TRACE(b.texto);
        ASSERT_NE(caixa.button(b.botao), nullptr);
        EXPECT_EQ(caixa.button(b.botao)->text().toStdString(), b.texto);
    }

    QFileDialog dialogo(nullptr, QStringLiteral("Salvar"), QDir::tempPath());
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    // A native dialog would be drawn by the system and have no child widgets for findChild to
    // reach.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    auto* botoes = dialogo.findChild<QDialogButtonBox*>();
    ASSERT_NE(botoes, nullptr);
    QStringList textos;
    for (QAbstractButton* b : botoes->buttons())
        textos << b->text();
    // The order of buttons in a QDialogButtonBox depends on the platform, so the texts are sorted;
    // "&" comes before letters, which puts "&Salvar" first.
    textos.sort();
    EXPECT_EQ(textos.join(QLatin1Char('|')).toStdString(), "&Salvar|Cancelar");
    // fileNameLabel, and lookInLabel below, are object names inside Qt's own dialog; the null
    // checks tell a renamed label from a wrong translation.
    auto* nome = dialogo.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(nome->text().toStdString(), "&Nome do arquivo:");
    auto* pasta = dialogo.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(pasta, nullptr);
    EXPECT_EQ(pasta->text().toStdString(), "Procurar em:");
}

// One database serves the whole suite, made before its first test and deleted after the last,
// while the settings folder and the captured messages are new for each test.
class ConexaoEmPortugues : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    static TestDatabase* s_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TestDatabase* ConexaoEmPortugues::s_db = nullptr;

// Each failure of the server says what to check, in the operator's words, and keeps the server's own text beneath
// it for support.
TEST_F(ConexaoEmPortugues, FalhaDizOQueConferirEGuardaOTextoDoServidor)
{
    const auto& usuario = s_db->usuarioDoPrograma();
    struct Caso
    {
        const char* nome;
        std::string conteudo; // Tarvisk.ini
        const char* conferir;
        const char* doServidor; // part of the server's text
    };
    const Caso kCasos[] = {
        {"senha errada",
            "[Tarvisk]\nServidor=127.0.0.1\nCaminho=" + s_db->path() + "\nUsuario=" + usuario.nome + "\nSenha=errada\n",
            "O servidor recusou o usuário ou a senha: confira as chaves Usuario e Senha do Tarvisk.ini",
            "Your user name and password are not defined"},
        {"banco que não existe",
            "[Tarvisk]\nServidor=127.0.0.1\nCaminho=" + s_db->path() + ".nao-existe\nUsuario=" + usuario.nome
                + "\nSenha=" + usuario.senha + "\n",
            "O servidor não conseguiu abrir o banco de dados: confira a chave Caminho do Tarvisk.ini", "I/O error"},
        {"nenhum servidor no endereço",
            "[Tarvisk]\nServidor=127.0.0.2\nCaminho=" + s_db->path() + "\nUsuario=" + usuario.nome
                + "\nSenha=" + usuario.senha + "\n",
            "O servidor não respondeu: confira a chave Servidor do Tarvisk.ini",
            "Unable to complete network request to host \"127.0.0.2\""},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // Written before the window opens, because opening it is what reads the file and tries to
        // connect.
        pasta.escreverTexto(c.conteudo);
        mensagens.clear();
        auto j = abrirJanela(pasta);
        ASSERT_EQ(mensagens.texts().size(), 1) << mensagens.texts().join(QStringLiteral("|")).toStdString();
        const QString texto = mensagens.texts()[0];
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Falha na conexão: configuração lida de \"")))
            << texto.toStdString();
        // indexOf gives -1 for a missing part, so the chain of comparisons below checks both
        // presence and order: advice after the opening words, then the support heading, then the
        // server's text.
        const auto conferir = texto.indexOf(QString::fromUtf8(c.conferir));
        const auto suporte = texto.indexOf(QStringLiteral("\n\nTexto do servidor, para o suporte:\n"));
        const auto servidor = texto.indexOf(QString::fromUtf8(c.doServidor));
        EXPECT_GT(conferir, 0) << texto.toStdString();
        EXPECT_GT(suporte, conferir) << texto.toStdString();
        EXPECT_GT(servidor, suporte) << texto.toStdString();
        // The message is meant to be passed on to support, so the password of the program's user
        // must not appear in it.
        EXPECT_FALSE(texto.contains(QString::fromStdString(usuario.senha))) << texto.toStdString();
        // The window still opens after a failure, only without a connection.
        EXPECT_FALSE(j->dados().Connquintavo.connected());
    }
}

} // namespace
