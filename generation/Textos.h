#pragma once
// Numbers and dates as the program's messages write them.

#include "platform/money/Currency.h"

#include <cstddef>
#include <string>

// Numbers and dates as a Brazilian clerk reads them in the program's messages.

// A count with its thousands: "1.294".
std::string Contagem(std::size_t n);
// An amount with its thousands and a decimal comma, at least two decimals and no trailing zeros beyond them:
// "12.461.464,4081", "600,00".
std::string ValorComMilhares(Currency v);
// "2026-12-16 20:31" as "16/12/2026 20:31".
std::string DataHora(const std::string& iso);
// An amount in reais as the operator reads it: "R$ 638.309,37", rounded to cents (ties to even); the space after
// "R$" is a non-breaking one, so a message never puts the number on the line below its sign.
std::string Reais(Currency v);
// A quantity without the zeros the four stored decimals add: "15", "1,5", "1.294,25".
std::string Quantidade(Currency v);
