#include "tests/app/JanelaComLoja.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <algorithm>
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

// The control with the focus wears a clear mark in every style the program can run under: a ring of the highlight
// colour just outside it, which leaves with the focus. (Fusion's own is a faint outline; under Windows' a radio
// button, a check box and the note-type list showed none.)
TEST_F(Foco, MarcaClaraEmCadaEstilo)
{
    auto j = abrirJanela(pasta);
    j->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    QStyle* antes = QApplication::style();
    const QString estiloAntes = antes->name();
    struct Controle
    {
        const char* nome;
        QWidget* w;
    };
    const Controle kControles[] = {{"perfil", j->RBVenda}, {"Destacar ICMS", j->ChkDestacarICMS},
        {"tipo de nota", j->IB_LookupCombo1}, {"nome", j->EdtDestinatario}, {"CEP", j->EdtCEP},
        {"informações adicionais", j->Memo1}, {"botão de lançar", j->BTNLancar}};
    const QStringList estilos = QStyleFactory::keys();
    ASSERT_FALSE(estilos.isEmpty());
    for (const QString& estilo : estilos) {
        SCOPED_TRACE(estilo.toStdString());
        QApplication::setStyle(estilo);
        QApplication::processEvents();
        for (const Controle& c : kControles) {
            SCOPED_TRACE(c.nome);
            // The share of the ring 2 to 3 pixels outside the control in the highlight colour, with the focus on it
            // and then elsewhere.
            auto anel = [&] {
                const QImage tela = j->grab().toImage();
                const QRect r(c.w->mapTo(j.get(), QPoint(0, 0)), c.w->size());
                const QColor cor = c.w->palette().color(QPalette::Active, QPalette::Highlight);
                int todos = 0, marcados = 0;
                for (int y = r.top() - 3; y <= r.bottom() + 3; ++y)
                    for (int x = r.left() - 3; x <= r.right() + 3; ++x) {
                        if (r.adjusted(-1, -1, 1, 1).contains(x, y))
                            continue;
                        ++todos;
                        marcados
                            += tela.pixelColor(qRound(x * tela.devicePixelRatio()), qRound(y * tela.devicePixelRatio()))
                            == cor;
                    }
                return 100 * marcados / std::max(1, todos);
            };
            c.w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.w; }, 5000));
            QApplication::processEvents();
            EXPECT_GE(anel(), 95);
            (c.w == j->EdtEmail ? static_cast<QWidget*>(j->EdtBairro) : j->EdtEmail)->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != c.w; }, 5000));
            QApplication::processEvents();
            EXPECT_LE(anel(), 5);
        }
    }
    QApplication::setStyle(estiloAntes);
}

} // namespace
