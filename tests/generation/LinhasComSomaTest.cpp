/*
 * Pins down the line format that carries a checksum: escaped fields, a tab after each, eight
 * hexadecimal digits and a line break. LinhaComSoma writes a line and CamposDaLinha takes it back
 * without its line break, giving no fields when the checksum does not match. LerLinhas applies
 * this to a whole text and tells a damaged end from damage with valid lines after it. Values
 * travel as whole numbers of ten-thousandths.
 */
#include "generation/LinhasComSoma.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Campos = std::vector<std::string>;

// The bytes on disk, as files written before this day have them: the checksums are CRC-32 of what precedes them.
TEST(LinhasComSoma, LinhaComoOArquivoAGuarda)
{
    struct Caso
    {
        Campos campos;
        std::string linha;
    };
    const Caso kCasos[] = {
        {{"NOTA", "1"}, "NOTA\t1\t293dbb29\n"}, {{"CADASTRADA", "12"}, "CADASTRADA\t12\t1d6e1b5f\n"},
        {{""}, "\tabde5729\n"}, {{"a\\b\tc"}, "a\\\\b\\tc\te087e078\n"}, // the backslash and the tab escaped
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.linha);
        EXPECT_EQ(LinhaComSoma(c.campos), c.linha);
        EXPECT_EQ(CamposDaLinha(std::string_view(c.linha).substr(0, c.linha.size() - 1)), c.campos);
    }
}

TEST(LinhasComSoma, QualquerTextoVoltaComoFoi)
{
    // The second row has a backslash followed by a letter t, which must not come back as a tab.
    // Three empty fields must stay three. The explicit length of 11 keeps the bytes after the
    // null, where a plain literal would stop at 3.
    const Campos kCampos[] = {
        {"Farmácia \"Central\"\tfilial", "linha 1\r\nlinha 2 \\ fim"},
        {"termina em \\", "\\t não é tabulação", "\\\\"},
        {"", "", ""},
        {std::string("nul\0no meio", 11), "\x01\x7f\xff"},
        {"VELMORA-GERACAO", "2"},
    };
    for (const auto& campos : kCampos) {
        SCOPED_TRACE(campos.front());
        const std::string linha = LinhaComSoma(campos);
        // Has to hold before the last byte is stripped below as the line break.
        ASSERT_EQ(linha.back(), '\n');
        EXPECT_EQ(linha.find('\n'), linha.size() - 1); // one line, whatever the fields hold
        EXPECT_EQ(CamposDaLinha(std::string_view(linha).substr(0, linha.size() - 1)), campos);
    }
}

TEST(LinhasComSoma, LinhaQueNaoConfereNaoTemCampos)
{
    const char* kLinhas[] = {
        "NOTA\t1\t293dbb28", // one digit of the checksum changed
        "NOTA\t2\t293dbb29", // a field changed
        "NOTA\t1\t293DBB29", // the checksum in upper case
        "NOTA\t1x293dbb29", // no tab before the checksum
        "NOTA\t1\t293dbb2", // cut short
        "293dbb29",
        "",
    };
    for (const char* l : kLinhas) {
        SCOPED_TRACE(l);
        EXPECT_FALSE(CamposDaLinha(l));
    }
}

TEST(LinhasComSoma, ArquivoLidoEOndeEstaODano)
{
    const std::string l1 = "NOTA\t1\t293dbb29\n"; // 16 bytes
    const std::string l2 = "CADASTRADA\t12\t1d6e1b5f\n"; // 23 bytes
    const std::string lixo = "lixo\n";
    struct Caso
    {
        const char* nome;
        std::string texto;
        // ate counts the valid lines before the first damage, todas also those after it, and
        // fimDasValidas is the offset where ate ends. With damage between the two lines they are
        // 1, 2 and 16; with both lines whole, 2, 2 and 16 + 23 = 39.
        std::size_t ate, todas, fimDasValidas;
        bool rasgada, noMeio;
    };
    const Caso kCasos[] = {
        {"vazio", "", 0, 0, 0, false, false},
        {"duas linhas", l1 + l2, 2, 2, 39, false, false},
        {"a última pela metade", l1 + "CADASTRADA\t1", 1, 1, 16, true, false},
        {"a última estragada", l1 + lixo, 1, 1, 16, true, false},
        {"zeros depois do fim", l1 + std::string(512, '\0'), 1, 1, 16, true, false},
        {"uma linha vazia no fim", l1 + "\n", 1, 1, 16, true, false},
        {"estragada no meio", l1 + lixo + l2, 1, 2, 16, true, true},
        {"estragada no começo", lixo + l1, 0, 1, 0, true, true},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const LinhasLidas l = LerLinhas(c.texto);
        EXPECT_EQ(l.ate.size(), c.ate);
        EXPECT_EQ(l.todas.size(), c.todas);
        EXPECT_EQ(l.fimDasValidas, c.fimDasValidas);
        EXPECT_EQ(l.rasgada, c.rasgada);
        EXPECT_EQ(l.noMeio, c.noMeio);
        // The empty text and the one damaged at its start have no line here to index.
        if (!l.ate.empty()) {
            EXPECT_EQ(l.ate[0], (Campos {"NOTA", "1"}));
        }
    }
}

TEST(LinhasComSoma, ValorPelasSuasUnidades)
{
    struct Caso
    {
        const char* valor;
        const char* campo;
    };
    // Four decimal places become a whole number with no point: -1.5 is written as -15000 and
    // 0.0001 as 1.
    constexpr Caso kCasos[] = {
        {"12461464.4081", "124614644081"},
        {"0", "0"},
        {"-1.5", "-15000"},
        {"0.0001", "1"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(CampoDeValor(Currency::parse(c.valor)), c.campo);
        EXPECT_EQ(ValorDoCampo(c.campo), Currency::parse(c.valor));
    }
    EXPECT_THROW(ValorDoCampo("R$ 1"), std::invalid_argument);
    // Twenty nines exceed the largest 64-bit integer, about 9.2e18, and must be told apart from
    // text that is no number.
    EXPECT_THROW(ValorDoCampo("99999999999999999999"), std::out_of_range);
}

} // namespace
