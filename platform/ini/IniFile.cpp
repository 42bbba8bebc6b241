#include "platform/ini/IniFile.h"

#include "platform/os/Path.h"
#include "platform/text/Latin1.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim(std::string_view s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool validUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

IniFile::IniFile(const std::string& utf8Path)
{
    const std::filesystem::path path = os::pathFromUtf8(utf8Path);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return; // Missing
    m_status = Status::Unreadable; // a folder of that name, no permission, a failed read
    if (error || std::filesystem::is_directory(status))
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return;
    m_status = Status::Read;
    parse(buffer.str());
}

IniFile IniFile::fromText(std::string_view text)
{
    IniFile ini;
    ini.m_status = Status::Read;
    ini.parse(text);
    return ini;
}

bool IniFile::hasSection(std::string_view section) const
{
    return std::any_of(
        m_sections.begin(), m_sections.end(), [&](const std::string& s) { return sameName(s, section); });
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
        [&](const Entry& e) { return sameName(e.section, section) && sameName(e.key, key); });
}

void IniFile::parse(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::string converted;
    if (!validUtf8(text)) {
        converted = latin1ToUtf8(text);
        text = converted;
    }
    std::string section;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            section = std::string(trim(line.substr(1, close == std::string_view::npos ? line.size() : close - 1)));
            m_sections.push_back(section);
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        m_entries.push_back({section, std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1)))});
    }
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    // The first occurrence wins, as with the usual Windows reader.
    for (const auto& e : m_entries)
        if (sameName(e.section, section) && sameName(e.key, key))
            return e.value;
    return std::string(defaultValue);
}
