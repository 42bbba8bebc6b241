/*
 * Reads an INI file into memory once and answers lookups from that copy. The constructor fetches
 * the bytes from disk and fromText takes them as given; both pass them to load, which settles the
 * encoding, converts to UTF-8 and hands the text to parse. parse fills one list of section names
 * and one of entries, both in file order, and the lookups scan these from the front. m_status is
 * set on the way: a text that cannot be read leaves the lists empty, so readString answers with
 * the caller's default.
 */
#include "platform/ini/IniFile.h"

#include "platform/os/Path.h"
#include "platform/text/Latin1.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // The size test must come first, since std::equal is given no end for b. The casts keep
    // tolower defined for bytes above 0x7F.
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
        // The top bits of the lead byte give the length, and 0 marks a byte that cannot lead.
        // Latin-1 "ção", E7 E3 6F, fails: E7 announces three bytes, but E3 is no continuation
        // byte. load and withoutMark rely on such failures to recognise Latin-1.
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

void appendUtf8(std::string& out, std::uint32_t c)
{
    const auto byte = [&](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

// UTF-16 in the given byte order, as UTF-8; false on an odd length or half of a surrogate pair alone.
bool utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out)
{
    if (bytes.size() % 2 != 0)
        return false;
    const auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<std::uint32_t>(first << 8 | second)
                         : static_cast<std::uint32_t>(second << 8 | first);
    };
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= bytes.size())
                return false;
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i skips the low half, which would otherwise be rejected as standing
            // alone.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8(out, c);
    }
    return true;
}

using Encoding = IniFile::Encoding;

// Byte-order marks, the longer first where one begins another (UTF-32's little-endian mark begins with UTF-16's).
struct Mark
{
    std::string_view bytes;
    Encoding encoding;
};
// Marks with zero bytes state their length, because a string_view made from a bare literal ends at
// the first zero. load takes the first match, so the order of the rows matters.
constexpr Mark kMarks[] = {
    {std::string_view("\xFF\xFE\0\0", 4), Encoding::Utf32LittleEndian},
    {std::string_view("\0\0\xFE\xFF", 4), Encoding::Utf32BigEndian},
    {"\xEF\xBB\xBF", Encoding::Utf8},
    {"\xFF\xFE", Encoding::Utf16LittleEndian},
    {"\xFE\xFF", Encoding::Utf16BigEndian},
    {"+/v8", Encoding::Utf7},
    {"+/v9", Encoding::Utf7},
    {"+/v+", Encoding::Utf7},
    {"+/v/", Encoding::Utf7},
    {"\xF7\x64\x4C", Encoding::Utf1},
    {"\xDD\x73\x66\x73", Encoding::UtfEbcdic},
    {"\x0E\xFE\xFF", Encoding::Scsu},
    {"\xFB\xEE\x28", Encoding::Bocu1},
    {"\x84\x31\x95\x33", Encoding::Gb18030},
};

// Without a mark, zero bytes are no text of UTF-8 or Latin-1: every other byte zero is UTF-16 (the letters of
// Latin-1 and ASCII have a zero high byte), anything else is not text at all.
Encoding withoutMark(std::string_view bytes)
{
    bool zeroAtEven = false, zeroAtOdd = false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0')
            (i % 2 == 0 ? zeroAtEven : zeroAtOdd) = true;
    // An empty text lands here too and counts as UTF-8, so an empty file has status Read.
    if (!zeroAtEven && !zeroAtOdd)
        return validUtf8(bytes) ? Encoding::Utf8 : Encoding::Latin1;
    return bytes.size() % 2 == 0 && zeroAtEven != zeroAtOdd ? Encoding::Utf16WithoutMark : Encoding::NotText;
}

} // namespace

IniFile::IniFile(const std::string& utf8Path)
{
    const std::filesystem::path path = os::pathFromUtf8(utf8Path);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before error, because a missing path can set the error code as well and would then
    // count as Unreadable.
    if (status.type() == std::filesystem::file_type::not_found)
        return; // Missing
    // Set ahead of the checks, so that the early returns below leave it in place; load replaces it
    // once the bytes are in.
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
    load(buffer.str());
}

IniFile IniFile::fromText(std::string_view bytes)
{
    IniFile ini;
    ini.load(bytes);
    return ini;
}

bool IniFile::hasSection(std::string_view section) const
{
    return std::any_of(
        m_sections.begin(), m_sections.end(), [&](const std::string& s) { return sameName(s, section); });
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const
{
    // A key with nothing after its "=" counts as present, which readString alone cannot show when
    // the caller's default is empty.
    return std::any_of(m_entries.begin(), m_entries.end(),
        [&](const Entry& e) { return sameName(e.section, section) && sameName(e.key, key); });
}

void IniFile::load(std::string_view bytes)
{
    const Mark* mark = nullptr;
    for (const Mark& m : kMarks)
        if (bytes.substr(0, m.bytes.size()) == m.bytes) {
            mark = &m;
            break;
        }
    // A mark left in place would stick to the first line and hide a '[' or ';' at its start.
    if (mark)
        bytes.remove_prefix(mark->bytes.size());
    m_encoding = mark ? mark->encoding : withoutMark(bytes);
    // A UTF-8 mark on what is not UTF-8: a Latin-1 text that an editor marked.
    if (m_encoding == Encoding::Utf8 && !validUtf8(bytes))
        m_encoding = Encoding::Latin1;
    std::string text;
    switch (m_encoding) {
    case Encoding::Utf8:
        text = bytes;
        break;
    case Encoding::Latin1:
        text = latin1ToUtf8(bytes);
        break;
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        // On failure text may already hold a converted beginning; the changed encoding keeps it
        // out of parse, since read is worked out after the switch.
        if (!utf16ToUtf8(bytes, m_encoding == Encoding::Utf16BigEndian, text))
            m_encoding = Encoding::Utf16Damaged;
        break;
    default:
        break;
    }
    const bool read = m_encoding == Encoding::Utf8 || m_encoding == Encoding::Latin1
        || m_encoding == Encoding::Utf16LittleEndian || m_encoding == Encoding::Utf16BigEndian;
    m_status = read ? Status::Read : Status::OtherEncoding;
    if (read)
        parse(text);
}

void IniFile::parse(std::string_view text)
{
    // Keys above the first header belong to the section with the empty name.
    std::string section;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // For "[main] ; note" close is 5, so the name is the 4 characters after the bracket
            // and the rest is ignored. Without a "]" the name runs to the end of the line.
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
