#include "platform/ini/IniFile.h"
#include "platform/os/Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

using Encoding = IniFile::Encoding;
using Status = IniFile::Status;

// The bytes an editor writes for a text, in UTF-16 or UTF-32 and the given byte order (no mark).
std::string Utf16(std::u16string_view texto, bool bigEndian = false)
{
    std::string bytes;
    for (char16_t u : texto) {
        const char alto = static_cast<char>(u >> 8), baixo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string {alto, baixo} : std::string {baixo, alto};
    }
    return bytes;
}

std::string Utf32(std::u32string_view texto, bool bigEndian = false)
{
    std::string bytes;
    for (char32_t u : texto)
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((u >> (8 * (bigEndian ? 3 - i : i))) & 0xFF);
    return bytes;
}

const std::string kMarcaUtf8 = "\xEF\xBB\xBF";
const std::string kMarcaUtf16Le = "\xFF\xFE";
const std::string kMarcaUtf16Be = "\xFE\xFF";

// The same configuration in every encoding the reader takes: a store's path with accents and spaces, a password
// with a character outside Latin-1 where the encoding can hold one.
TEST(IniFile, LidoEmCadaCodificacao)
{
    const std::u16string kTexto16 = u"[Tarvisk]\r\nCaminho=C:\\Farmácia São João\\LOJA DEMO.FDB\r\nSenha=Ação€1\r\n";
    const std::string kTexto8 = "[Tarvisk]\r\nCaminho=C:\\Farmácia São João\\LOJA DEMO.FDB\r\nSenha=Ação€1\r\n";
    const std::string kTextoLatin1 = "[Tarvisk]\r\nCaminho=C:\\Farm\xE1"
                                     "cia S\xE3o Jo\xE3o\\LOJA DEMO.FDB\r\nSenha=A\xE7\xE3o1\r\n";
    struct Caso
    {
        const char* nome;
        std::string bytes;
        Encoding codificacao;
        const char* senha;
    };
    const Caso kCasos[] = {
        {"UTF-8 sem marca", kTexto8, Encoding::Utf8, "Ação€1"},
        {"UTF-8 com marca", kMarcaUtf8 + kTexto8, Encoding::Utf8, "Ação€1"},
        {"UTF-16 little-endian com marca (o Unicode do Bloco de Notas)", kMarcaUtf16Le + Utf16(kTexto16),
            Encoding::Utf16LittleEndian, "Ação€1"},
        {"UTF-16 big-endian com marca", kMarcaUtf16Be + Utf16(kTexto16, true), Encoding::Utf16BigEndian, "Ação€1"},
        {"Latin-1 (o ANSI do Bloco de Notas)", kTextoLatin1, Encoding::Latin1, "Ação1"},
        {"marca de UTF-8 num texto Latin-1", kMarcaUtf8 + kTextoLatin1, Encoding::Latin1, "Ação1"},
        {"só LF", "[Tarvisk]\nCaminho=C:\\Farmácia São João\\LOJA DEMO.FDB\nSenha=x\n", Encoding::Utf8, "x"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const IniFile ini = IniFile::fromText(c.bytes);
        EXPECT_EQ(ini.status(), Status::Read);
        EXPECT_EQ(ini.encoding(), c.codificacao);
        EXPECT_TRUE(ini.hasSection("TARVISK"));
        EXPECT_EQ(ini.readString("tarvisk", "CAMINHO", "padrão"), "C:\\Farmácia São João\\LOJA DEMO.FDB");
        EXPECT_EQ(ini.readString("Tarvisk", "Senha", "padrão"), c.senha);
    }
}

// A character beyond the basic plane is two UTF-16 units: it comes back as the one character it is.
TEST(IniFile, ParDeUnidadesDoUtf16EUmSoCaractere)
{
    const IniFile ini = IniFile::fromText(kMarcaUtf16Le + Utf16(u"[Tarvisk]\r\nSenha=a\U0001F48Ab\r\n"));
    EXPECT_EQ(ini.status(), Status::Read);
    EXPECT_EQ(ini.readString("Tarvisk", "Senha", ""),
        "a\xF0\x9F\x92\x8A"
        "b");
}

// What the reader does not take is not guessed at (as Latin-1, say, which every byte is): the file reads as empty,
// and the encoding it is in is known for the message.
TEST(IniFile, OutraCodificacaoENomeadaENaoLida)
{
    const std::u16string kTexto16 = u"[Tarvisk]\r\nServidor=srv\r\n";
    struct Caso
    {
        const char* nome;
        std::string bytes;
        Encoding codificacao;
    };
    const Caso kCasos[] = {
        {"UTF-32 little-endian com marca", Utf32(U"\uFEFF[Tarvisk]\r\nServidor=srv\r\n"), Encoding::Utf32LittleEndian},
        {"UTF-32 big-endian com marca", Utf32(U"\uFEFF[Tarvisk]\r\nServidor=srv\r\n", true), Encoding::Utf32BigEndian},
        {"UTF-16 little-endian sem marca", Utf16(kTexto16), Encoding::Utf16WithoutMark},
        {"UTF-16 big-endian sem marca", Utf16(kTexto16, true), Encoding::Utf16WithoutMark},
        {"UTF-16 com um byte a mais", kMarcaUtf16Le + Utf16(kTexto16) + "\n", Encoding::Utf16Damaged},
        {"UTF-16 com meio par de unidades", kMarcaUtf16Le + Utf16(u"[Tarvisk]\r\nSenha=") + "\x3D\xD8" + Utf16(u"\r\n"),
            Encoding::Utf16Damaged},
        {"UTF-16 terminado em meio par", kMarcaUtf16Be + Utf16(u"[Tarvisk]", true) + "\xD8\x3D",
            Encoding::Utf16Damaged},
        {"UTF-7", "+/v8-[Tarvisk]\r\nServidor=srv\r\n", Encoding::Utf7},
        {"UTF-1", "\xF7\x64\x4C[Tarvisk]\r\nServidor=srv\r\n", Encoding::Utf1},
        {"UTF-EBCDIC", "\xDD\x73\x66\x73[Tarvisk]\r\n", Encoding::UtfEbcdic},
        {"SCSU", "\x0E\xFE\xFF[Tarvisk]\r\n", Encoding::Scsu},
        {"BOCU-1", "\xFB\xEE\x28[Tarvisk]\r\n", Encoding::Bocu1},
        {"GB 18030", "\x84\x31\x95\x33[Tarvisk]\r\nServidor=srv\r\n", Encoding::Gb18030},
        {"bytes zero fora de ordem", std::string("[Tarvisk]\r\nServidor=s\0\0rv\r\n", 24), Encoding::NotText},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const IniFile ini = IniFile::fromText(c.bytes);
        EXPECT_EQ(ini.status(), Status::OtherEncoding);
        EXPECT_FALSE(ini.exists());
        EXPECT_EQ(ini.encoding(), c.codificacao);
        EXPECT_FALSE(ini.hasSection("Tarvisk"));
        EXPECT_EQ(ini.readString("Tarvisk", "Servidor", "padrão"), "padrão");
    }
}

// From the disk as from memory, in a folder whose name has accents and spaces; a missing file and a folder in its
// place read as empty, each with its own status.
TEST(IniFile, DoDisco)
{
    const std::string pasta = os::utf8FromPath(std::filesystem::temp_directory_path()) + "/velmora-ini Conceição "
        + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(os::pathFromUtf8(pasta + "pasta.ini"));
    {
        std::ofstream out(os::pathFromUtf8(pasta + "Tarvisk.ini"), std::ios::binary);
        out << kMarcaUtf16Le + Utf16(u"[Tarvisk]\r\nCaminho=C:\\Farmácia São João\\LOJA DEMO.FDB\r\n");
    }
    const IniFile lido(pasta + "Tarvisk.ini");
    const IniFile faltando(pasta + "nenhum.ini");
    const IniFile pastaNoLugar(pasta + "pasta.ini");
    std::filesystem::remove_all(os::pathFromUtf8(pasta));

    EXPECT_EQ(lido.status(), Status::Read);
    EXPECT_EQ(lido.encoding(), Encoding::Utf16LittleEndian);
    EXPECT_EQ(lido.readString("Tarvisk", "Caminho", ""), "C:\\Farmácia São João\\LOJA DEMO.FDB");
    EXPECT_EQ(faltando.status(), Status::Missing);
    EXPECT_EQ(pastaNoLugar.status(), Status::Unreadable);
    EXPECT_EQ(pastaNoLugar.readString("Tarvisk", "Caminho", "padrão"), "padrão");
}

} // namespace
