#pragma once

#include <string>
#include <string_view>

enum class Perfil { Venda, Transferencia };

// The simplified regime is the text "SN" exactly; any other text, "sn" and the empty one included, is a normal
// regime.
bool RegimeSimples(std::string_view regime);

// The ICMS situation code of an item (a CST, or a CSOSN under the simplified regime) from the company's regime,
// the note profile and the product's tax class.
std::string ClassificarCst(std::string_view regime, Perfil perfil, std::string_view tributacao);

// Tax classes whose ICMS may be highlighted: a reduced base is valued like a full one.
bool TributacaoComBaseDeCalculo(std::string_view tributacao);
