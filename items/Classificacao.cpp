#include "items/Classificacao.h"

namespace {

constexpr std::string_view kIntegral = "Base de Cálculo Integral";
constexpr std::string_view kReduzida = "Base de Cálculo Reduzida";
constexpr std::string_view kIsenta = "Isenta";
constexpr std::string_view kNaoTributada = "Não Tributada";

// One row per tax class: the code under a normal regime (sale and transfer alike) and under the simplified
// regime for a sale. A transfer under the simplified regime is always CSOSN 400, whatever the class.
struct Linha
{
    std::string_view tributacao;
    std::string_view normal;
    std::string_view simplesVenda;
};
constexpr Linha kTabela[] = {
    {kIntegral, "00", "102"},
    {kReduzida, "00", "102"},
    {kIsenta, "40", "300"},
    {kNaoTributada, "41", "400"},
};
// Any other class, tax substitution and the empty text included.
constexpr Linha kOutras = {{}, "60", "500"};

} // namespace

bool RegimeSimples(std::string_view regime)
{
    return regime == "SN";
}

bool TributacaoComBaseDeCalculo(std::string_view tributacao)
{
    return tributacao == kIntegral || tributacao == kReduzida;
}

std::string ClassificarCst(std::string_view regime, Perfil perfil, std::string_view tributacao)
{
    const Linha* linha = &kOutras;
    for (const Linha& l : kTabela)
        if (l.tributacao == tributacao)
            linha = &l;
    if (!RegimeSimples(regime))
        return std::string(linha->normal);
    if (perfil == Perfil::Transferencia)
        return "400";
    return std::string(linha->simplesVenda);
}
