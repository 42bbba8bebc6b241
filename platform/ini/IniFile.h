#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A read-only INI file. Section and key names match without regard to case; a value is everything after the
// first "=", blanks around it removed, and a ";" or "#" inside it belongs to it (passwords may hold them); only
// a line that starts with ";" or "#" is a comment. CRLF line ends read the same as LF.
//
// The text may be UTF-8, with a byte-order mark or without, UTF-16 with its mark (what Windows' Notepad saves as
// "Unicode"), either byte order, or Latin-1, as Windows editors of the region save it: a file that is not UTF-8
// and has no mark is Latin-1. Any other encoding the file can be told to be in (UTF-32, UTF-16 without a mark,
// the rarer marks) is not guessed at: the file reads as empty, with status OtherEncoding and encoding() naming it.
// A missing or unreadable file reads as empty too; status() tells which. Values come back as UTF-8.
class IniFile
{
public:
    enum class Status { Read, Missing, Unreadable, OtherEncoding };
    enum class Encoding {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian,
        Latin1,
        // Not read:
        Utf32LittleEndian,
        Utf32BigEndian,
        Utf16WithoutMark, // zero bytes between the letters, and no mark to say the order
        Utf16Damaged, // a UTF-16 mark, then an odd length or half of a character pair
        Utf7,
        Utf1,
        UtfEbcdic,
        Scsu,
        Bocu1,
        Gb18030,
        NotText, // zero bytes in no pattern of a text
    };

    explicit IniFile(const std::string& utf8Path);
    static IniFile fromText(std::string_view bytes);

    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    Status status() const { return m_status; }
    bool exists() const { return m_status == Status::Read; }
    // What the file was read as, or for OtherEncoding what it is in. Utf8 for a missing or unreadable file.
    Encoding encoding() const { return m_encoding; }
    bool hasSection(std::string_view section) const; // its header is there, with keys or without
    bool hasKey(std::string_view section, std::string_view key) const;

private:
    IniFile() = default;
    void load(std::string_view bytes);
    void parse(std::string_view text);

    struct Entry
    {
        std::string section, key, value;
    };
    std::vector<Entry> m_entries;
    std::vector<std::string> m_sections;
    Status m_status = Status::Missing;
    Encoding m_encoding = Encoding::Utf8;
};
