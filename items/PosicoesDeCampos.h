#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace db {
class Query;
}

// Positions of named fields in a query, found once and reused while the query keeps its columns: finding a field
// by its name costs more than all the rest of building and completing an item. Another query, or the same one
// after its columns changed (its layout version moves), is looked up afresh.
class PosicoesDeCampos
{
public:
    explicit PosicoesDeCampos(std::vector<std::string_view> nomes);

    // Makes the positions fit q. A name q does not have is a UsageError.
    void ajustar(const db::Query& q);
    std::size_t operator[](std::size_t i) const { return m_posicoes[i]; }

private:
    std::vector<std::string_view> m_nomes;
    std::vector<std::size_t> m_posicoes;
    const db::Query* m_consulta = nullptr;
    unsigned m_versao = 0;
};
