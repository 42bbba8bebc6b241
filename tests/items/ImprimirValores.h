#pragma once

#include "platform/money/Currency.h"

#include <ostream>

// Failures show amounts as numbers instead of their bytes.
inline void PrintTo(const Currency& c, std::ostream* os)
{
    *os << c.toString();
}
