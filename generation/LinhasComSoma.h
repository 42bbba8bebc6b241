#pragma once
// The line format of the run's record and history: fields in checksummed lines, and amounts as fields.

#include "platform/money/Currency.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line format of the run's record and of its history. A line is its fields, each followed by a tab, then the
// CRC-32 of all that in eight lower-case hexadecimal digits, then a line feed: a line that a power cut cut short or
// garbled is known as such. A field may hold any byte: the backslash, tab, carriage return and line feed are
// written "\\", "\t", "\r" and "\n". Nothing here touches a file.

// One line, its line feed included.
std::string LinhaComSoma(const std::vector<std::string>& campos);

// The fields of one line (without its line feed) whose checksum matches; none for any other.
std::optional<std::vector<std::string>> CamposDaLinha(std::string_view linha);

// The lines of a whole text, and where the damage is, if any.
struct LinhasLidas
{
    std::vector<std::vector<std::string>> ate; // up to the first line that does not read
    std::vector<std::vector<std::string>> todas; // every line that reads, wherever it is
    std::size_t fimDasValidas = 0; // bytes up to the end of the last line of `ate`
    bool rasgada = false; // something after the last line of `ate`: what a power cut leaves
    bool noMeio = false; // a line that does not read with lines that do after it: not a power cut
};
LinhasLidas LerLinhas(std::string_view texto);

// An amount as a field: its units (the value times 10 000), so that it reads back exactly. Read as std::stoll reads:
// a field that does not begin with a number is a std::invalid_argument, one too large a std::out_of_range.
std::string CampoDeValor(Currency valor);
Currency ValorDoCampo(const std::string& campo);
