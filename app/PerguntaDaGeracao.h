#pragma once
// The one question before a run writes anything, worked out from the run's own preview.

#include "generation/CadastrarNota.h"
#include "generation/Previa.h"

#include <cstddef>
#include <string>

// Products with at least one warning the tax authority refuses their note for (a product counts once).
std::size_t ProdutosQueASefazRecusa(const Previa& previa);

// "Serão cadastradas 9 nota(s) com 1.694 produto(s), total R$ 638.309,37, para Farmácia Destino Ltda
// (11.222.333/0001-81)." with, where the authority would refuse some, how many products and where to see them; it
// ends asking "Gerar as notas agora?".
std::string PerguntaAntesDeGerar(const Previa& previa, const DadosNota& nota);
