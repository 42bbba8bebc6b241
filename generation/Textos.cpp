// Numbers and dates as the program's messages write them.
#include "generation/Textos.h"

namespace {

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
    while (fim > ponto + 3 && texto[fim - 1] == '0')
        --fim;
    const std::size_t inicio = texto[0] == '-' ? 1 : 0;
    return texto.substr(0, inicio) + ComMilhares(texto.substr(inicio, ponto - inicio)) + ','
        + texto.substr(ponto + 1, fim - ponto - 1);
}

std::string DataHora(const std::string& iso)
{
    if (iso.size() < 16)
        return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 5);
}
