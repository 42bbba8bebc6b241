#pragma once
// Item construction: one product becomes one pending item with its tax codes.

#include "items/Classificacao.h"
#include "platform/db/Fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The columns of the products query that go into an item (its CEST does not).
inline constexpr std::array<std::string_view, 9> kColunasProduto
    = {"CODIGO", "PRODUTO", "VALOR", "UNIDADE", "NCM", "ORIGEMPRODUTO", "TRIBUTACAO", "ALIQUOTA", "ESTOQUEATUAL"};
// Those columns of a products query, found once per layout; a name that is not one of them does not compile.
using CamposDoProduto = db::Fields<kColunasProduto>;

// Appends to TBAuxCadNota the pending item of the current product of TBProdutos (its whole stock at its value,
// with its tax codes) and posts it, which stores and commits it. Does not move TBProdutos; catches nothing.
void LancarProduto(db::Query& TBProdutos, db::Query& TBAuxCadNota, const EntradasItem& e);
