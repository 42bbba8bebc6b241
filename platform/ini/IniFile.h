#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A read-only INI file. Section and key names match without regard to case; a value is everything after the
// first "=", blanks around it removed, and a ";" or "#" inside it belongs to it (passwords may hold them); only
// a line that starts with ";" or "#" is a comment. CRLF line ends and a UTF-8 byte-order mark read the same;
// a file that is not UTF-8 is read as Latin-1, as Windows editors of the region save it. A missing file reads
// as empty. Values come back as UTF-8.
class IniFile
{
public:
    explicit IniFile(const std::string& path);
    static IniFile fromText(std::string_view text);

    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    bool exists() const { return m_exists; }

private:
    IniFile() = default;
    void parse(std::string_view text);

    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> m_entries;
    bool m_exists = false;
};
