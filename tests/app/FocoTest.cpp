#include "tests/app/JanelaComLoja.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Foco : public JanelaComLoja
{
};

// After a refused check the focus is on the control its message names, never on the run button that one more
// Enter would press.
TEST_F(Foco, NoControleQueAMensagemNomeia)
{
    struct Caso
    {
        const char* mensagem;
        std::function<void(TFrmPrincipal&)> estragar; // on a sale that passes every check
        std::function<QWidget*(TFrmPrincipal&)> controle;
    };
    const Caso kCasos[] = {
        {"Nenhum perfil de nota foi selecionado!!!",
            [](TFrmPrincipal& j) {
                j.RBVenda->setAutoExclusive(false);
                j.RBVenda->setChecked(false);
                j.RBVenda->setAutoExclusive(true);
            },
            [](TFrmPrincipal& j) -> QWidget* { return j.RBVenda; }},
        {"Nenhum tipo de nota foi selecionado!!!", [](TFrmPrincipal& j) { j.IB_LookupCombo1->setCurrentIndex(-1); },
            [](TFrmPrincipal& j) -> QWidget* { return j.IB_LookupCombo1; }},
        {"É obrigado o preenchimento do nome do destinatário!!!", [](TFrmPrincipal& j) { j.EdtDestinatario->clear(); },
            [](TFrmPrincipal& j) -> QWidget* { return j.EdtDestinatario; }},
        {"CEP sem preencher ou inválido!!!", [](TFrmPrincipal& j) { j.EdtCEP->setMaskedText(QString()); },
            [](TFrmPrincipal& j) -> QWidget* { return j.EdtCEP; }},
        {"CNPJ sem preencher ou inválido!!!",
            [](TFrmPrincipal& j) { j.EdtCPFCNPJ->setMaskedText(QStringLiteral("11222333000100")); },
            [](TFrmPrincipal& j) -> QWidget* { return j.EdtCPFCNPJ; }},
        {"Inscrição Estadual sem preencher ou inválido!!!", [](TFrmPrincipal& j) { j.EdtIE->clear(); },
            [](TFrmPrincipal& j) -> QWidget* { return j.EdtIE; }},
    };
    auto j = abrirJanela(pasta);
    j->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.mensagem);
        PreencherVendaDeTeste(*j);
        c.estragar(*j);
        mensagens.clear();
        j->BTNLancar->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), j->BTNLancar);
        QTest::keyClick(j->BTNLancar, Qt::Key_Return);
        EXPECT_EQ(mensagens.texts(), QStringList {QString::fromUtf8(c.mensagem)});
        QWidget* esperado = c.controle(*j);
        EXPECT_EQ(QApplication::focusWidget(), esperado)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nenhum");
    }
}

} // namespace
