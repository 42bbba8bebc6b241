/*
 * Turns the products left without a note into one CSV text, built in memory and returned whole. A
 * header comes first, then the products in no note, then those of the uncertain notes, every row
 * going through the same row builder so the five columns stay aligned.
 */
#include "generation/ListaSemNota.h"

namespace {

// "12.3400" → "12,34"; "2.0000" → "2"; "0.1250" → "0,125".
std::string Decimal(Currency valor)
{
    std::string texto = valor.toString();
    // The stripping relies on the text having a decimal point: "0.0000" becomes "0." and then "0",
    // while a bare "100" would shrink to "1".
    while (!texto.empty() && texto.back() == '0')
        texto.pop_back();
    if (!texto.empty() && texto.back() == '.')
        texto.pop_back();
    for (char& c : texto)
        if (c == '.')
            c = ',';
    return texto;
}

// A field with the separator, a quote or a line break goes between quotes, its quotes doubled.
std::string Campo(const std::string& texto)
{
    if (texto.find_first_of(";\"\r\n") == std::string::npos)
        return texto;
    std::string entre = "\"";
    for (char c : texto) {
        if (c == '"')
            entre += '"';
        entre += c;
    }
    return entre + '"';
}

// `situacao` is written unquoted, so it must hold no separator, quote or line break.
void Linha(std::string& csv, const ProdutoSemNota& p, const std::string& situacao)
{
    csv += Campo(p.codigo) + ';' + Campo(p.nome) + ';' + Decimal(p.estoque) + ';' + Decimal(p.valorUnitario) + ';'
        + situacao + "\r\n";
}

} // namespace

std::string CsvProdutosSemNota(const std::vector<ProdutoSemNota>& semNota, const std::vector<NotaIncerta>& incertas)
{
    std::string csv = "\xEF\xBB\xBF"
                      "Código;Produto;Estoque;Valor unitário;Situação\r\n";
    for (const ProdutoSemNota& p : semNota)
        Linha(csv, p, "sem nota");
    for (const NotaIncerta& nota : incertas)
        for (const ProdutoSemNota& p : nota.produtos)
            Linha(csv, p, "na nota " + std::to_string(nota.numero) + ", que pode ter sido cadastrada: confira no sistema");
    return csv;
}
