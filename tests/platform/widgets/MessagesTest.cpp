#include "platform/widgets/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
