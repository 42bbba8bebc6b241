// Numbers and dates as the program's messages write them.
#include "generation/Textos.h"

#include <cstdint>

namespace {

// Puts a dot before each digit that has a multiple of three digits left from it on: "1294" gets
// one at i = 1, with three left. Takes bare digits, so callers cut the sign off first; "-129"
// would come out as "-.129".
std::string ComMilhares(const std::string& digitos)
{
    std::string s;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            s += '.';
        s += digitos[i];
    }
    return s;
}

} // namespace

std::string Contagem(std::size_t n)
{
    return ComMilhares(std::to_string(n));
}

std::string ValorComMilhares(Currency v)
{
    const std::string texto = v.toString(); // "-12461464.4081"
    const std::size_t ponto = texto.find('.');
    std::size_t fim = texto.size();
    // Stops at two decimals: "600.0000" is cut to "600.00".
    while (fim > ponto + 3 && texto[fim - 1] == '0')
        --fim;
    const std::size_t inicio = texto[0] == '-' ? 1 : 0;
    return texto.substr(0, inicio) + ComMilhares(texto.substr(inicio, ponto - inicio)) + ','
        + texto.substr(ponto + 1, fim - ponto - 1);
}

std::string DataHora(const std::string& iso)
{
    // Only the length is checked; a shorter text comes back unchanged, and anything after the
    // minutes is dropped.
    if (iso.size() < 16)
        return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 5);
}

std::string Reais(Currency v)
{
    const std::int64_t centavos = v.toScaled(-2);
    // Negated as unsigned, since the lowest int64 has no positive counterpart.
    const std::uint64_t absoluto
        = centavos < 0 ? 0 - static_cast<std::uint64_t>(centavos) : static_cast<std::uint64_t>(centavos);
    std::string decimais = std::to_string(absoluto % 100);
    // 5 cents must read "05", not "5".
    if (decimais.size() < 2)
        decimais.insert(0, 1, '0');
    // The sign follows the rounded cents, so -0.004 shows no minus.
    return std::string(centavos < 0 ? "-" : "") + "R$\xC2\xA0" + ComMilhares(std::to_string(absoluto / 100)) + ','
        + decimais;
}

std::string Quantidade(Currency v)
{
    const std::string texto = v.toString(); // "-1294.2500"
    const std::size_t ponto = texto.find('.');
    std::size_t fim = texto.size();
    // May eat every decimal: "15.0000" stops right after the point, and then no comma is written.
    while (fim > ponto + 1 && texto[fim - 1] == '0')
        --fim;
    const std::size_t inicio = texto[0] == '-' ? 1 : 0;
    std::string lido = texto.substr(0, inicio) + ComMilhares(texto.substr(inicio, ponto - inicio));
    if (fim > ponto + 1)
        lido += ',' + texto.substr(ponto + 1, fim - ponto - 1);
    return lido;
}
