// A text put whole into a box, whatever its maximum length.
#include "search/TextoInteiro.h"

#include <QLineEdit>
#include <QString>
#include <QVariant>

namespace {

constexpr char kLimiteProjetado[] = "velmoraLimiteProjetado";

} // namespace

int LimiteProjetado(const QLineEdit* caixa)
{
    const QVariant limite = caixa->property(kLimiteProjetado);
    return limite.isValid() ? limite.toInt() : caixa->maxLength();
}

void DefinirTextoInteiro(QLineEdit* caixa, const QString& texto)
{
    if (!caixa->property(kLimiteProjetado).isValid()) {
        caixa->setProperty(kLimiteProjetado, caixa->maxLength());
        // Only the operator's edits: the program's own writes come through here and set the limit themselves.
        QObject::connect(caixa, &QLineEdit::textEdited, caixa, [caixa](const QString& atual) {
            caixa->setMaxLength(qMax(LimiteProjetado(caixa), static_cast<int>(atual.size())));
        });
    }
    // Raised before the text goes in, so nothing is cut; lowered only down to what the box then holds.
    caixa->setMaxLength(qMax(LimiteProjetado(caixa), static_cast<int>(texto.size())));
    caixa->setText(texto);
}
