/*
 * Caches where a list of named fields sits in a query, repeating the lookup only when the query or
 * its layout version changes.
 */
#include "items/PosicoesDeCampos.h"

#include "platform/Errors.h"
#include "platform/db/Query.h"

#include <string>

PosicoesDeCampos::PosicoesDeCampos(std::vector<std::string_view> nomes)
    : m_nomes(std::move(nomes))
{
}

void PosicoesDeCampos::ajustar(const db::Query& q)
{
    if (m_consulta == &q && m_versao == q.layoutVersion() && m_posicoes.size() == m_nomes.size())
        return;
    // Filled aside and moved in once every name is found, so a missing one leaves the earlier
    // positions intact.
    std::vector<std::size_t> posicoes;
    posicoes.reserve(m_nomes.size());
    for (std::string_view nome : m_nomes) {
        auto at = q.fieldIndex(nome);
        if (!at)
            throw UsageError("Campo '" + std::string(nome) + "' não encontrado");
        posicoes.push_back(*at);
    }
    m_posicoes = std::move(posicoes);
    m_consulta = &q;
    m_versao = q.layoutVersion();
}
