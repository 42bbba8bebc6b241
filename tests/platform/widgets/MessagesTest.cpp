#include "platform/widgets/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(Mensagens, CapturaGuardaOsTextosEmOrdem)
{
    MessageCapture messages;
    ShowMessage(QStringLiteral("É obrigado o preenchimento do nome do destinatário!!!"));
    ShowMessage(QStringLiteral("CEP sem preencher ou inválido!!!"));
    EXPECT_EQ(messages.texts(),
        (QStringList {QStringLiteral("É obrigado o preenchimento do nome do destinatário!!!"),
            QStringLiteral("CEP sem preencher ou inválido!!!")}));
}

TEST(Mensagens, CapturaAninhadaDevolveAsMensagensAAnterior)
{
    MessageCapture outer;
    {
        MessageCapture inner;
        ShowMessage(QStringLiteral("dentro"));
        EXPECT_EQ(inner.texts(), QStringList {QStringLiteral("dentro")});
    }
    ShowMessage(QStringLiteral("fora"));
    EXPECT_EQ(outer.texts(), QStringList {QStringLiteral("fora")});
}

// What the box looked like when it was answered.
struct Caixa
{
    bool found = false;
    QString text;
    // Starts at a value the test rejects, as hasParent does, so a field the slot did not fill
    // shows up as a failure.
    QMessageBox::Icon icon = QMessageBox::Information;
    int buttons = 0;
    bool okOnly = false;
    bool plainText = false;
    bool applicationModal = false;
    bool hasParent = true;
    QPoint centre;
};

TEST(Mensagens, SemCapturaMostraCaixaSimplesNoCentroDaTela)
{
    QWidget janela; // a window off to one side: the box ignores it
    janela.setGeometry(10, 10, 200, 100);
    janela.show();

    Caixa caixa;
    QTimer answer; // answers the box as soon as it is up, so the test never waits on it
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caixa.found = true;
        caixa.text = box->text();
        caixa.icon = box->icon();
        caixa.buttons = static_cast<int>(box->buttons().size());
        caixa.okOnly = box->standardButtons() == QMessageBox::Ok;
        caixa.plainText = box->textFormat() == Qt::PlainText;
        caixa.applicationModal = box->isModal();
        caixa.hasParent = box->parentWidget() != nullptr;
        caixa.centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    ShowMessage(QStringLiteral("Falha na conexão: <unavailable>"));
    answer.stop();

    ASSERT_TRUE(caixa.found);
    EXPECT_EQ(caixa.text.toStdString(), "Falha na conexão: <unavailable>");
    EXPECT_EQ(caixa.icon, QMessageBox::NoIcon);
    EXPECT_EQ(caixa.buttons, 1);
    EXPECT_TRUE(caixa.okOnly);
    EXPECT_TRUE(caixa.plainText);
    EXPECT_TRUE(caixa.applicationModal);
    EXPECT_FALSE(caixa.hasParent);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((caixa.centre - screenCentre).manhattanLength(), 2);
}

// What support needs can be copied from every box, a message's or a question's: its text selected with the mouse or
// the keyboard, or copied whole with Ctrl+C.
TEST(Mensagens, TextoDaCaixaSeCopia)
{
    struct Caso
    {
        const char* nome;
        std::function<void(const QString&)> mostrar;
    };
    const Caso kCasos[] = {
        {"mensagem", [](const QString& t) { ShowMessage(t); }},
        {"pergunta", [](const QString& t) { Ask(t, Answer::No); }},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const QString texto = QStringLiteral("Falha na operação!!! SQLCODE -836: falha de teste na nota");
        QApplication::clipboard()->clear();
        bool achada = false;
        Qt::TextInteractionFlags flags;
        QString copiado;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || achada)
                return;
            achada = true;
            flags = box->textInteractionFlags();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copiado = QApplication::clipboard()->text();
            box->reject();
        });
        vigia.start();
        c.mostrar(texto);
        vigia.stop();
        ASSERT_TRUE(achada);
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByKeyboard));
        EXPECT_TRUE(copiado.contains(texto)) << copiado.toStdString();
    }
}

// Every text and question, shown or captured, reaches the log with what it is; every answer too.
TEST(Mensagens, TudoQueSeMostraVaiParaORegistro)
{
    QStringList registro;
    SetMessageLog([&](Shown tipo, const QString& texto) {
        registro << (tipo == Shown::Message           ? QStringLiteral("M:")
                            : tipo == Shown::Question ? QStringLiteral("P:")
                                                      : QStringLiteral("R:"))
                + texto;
    });
    {
        MessageCapture captura;
        captura.queueAnswer(Answer::Yes);
        ShowMessage(QStringLiteral("um"));
        Ask(QStringLiteral("dois?"), Answer::No);
        Ask(QStringLiteral("três?"), Answer::Cancel, true);
    }
    SetMessageLog({});
    EXPECT_EQ(registro,
        (QStringList {QStringLiteral("M:um"), QStringLiteral("P:dois?"), QStringLiteral("R:Sim"),
            QStringLiteral("P:três?"), QStringLiteral("R:Cancelar")}));
}

TEST(Mensagens, DepoisDaCapturaAsMensagensVoltamACaixa)
{
    {
        MessageCapture messages;
    }
    bool shown = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    ShowMessage(QStringLiteral("Processo concluído"));
    EXPECT_TRUE(shown);
}

// With none queued, a capture can answer every further question alike, instead of with each one's default.
TEST(Mensagens, CapturaRespondeOQueNaoEstaNaFila)
{
    MessageCapture messages;
    messages.queueAnswer(Answer::No);
    messages.answerUnqueuedWith(Answer::Yes);
    EXPECT_EQ(Ask(QStringLiteral("um?"), Answer::Yes), Answer::No);
    EXPECT_EQ(Ask(QStringLiteral("dois?"), Answer::No), Answer::Yes);
    EXPECT_EQ(Ask(QStringLiteral("três?"), Answer::Cancel, true), Answer::Yes);
}

// A notice stays up while the Notice lives, without the program waiting on it, and goes with it: under a capture
// its text is recorded and counted open until then; on the screen it is a box of its own that the Notice closes.
TEST(Mensagens, AvisoSaiQuandoOQueEleDizAcaba)
{
    const QString kTexto = QStringLiteral("Uma geração de notas está em andamento.");
    {
        MessageCapture messages;
        {
            Notice aviso(kTexto);
            EXPECT_EQ(messages.texts(), QStringList {kTexto});
            EXPECT_EQ(messages.openNotices(), QStringList {kTexto});
        }
        EXPECT_EQ(messages.openNotices(), QStringList {});
        EXPECT_EQ(messages.texts(), QStringList {kTexto});
    }

    auto caixaDoAviso = [&]() -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible() && caixa->text() == kTexto)
                return caixa;
        return nullptr;
    };
    QPointer<QMessageBox> caixa;
    {
        Notice aviso(kTexto); // returns at once: nothing answers it here
        ASSERT_TRUE(QTest::qWaitFor([&] { return caixaDoAviso() != nullptr; }, 5000));
        caixa = caixaDoAviso();
        EXPECT_TRUE(caixa->isModal());
        EXPECT_EQ(caixa->textFormat(), Qt::PlainText);
        EXPECT_EQ(caixa->standardButtons(), QMessageBox::Ok);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return caixa.isNull(); }, 5000)) << "o aviso ficou na tela";

    // Closed by the operator first: the Notice's end is harmless.
    {
        Notice aviso(kTexto);
        ASSERT_TRUE(QTest::qWaitFor([&] { return caixaDoAviso() != nullptr; }, 5000));
        caixa = caixaDoAviso();
        caixa->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return caixa.isNull(); }, 5000));
    }
    EXPECT_EQ(caixaDoAviso(), nullptr);
}

} // namespace
