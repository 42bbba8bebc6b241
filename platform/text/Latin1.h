#pragma once
// Texts between the program's UTF-8 and the database's ISO 8859-1.

#include <string>
#include <string_view>

// The database and Windows-era files speak ISO 8859-1; the program speaks UTF-8. A character that Latin-1
// cannot hold is an error (ConversionError), never replaced by something else.
std::string utf8ToLatin1(std::string_view utf8);
std::string latin1ToUtf8(std::string_view latin1);
// Number of characters of a UTF-8 text (the unit in which column sizes are declared under Latin-1).
std::size_t utf8Length(std::string_view utf8);
// The first n characters of a UTF-8 text.
std::string utf8Left(std::string_view utf8, std::size_t n);
