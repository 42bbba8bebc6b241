#pragma once

#include "items/Classificacao.h"

#include <cstdint>
#include <string>
#include <vector>

namespace db {
class Query;
}

// What the main window holds at the moment an item is built; read anew for every item, since the operator may
// change it during a run.
struct EntradasItem
{
    std::string regime; // SPEDREGIMETRIBUTARIO of the company defaults
    Perfil perfil = Perfil::Venda;
    bool destacarIcms = true; // "Destacar ICMS"
    std::int64_t tipoNota = 0; // CODIGO of the selected note type
};

// The select of TBProdutos, as lines: every product with stock and a value of at least one cent.
std::vector<std::string> TextoTBProdutos();

// Appends to TBAuxCadNota the pending item of the current product of TBProdutos (its whole stock at its value,
// with its tax codes) and posts it, which stores and commits it. Does not move TBProdutos; catches nothing.
void LancarProduto(db::Query& TBProdutos, db::Query& TBAuxCadNota, const EntradasItem& e);
