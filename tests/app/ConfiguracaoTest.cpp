/*
 * Checks how the connection settings are read from a Tarvisk.ini and turned into the parameter
 * list of a database connection. The fixture gives a test a scratch folder; the test writes raw
 * bytes there, reads the credentials and hands them back with the same folder to get the list,
 * which is compared whole with the one built by esperadas. Other tests load the list into a
 * connection object, locate the executable's folder, and compare the Portuguese sentences that
 * describe an unreadable file or a Servidor value holding more than a host.
 */
#include "app/Configuracao.h"
#include "platform/db/Connection.h"
#include "platform/os/Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A folder of its own standing for the executable's folder.
class Configuracao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Tests of one process
        // share this name, so they depend on the cleaning done in SetUp and TearDown.
        m_pasta = std::filesystem::temp_directory_path() / ("velmora-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_pasta);
        // The trailing slash is part of the value: the expected paths are made by plain
        // concatenation, as in pasta + "TARVISK.FDB".
        pasta = m_pasta.string() + "/";
        // A run that was killed may have left its file behind under a reused process id. Removing
        // a file that does not exist is no error here.
        std::filesystem::remove(m_pasta / "Tarvisk.ini");
    }
    void TearDown() override { std::filesystem::remove_all(m_pasta); }
    void escrever(const std::string& bytes)
    {
        // Binary mode keeps line ends and UTF-16 bytes exactly as given; text mode on Windows
        // would put a carriage return before each newline. Opening also truncates, so a later call
        // replaces the earlier content, and the stream closes on return, before anything reads the
        // file.
        std::ofstream out(m_pasta / "Tarvisk.ini", std::ios::binary);
        out << bytes;
    }
    // The user and password come from the caller, while the server and database path have to come
    // from the file in the folder.
    std::vector<std::string> linhas(const std::string& usuario = "USUARIO", const std::string& senha = "")
    {
        return ParametrosConexao(pasta, usuario, senha);
    }

    std::string pasta;

private:
    std::filesystem::path m_pasta;
};

// A text as Windows' Notepad saves it as "Unicode": UTF-16, little-endian, behind its byte-order mark.
std::string Unicode(std::u16string_view texto)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t u : texto) {
        // Low byte first, then high: "ç", U+00E7, becomes E7 00. A character outside the 16-bit
        // range arrives as two units and is written as two such pairs.
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

std::vector<std::string> esperadas(
    const std::string& caminho, const std::string& usuario, const std::string& senha, const std::string& servidor)
{
    // The vectors are compared element by element, so the order of these twelve lines counts as
    // much as their text. Only path, user, password and server vary.
    return {"DriverID=FB", "Pooled=false", "Database=" + caminho, "User_Name=" + usuario, "Password=" + senha,
        "Protocol=TCPIP", "Server=" + servidor, "Port=3050", "SQLDialect=3", "CharacterSet=ISO8859_1",
        "ExtendedMetaData=False", "OpenMode=Open"};
}

TEST_F(Configuracao, SemArquivoValemOsPadroes)
{
    Credenciais c = LerCredenciais(pasta);
    EXPECT_EQ(c.usuario, "USUARIO");
    EXPECT_EQ(c.senha, "");
    EXPECT_EQ(linhas(c.usuario, c.senha), esperadas(pasta + "TARVISK.FDB", "USUARIO", "", "localhost"));
}

TEST_F(Configuracao, LeituraDoArquivo)
{
    struct Caso
    {
        const char* nome;
        std::string conteudo;
        std::string servidor, caminho, usuario, senha;
    };
    // Between them the cases fix the syntax: section and key names ignore case, blanks around a
    // value are dropped, and a value is split off at the first equals sign, so "Senha=s=1" gives
    // "s=1". A semicolon or hash starts a comment at the beginning of a line but stays inside a
    // value: " a ;x#1 " gives "a ;x#1". Expected texts are UTF-8 whatever the file's encoding. The
    // Latin-1 literal is broken after \xE1 because the "c" that follows would be read as another
    // hex digit.
    const Caso kCasos[] = {
        {"seção em maiúsculas", "[TARVISK]\nSERVIDOR=srv\nCaminho=/dados/loja.fdb\nusuario=ANA\nSenha=abc\n", "srv",
            "/dados/loja.fdb", "ANA", "abc"},
        {"Servidor sem Caminho", "[Tarvisk]\nServidor = 10.0.0.5 \n", "10.0.0.5", "TARVISK.FDB", "USUARIO", ""},
        {"senha com ponto e vírgula e cerquilha", "[Tarvisk]\nSenha= a ;x#1 \n; comentário\n# outro\n", "localhost",
            "TARVISK.FDB", "USUARIO", "a ;x#1"},
        {"CRLF e marca de ordem de bytes",
            "\xEF\xBB\xBF[Tarvisk]\r\nServidor=srv\r\nCaminho=C:\\Loja\\DADOS.FDB\r\nSenha=s=1\r\n", "srv",
            "C:\\Loja\\DADOS.FDB", "USUARIO", "s=1"},
        // A Servidor key with nothing after it counts as missing: the connection always goes through a server.
        {"Servidor vazio", "[Tarvisk]\nServidor=\nCaminho=/a.fdb\n", "localhost", "/a.fdb", "USUARIO", ""},
        {"Servidor de espaços e tabulação", "[Tarvisk]\nServidor= \t \r\n", "localhost", "TARVISK.FDB", "USUARIO", ""},
        {"outra seção não vale", "[Outra]\nServidor=x\n[Tarvisk]\nCaminho=/a.fdb\n", "localhost", "/a.fdb", "USUARIO",
            ""},
        {"arquivo em Latin-1",
            "[Tarvisk]\nCaminho=/dados/farm\xE1"
            "cia.fdb\n",
            "localhost", "/dados/farmácia.fdb", "USUARIO", ""},
        {"arquivo em Unicode do Bloco de Notas",
            Unicode(u"[Tarvisk]\r\nServidor=srv\r\nCaminho=C:\\Farmácia São João\\LOJA DEMO.FDB\r\nUsuario=ANA\r\n"
                    u"Senha=Ação1\r\n"),
            "srv", "C:\\Farmácia São João\\LOJA DEMO.FDB", "ANA", "Ação1"},
    };
    for (const auto& k : kCasos) {
        SCOPED_TRACE(k.nome);
        escrever(k.conteudo);
        Credenciais c = LerCredenciais(pasta);
        EXPECT_EQ(c.usuario, k.usuario);
        EXPECT_EQ(c.senha, k.senha);
        // The bare default name stands for the database inside the test folder; a path written in
        // the file is expected unchanged, with no folder put before it.
        std::string caminho = k.caminho == "TARVISK.FDB" ? pasta + k.caminho : k.caminho;
        EXPECT_EQ(linhas(c.usuario, c.senha), esperadas(caminho, k.usuario, k.senha, k.servidor));
    }
}

TEST_F(Configuracao, CarregarDuasVezesDaDozeLinhasENaoVinteEQuatro)
{
    escrever("[Tarvisk]\nServidor=srv\n");
    db::Connection conexao;
    // Two foreign entries go in first: loading has to replace the list, since appending twice
    // would leave 2 + 12 + 12 = 26 lines.
    conexao.params() = {"Lixo=1", "Outro=2"};
    CarregarParametrosConexao(conexao, pasta, "U", "S");
    CarregarParametrosConexao(conexao, pasta, "U", "S");
    EXPECT_EQ(conexao.params(), esperadas(pasta + "TARVISK.FDB", "U", "S", "srv"));
    EXPECT_FALSE(conexao.loginPrompt());
    // Loading the parameters must not open the connection.
    EXPECT_FALSE(conexao.connected());
}

// Tarvisk.ini is looked for beside the executable, whatever folder the program was started from (a shortcut's
// working folder, say); the folder ends with the system's own separator.
TEST(PastaDoExecutavel, EAPastaDoProprioExecutavel)
{
    const std::string pasta = PastaDoExecutavel();
    ASSERT_FALSE(pasta.empty());
    EXPECT_EQ(pasta.back(), static_cast<char>(std::filesystem::path::preferred_separator));
    // The name is joined without a separator, so this also relies on the one at the end of the
    // folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(os::pathFromUtf8(pasta + VELMORA_NOME_DO_EXECUTAVEL))) << pasta;
}

// A folder with accents (an operator named João) reads like any other: the path stays UTF-8 up to the system's
// own wide-character calls.
TEST(PastaDoExecutavel, PastaComAcentoELida)
{
    const std::string pasta = os::utf8FromPath(std::filesystem::temp_directory_path()) + "/velmora-ini-João-Conceição-"
        + std::to_string(::getpid()) + "/";
    const auto caminho = os::pathFromUtf8(pasta);
    std::filesystem::create_directories(caminho);
    {
        // The inner scope closes the stream, so the content is on disk before it is read back.
        std::ofstream out(caminho / "Tarvisk.ini", std::ios::binary);
        out << "[Tarvisk]\nUsuario=ANA\nSenha=s\n";
    }
    const Credenciais c = LerCredenciais(pasta);
    const std::string descricao = DescreverConfiguracao(pasta, c.usuario);
    // This test has no fixture to clean up after it, so the folder goes as soon as both reads are
    // done and before the checks.
    std::filesystem::remove_all(caminho);
    EXPECT_EQ(c.usuario, "ANA");
    EXPECT_EQ(c.senha, "s");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the description free.
    EXPECT_EQ(descricao.rfind("configuração lida de \"" + pasta + "Tarvisk.ini\"", 0), 0u) << descricao;
}

// A file in an encoding the program does not read is named as such, not as one without the section.
TEST_F(Configuracao, ArquivoEmOutraCodificacaoENomeado)
{
    struct Caso
    {
        const char* nome;
        std::string bytes;
        std::string esperado; // between the file's name and "; foram usados os valores padrão"
    };
    // The explicit lengths, 12 and 13, keep the zero bytes that would otherwise end the literal.
    // FF FE opens both UTF-16 and UTF-32 little-endian, and the two zeros after it tell them
    // apart. Dropping the first two bytes removes the mark, and the added newline makes 2 + 22 + 1
    // = 25 bytes, which leaves half a unit at the end.
    const Caso kCasos[] = {
        {"UTF-32", std::string("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12),
            " está gravado em UTF-32 (little-endian), que o Velmora não lê: grave-o de novo em UTF-8, UTF-16 ou ANSI "
            "(no Bloco de Notas: Salvar como, Codificação)"},
        {"UTF-16 sem marca", Unicode(u"[Tarvisk]\r\n").substr(2),
            " está gravado em UTF-16 sem a marca de ordem de bytes (BOM), que o Velmora não lê: grave-o de novo em "
            "UTF-8, UTF-16 ou ANSI (no Bloco de Notas: Salvar como, Codificação)"},
        {"UTF-16 cortado", Unicode(u"[Tarvisk]\r\n") + "\n",
            " está em UTF-16 com o fim cortado ou um caractere pela metade, e não pôde ser lido: grave-o de novo em "
            "UTF-8, UTF-16 ou ANSI (no Bloco de Notas: Salvar como, Codificação)"},
        {"bytes zero", std::string("[Tarvisk]\0\0\r\n", 13),
            " não é um texto em UTF-8, UTF-16 nem ANSI (tem bytes zero fora de ordem) e não pôde ser lido: grave-o de "
            "novo em UTF-8, UTF-16 ou ANSI (no Bloco de Notas: Salvar como, Codificação)"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        escrever(c.bytes);
        EXPECT_EQ(DescreverConfiguracao(pasta, "USUARIO"),
            "o arquivo de configuração \"" + pasta + "Tarvisk.ini\"" + c.esperado
                + "; foram usados os valores padrão (Servidor localhost, Caminho " + pasta
                + "TARVISK.FDB, Usuario USUARIO).");
    }
}

// Velmora puts the port and the path in itself: a Servidor holding either is named, with the port it always uses.
TEST(ProblemaNoServidor, PortaOuCaminhoEmServidor)
{
    struct Caso
    {
        const char* servidor;
        bool problema;
    };
    // One colon after a host starts a port or path, but several colons without brackets belong to
    // an IPv6 address; with brackets, only what follows the closing one counts as a port.
    const Caso kCasos[] = {
        {"host/3051", true},
        {"host:3051", true},
        {"192.168.0.10/3050", true},
        {"192.168.0.10:/dados/loja/LOJA.FDB", true},
        {"\\\\servidor\\dados", true},
        {"C:\\Loja\\DADOS.FDB", true},
        {"[::1]:3051", true},
        {"inet://host", true},
        {"host", false},
        {"192.168.0.10", false},
        {"loja-01.local", false},
        {"::1", false}, // an IPv6 address: its colons are its own
        {"fe80::1", false},
        {"[::1]", false},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.servidor);
        const std::string texto = ProblemaNoServidor(c.servidor);
        // An empty text is the answer for a value without a problem.
        if (!c.problema) {
            EXPECT_EQ(texto, "");
            continue;
        }
        EXPECT_EQ(texto,
            "A chave Servidor tem \"" + std::string(c.servidor)
                + "\": ela leva só o nome ou o endereço do servidor, sem porta nem caminho. O Velmora usa sempre a "
                  "porta 3050, e o banco de dados vai na chave Caminho.");
    }
}

} // namespace
