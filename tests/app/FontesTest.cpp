#include "app/Fontes.h"
#include "app/Configuracao.h"
#include "app/PrincipalUNT.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

// Where the style draws a control's caption, and the caption (without its mnemonic marks).
struct Legenda
{
    QRect lugar;
    QString texto;
};

void LegendasInteiras(QWidget& janela);

bool LegendaDe(QWidget* w, Legenda& legenda)
{
    QStyleOptionButton opcao;
    opcao.initFrom(w);
    QStyle::SubElement parte;
    if (auto* b = qobject_cast<QCheckBox*>(w)) {
        parte = QStyle::SE_CheckBoxContents;
        legenda.texto = b->text();
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        parte = QStyle::SE_RadioButtonContents;
        legenda.texto = r->text();
    } else if (auto* p = qobject_cast<QPushButton*>(w)) {
        parte = QStyle::SE_PushButtonContents;
        legenda.texto = p->text();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        legenda.lugar = l->contentsRect();
        legenda.texto = l->text();
        return !legenda.texto.isEmpty() && !l->wordWrap();
    } else {
        return false;
    }
    legenda.lugar = w->style()->subElementRect(parte, &opcao, w);
    return !legenda.texto.isEmpty();
}

// Every caption of the main window fits where it is drawn, in the fonts the program runs with ("Destacar ICMS" lost
// its last letters under Wine, in a wider fallback face), at the size drawn and at the least its layout allows.
TEST(Fontes, NenhumaLegendaCortadaNaJanela)
{
    CarregarFontesDoPrograma(PastaDoExecutavel());
    TFrmPrincipal janela;
    // With and without the banner a failed connection leaves.
    for (const bool semConexao : {false, true}) {
        janela.PainelSemConexao->setVisible(semConexao);
        for (const QSize tamanho : {QSize(974, 469), janela.minimumSizeHint()}) {
            SCOPED_TRACE(std::to_string(tamanho.width()) + "x" + std::to_string(tamanho.height())
                + (semConexao ? " sem conexão" : ""));
            // Laid out as if shown, each group's layout after the window's has sized the group.
            janela.resize(tamanho);
            janela.layout()->activate();
            for (QWidget* w : janela.findChildren<QWidget*>())
                if (w->layout()) {
                    w->layout()->invalidate(); // sized again, as a resize of a shown group would
                    w->layout()->activate();
                }
            LegendasInteiras(janela);
        }
    }
}

void LegendasInteiras(QWidget& janela)
{
    int vistas = 0;
    for (QWidget* w : janela.findChildren<QWidget*>()) {
        Legenda legenda;
        if (!w->isVisibleTo(&janela) || !LegendaDe(w, legenda))
            continue;
        const QString texto = QString(legenda.texto).remove(QLatin1Char('&'));
        SCOPED_TRACE(w->objectName().toStdString() + ": " + texto.toStdString());
        ++vistas;
        const QFontMetrics medida(w->font());
        EXPECT_LE(medida.horizontalAdvance(texto), legenda.lugar.width());
        EXPECT_LE(medida.tightBoundingRect(texto).height(), legenda.lugar.height());
    }
    EXPECT_GE(vistas, 10);
}

#ifdef _WIN32
// On Windows the faces are Tahoma and Arial, or the metric-compatible ones the program brings where they are missing
// (never a fallback of the system's choosing, serif under Wine).
TEST(Fontes, TahomaEArialOuSuasSubstitutas)
{
    CarregarFontesDoPrograma(PastaDoExecutavel());
    struct Caso
    {
        const char* familia;
        QStringList aceitas;
    };
    const Caso kCasos[] = {
        {"Arial", {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}},
        {"Tahoma", {QStringLiteral("Tahoma")}},
    };
    for (const auto& c : kCasos) {
        for (bool negrito : {false, true}) {
            QFont fonte(QString::fromLatin1(c.familia));
            fonte.setPixelSize(13);
            fonte.setBold(negrito);
            const QFontInfo info(fonte);
            SCOPED_TRACE(std::string(c.familia) + (negrito ? " negrito" : ""));
            EXPECT_TRUE(c.aceitas.contains(info.family())) << info.family().toStdString();
            EXPECT_EQ(info.bold(), negrito);
        }
    }
}
#endif

} // namespace
