/*
 * Checks that NameControlsAfterLabels gives a label's buddy the label's text as its accessible
 * name, with mnemonic marks resolved: the "&" of "&Nome" goes and "&&" becomes a single "&".
 */
#include "platform/widgets/AccessibleNames.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(NomesAcessiveis, ControleRecebeALegendaDoSeuRotulo)
{
    QWidget janela;
    auto* nome = new QLineEdit(&janela);
    (new QLabel(QStringLiteral("&Nome/Razão Social"), &janela))->setBuddy(nome);
    auto* cep = new QLineEdit(&janela);
    cep->setAccessibleName(QStringLiteral("CEP do destinatário"));
    (new QLabel(QStringLiteral("CEP"), &janela))->setBuddy(cep);
    auto* bairro = new QLineEdit(&janela);
    (new QLabel(QStringLiteral("Rua && Bairro"), &janela))->setBuddy(bairro);
    // No buddy is set here, so buddy() is null and the call has to get past this label.
    new QLabel(QStringLiteral("Sem par"), &janela);

    NameControlsAfterLabels(&janela);

    EXPECT_EQ(nome->accessibleName().toStdString(), "Nome/Razão Social");
    EXPECT_EQ(cep->accessibleName().toStdString(), "CEP do destinatário"); // a name of its own stays
    EXPECT_EQ(bairro->accessibleName().toStdString(), "Rua & Bairro");
}

} // namespace
