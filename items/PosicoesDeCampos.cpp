#include "items/PosicoesDeCampos.h"

#include "platform/Errors.h"
#include "platform/db/Query.h"

#include <string>

namespace {

char Maiuscula(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The server gives unquoted names in capitals, as we write them; any other case still matches, as in the layer.
bool MesmoNome(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Maiuscula(a[i]) != Maiuscula(b[i]))
            return false;
    return true;
}

} // namespace

PosicoesDeCampos::PosicoesDeCampos(std::vector<std::string_view> nomes)
    : m_nomes(std::move(nomes))
{
}

bool PosicoesDeCampos::conferem(const db::Query& q) const
{
    if (m_posicoes.size() != m_nomes.size())
        return false;
    const auto& campos = q.fieldDefs();
    for (std::size_t i = 0; i < m_nomes.size(); ++i)
        if (m_posicoes[i] >= campos.size() || !MesmoNome(campos[m_posicoes[i]].name, m_nomes[i]))
            return false;
    return true;
}

void PosicoesDeCampos::ajustar(const db::Query& q)
{
    if (conferem(q))
        return;
    std::vector<std::size_t> posicoes;
    posicoes.reserve(m_nomes.size());
    for (std::string_view nome : m_nomes) {
        auto at = q.fieldIndex(nome);
        if (!at)
            throw UsageError("Campo '" + std::string(nome) + "' não encontrado");
        posicoes.push_back(*at);
    }
    m_posicoes = std::move(posicoes);
}
