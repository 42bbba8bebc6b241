// The line format of the run's record and history: fields in checksummed lines, and amounts as fields.
#include "generation/LinhasComSoma.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Encodes fields as one text line, each field escaped and ended by a tab, with a CRC-32 of all
// that at the end, and decodes such lines again. LerLinhas splits a text at its line breaks,
// checks each line through CamposDaLinha and sorts out where the damage lies. The checksum detects
// accidental damage. Amounts travel as whole units.
std::uint32_t Crc32(std::string_view texto)
{
    // Built on the first call and reused by later ones.
    static const auto tabela = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : texto)
        crc = tabela[(crc ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string Soma(std::string_view texto)
{
    // Eight hexadecimal digits and the terminating zero.
    char soma[9];
    std::snprintf(soma, sizeof soma, "%08x", Crc32(texto));
    return soma;
}

// Leaves no raw tab or line break inside a field, so the reader can split on them before
// unescaping.
std::string Escapar(const std::string& campo)
{
    std::string escapado;
    escapado.reserve(campo.size());
    for (char c : campo) {
        switch (c) {
        case '\\':
            escapado += "\\\\";
            break;
        case '\t':
            escapado += "\\t";
            break;
        case '\n':
            escapado += "\\n";
            break;
        case '\r':
            escapado += "\\r";
            break;
        default:
            escapado += c;
        }
    }
    return escapado;
}

std::string Desescapar(std::string_view campo)
{
    std::string texto;
    texto.reserve(campo.size());
    for (std::size_t i = 0; i < campo.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept.
        if (campo[i] != '\\' || i + 1 == campo.size()) {
            texto += campo[i];
            continue;
        }
        const char c = campo[++i];
        texto += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return texto;
}

} // namespace

std::string LinhaComSoma(const std::vector<std::string>& campos)
{
    std::string linha;
    for (const auto& c : campos)
        linha += Escapar(c) + '\t';
    // The checksum covers the last field's tab as well: fields A and B give "A", tab, "B", tab,
    // then the eight digits.
    return linha + Soma(linha) + '\n';
}

std::optional<std::vector<std::string>> CamposDaLinha(std::string_view linha)
{
    if (linha.size() < 9 || linha[linha.size() - 9] != '\t')
        return std::nullopt;
    // Keeps the final tab, which is what makes the loop below store the last field.
    const std::string_view corpo = linha.substr(0, linha.size() - 8);
    if (linha.substr(linha.size() - 8) != Soma(corpo))
        return std::nullopt;
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < corpo.size(); ++i)
        if (corpo[i] == '\t') {
            campos.push_back(Desescapar(corpo.substr(inicio, i - inicio)));
            inicio = i + 1;
        }
    return campos;
}

LinhasLidas LerLinhas(std::string_view texto)
{
    LinhasLidas l;
    std::size_t inicio = 0;
    bool estragada = false;
    while (inicio < texto.size()) {
        const std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string_view::npos) {
            l.rasgada = true; // the last line, cut short
            break;
        }
        auto campos = CamposDaLinha(texto.substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (!campos) {
            estragada = true;
            continue;
        }
        l.todas.push_back(*campos);
        // A good line after a bad one proves the damage is in the middle. For good, bad, good,
        // `todas` gets two lines and `ate` one.
        if (estragada) {
            l.noMeio = true;
            continue;
        }
        l.ate.push_back(std::move(*campos));
        l.fimDasValidas = inicio;
    }
    // A bad final line counts as torn even when its line break is there.
    l.rasgada = l.rasgada || estragada;
    return l;
}

std::string CampoDeValor(Currency valor)
{
    return std::to_string(valor.units());
}

Currency ValorDoCampo(const std::string& campo)
{
    return Currency::fromUnits(std::stoll(campo));
}
