#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A read-only INI file. Section and key names match without regard to case; a value is everything after the
// first "=", blanks around it removed, and a ";" or "#" inside it belongs to it (passwords may hold them); only
// a line that starts with ";" or "#" is a comment. CRLF line ends and a UTF-8 byte-order mark read the same;
// a file that is not UTF-8 is read as Latin-1, as Windows editors of the region save it. A missing or unreadable
// file reads as empty; status() tells which. Values come back as UTF-8.
class IniFile
{
public:
    enum class Status { Read, Missing, Unreadable };

    explicit IniFile(const std::string& utf8Path);
    static IniFile fromText(std::string_view text);

    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    Status status() const { return m_status; }
    bool exists() const { return m_status == Status::Read; }
    bool hasSection(std::string_view section) const; // its header is there, with keys or without
    bool hasKey(std::string_view section, std::string_view key) const;

private:
    IniFile() = default;
    void parse(std::string_view text);

    struct Entry
    {
        std::string section, key, value;
    };
    std::vector<Entry> m_entries;
    std::vector<std::string> m_sections;
    Status m_status = Status::Missing;
};
