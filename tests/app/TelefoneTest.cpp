#include "app/CaixaTelefone.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaAberta.h"
#include "tests/generation/BaseDeTeste.h"
#include "tests/support/ProcedimentoGravador.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

namespace {

// The telephone box takes a mobile's nine digits where the store's registration can hold them (its TELEFONE
// parameter, as the database declares it), and otherwise refuses the ninth with a beep and why: a number typed in
// full is never cut to a wrong one in silence.
class Telefone : public ::testing::Test
{
protected:
    // A store whose registration records what it receives, its TELEFONE of `tamanho` characters.
    void loja(int tamanho)
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_db->runScript(std::string(kLojaDeTeste) + testsupport::ScriptProcedimentoGravador(5000, false, tamanho));
        LojaComProdutos(*m_db, 1);
        pasta.escreverComoPrograma(*m_db);
    }

    std::unique_ptr<testsupport::TestDatabase> m_db;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};

TEST_F(Telefone, CelularOndeOCadastroGuardaSenaoRecusaComOMotivo)
{
    struct Caso
    {
        const char* nome;
        int tamanho; // of the procedure's TELEFONE
        const char* digitado; // keys, "\b" a Backspace; or the text pasted with Ctrl+V, after "colar:"
        const char* mostrado; // the box's text, as the registration receives it
        int bipes;
        bool dica; // the tool tip saying why
    };
    const Caso kCasos[] = {
        {"celular num cadastro de 14", 14, "19987654321", "(19)98765-4321", 0, false},
        {"celular num cadastro de 13", 13, "19987654321", "(19)9876-5432", 1, true},
        {"fixo num cadastro de 14", 14, "1934567890", "(19)3456-7890", 0, false},
        {"celular que perde e ganha o último dígito", 14, "19987654321\b3", "(19)98765-4323", 0, false},
        {"dois dígitos a menos", 14, "19987654321\b\b3", "(19)9876-5433", 0, false},
        {"celular que perde um dígito e fica fixo", 14, "19987654321\b", "(19)9876-5432", 0, false},
        {"dígito a mais num celular", 14, "199876543210", "(19)98765-4321", 1, false},
        {"celular colado num cadastro de 14", 14, "colar:(19) 98765-4321", "(19)98765-4321", 0, false},
        {"celular colado num cadastro de 13", 13, "colar:(19) 98765-4321", "(  )    -    ", 1, true},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        loja(c.tamanho);
        mensagens.clear();
        auto j = abrirJanela(pasta);
        PreencherVendaDeTeste(*j);
        j->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
        j->EdtTelefone->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return j->EdtTelefone->hasFocus(); }, 5000));
        QToolTip::hideText();
        BeepCount bipes;
        const std::string_view colar = "colar:";
        if (std::string_view(c.digitado).substr(0, colar.size()) == colar) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.digitado + colar.size()));
            QTest::keyClick(j->EdtTelefone, Qt::Key_V, Qt::ControlModifier);
        } else {
            for (const char* k = c.digitado; *k; ++k) {
                if (*k == '\b')
                    QTest::keyClick(j->EdtTelefone, Qt::Key_Backspace);
                else
                    QTest::keyClicks(j->EdtTelefone, QString(QChar::fromLatin1(*k)));
            }
        }
        EXPECT_EQ(j->EdtTelefone->maskedText(), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(bipes.count(), c.bipes);
        if (c.dica) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(),
                QStringLiteral("O telefone vai com 8 dígitos depois do DDD: o cadastro da nota desta loja guarda "
                               "até 13 caracteres no telefone, “(19)9876-5432”."));
        }
        QToolTip::hideText();
        // The box may be left, and the note carries the number as shown.
        QTest::keyClick(j->EdtTelefone, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), j->EdtTelefone);
        EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
        j->BTNLancar->click();
        ASSERT_TRUE(UmaNotaCadastrada(mensagens));
        EXPECT_EQ(m_db->scalar("SELECT TELEFONE FROM CHAMADAS").asString(), c.mostrado);
    }
}

// A mobile number a run was given comes back as it was typed when the window restores an interrupted run's data.
TEST(CaixaTelefone, NumeroPostoDeVoltaNaMascaraDosSeusDigitos)
{
    struct Caso
    {
        const char* texto;
        const char* mascara;
    };
    constexpr Caso kCasos[] = {
        {"(19)98765-4321", CaixaTelefone::kCelular},
        {"(19)3456-7890", CaixaTelefone::kFixo},
        {"(  )    -    ", CaixaTelefone::kFixo},
    };
    MaskedEdit caixa(QString::fromLatin1(CaixaTelefone::kFixo));
    CaixaTelefone telefone(&caixa);
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.texto);
        telefone.definir(QString::fromUtf8(c.texto));
        EXPECT_EQ(caixa.maskedText(), QString::fromUtf8(c.texto));
        EXPECT_EQ(caixa.mask().source(), QString::fromLatin1(c.mascara));
        EXPECT_FALSE(caixa.isModified());
    }
}

} // namespace
