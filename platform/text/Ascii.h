#pragma once
// SQL names compared without regard to case.

#include <cctype>
#include <string>
#include <string_view>

// Identifiers of SQL (tables, columns, parameters, procedures) compare without regard to case: their upper-case
// form is the key.
inline std::string upperAscii(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}
