#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace db {
class Query;
}

// Positions of named fields in a query, found once and reused while the query keeps its columns: finding a field
// by its name costs more than all the rest of building and completing an item. Before each use the remembered
// positions are checked against the names (one comparison each, nothing allocated), so another query, or the
// same one with another statement, is looked up afresh.
class PosicoesDeCampos
{
public:
    explicit PosicoesDeCampos(std::vector<std::string_view> nomes);

    // Makes the positions fit q. A name q does not have is a UsageError.
    void ajustar(const db::Query& q);
    std::size_t operator[](std::size_t i) const { return m_posicoes[i]; }

private:
    bool conferem(const db::Query& q) const;

    std::vector<std::string_view> m_nomes;
    std::vector<std::size_t> m_posicoes;
};
