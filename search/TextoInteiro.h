#pragma once
// A text put whole into a box, whatever its maximum length.

class QLineEdit;
class QString;

// Puts `texto` whole into `caixa`: a box's maximum length limits what the operator types, not what the program
// writes there (two municipality names are longer than the 30 characters of the city box).
//
// QLineEdit cuts every text to maxLength, and cuts it again whenever maxLength is set, so the limit cannot be
// lifted for the write and restored after it. Instead the box's maxLength becomes the larger of the designed limit
// and the text's length, and from then on each edit by the operator sets it back to the larger of the designed
// limit and what the box then holds: typing can never make the text longer than the designed limit, nor longer
// than a longer text the program put there. The designed limit is the box's maxLength at the first call.
void DefinirTextoInteiro(QLineEdit* caixa, const QString& texto);

// The maximum length the box was designed with, whatever DefinirTextoInteiro did to it since.
int LimiteProjetado(const QLineEdit* caixa);
