// Texts between the program's UTF-8 and the database's ISO 8859-1.
#include "platform/text/Latin1.h"

#include "platform/Errors.h"

// Converts strictly towards Latin-1, throwing at the first sequence that does not fit, and without
// failure cases on the way back, while the two measuring functions count characters by skipping
// UTF-8 continuation bytes, without validating the text.
std::string utf8ToLatin1(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Latin-1 holds U+0080..U+00FF, which UTF-8 writes as two bytes starting with C2 or C3.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            auto c2 = static_cast<unsigned char>(utf8[i + 1]);
            if ((c2 & 0xC0) == 0x80) {
                // The lead byte gives the top two bits and the second byte the low six: C3 A9
                // becomes C0 | 29 = E9.
                out.push_back(static_cast<char>(((c & 0x03) << 6) | (c2 & 0x3F)));
                i += 2;
                continue;
            }
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // substr stops at the end of the text, so a sequence cut short still reaches the message.
        std::string character(utf8.substr(i, length));
        throw ConversionError("O caractere \"" + character
            + "\" não pode ser gravado no banco de dados (conjunto de caracteres ISO 8859-1)");
    }
    return out;
}

std::string latin1ToUtf8(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 8);
    for (char ch : latin1) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // The same split reversed: E9 gives C3, then A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::size_t utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string utf8Left(std::string_view utf8, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Tested before counting, so the cut falls just before character n + 1 and never
            // inside one: "João" with n = 3 stops at byte 4, and n = 0 gives an empty text.
            if (count == n)
                return std::string(utf8.substr(0, i));
            ++count;
        }
    }
    return std::string(utf8);
}
