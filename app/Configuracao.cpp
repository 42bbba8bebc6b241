/*
 * Turns Tarvisk.ini into database connection parameters and explains in words where those settings
 * came from. Each function that needs the file opens it again from the folder it is given, so
 * nothing is cached between calls. The user and password are read by LerCredenciais and then
 * passed back in by the caller, which may pass others. The connection and the failure message both
 * take server and database from LerDestino, which keeps the defaults the same in the two.
 * ProblemaNoServidor looks at the text of the server value alone and contacts nothing.
 */
#include "app/Configuracao.h"

#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Path.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kArquivo = "Tarvisk.ini";
constexpr const char* kSecao = "Tarvisk";

} // namespace

std::string PastaDoExecutavel()
{
    return os::executableFolder();
}

Credenciais LerCredenciais(const std::string& pasta)
{
    // The folder and file name are joined as they stand, so the folder must end with its
    // separator.
    IniFile ini(pasta + kArquivo);
    return {ini.readString(kSecao, "Usuario", "USUARIO"), ini.readString(kSecao, "Senha", "")};
}

namespace {

// The server and the database path, the two settings that say where to connect.
struct Destino
{
    std::string servidor;
    std::string caminho;
};

Destino LerDestino(const IniFile& ini, const std::string& pasta)
{
    // An empty or blank Servidor counts as missing: the program always talks to a server over TCP.
    std::string servidor = ini.readString(kSecao, "Servidor", "localhost");
    // The default given to readString covers a missing key; this test covers one that is present
    // with nothing after the equals sign.
    if (servidor.empty())
        servidor = "localhost";
    return {servidor, ini.readString(kSecao, "Caminho", pasta + "TARVISK.FDB")};
}

} // namespace

std::vector<std::string> ParametrosConexao(
    const std::string& pasta, const std::string& usuario, const std::string& senha)
{
    IniFile ini(pasta + kArquivo);
    auto [servidor, caminho] = LerDestino(ini, pasta);
    // The port is a line of its own and is always 3050, so the server line must hold a bare name
    // or address.
    return {
        "DriverID=FB",
        "Pooled=false",
        "Database=" + caminho,
        "User_Name=" + usuario,
        "Password=" + senha,
        "Protocol=TCPIP",
        "Server=" + servidor,
        "Port=3050",
        "SQLDialect=3",
        "CharacterSet=ISO8859_1",
        "ExtendedMetaData=False",
        "OpenMode=Open",
    };
}

void CarregarParametrosConexao(
    db::Connection& conexao, const std::string& pasta, const std::string& usuario, const std::string& senha)
{
    std::vector<std::string> linhas = ParametrosConexao(pasta, usuario, senha);
    conexao.setLoginPrompt(false);
    // Cleared first, so that a second call, with another user for instance, replaces the old lines
    // instead of adding to them.
    conexao.params().clear();
    for (auto& linha : linhas)
        conexao.params().push_back(std::move(linha));
}

namespace {

// "::1", "fe80::1", "[::1]": colons that belong to an IPv6 address, not to a port or a path.
bool EnderecoIPv6(std::string_view servidor)
{
    // Brackets come off as a pair. A lone one stays in the text and fails the character test
    // below.
    if (servidor.size() >= 2 && servidor.front() == '[' && servidor.back() == ']')
        servidor = servidor.substr(1, servidor.size() - 2);
    return std::count(servidor.begin(), servidor.end(), ':') >= 2
        && std::all_of(servidor.begin(), servidor.end(),
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
}

} // namespace

std::string ProblemaNoServidor(std::string_view servidor)
{
    // A slash or backslash is refused in any value; a colon is refused unless the value reads as
    // an IPv6 address. So "host/3051" and "host:3051" are reported, while "::1" and "[::1]" pass.
    const bool portaOuCaminho = servidor.find_first_of("/\\") != std::string_view::npos
        || (servidor.find(':') != std::string_view::npos && !EnderecoIPv6(servidor));
    if (!portaOuCaminho)
        return {};
    return "A chave Servidor tem \"" + std::string(servidor)
        + "\": ela leva só o nome ou o endereço do servidor, sem porta nem caminho. O Velmora usa sempre a porta "
          "3050, e o banco de dados vai na chave Caminho.";
}

namespace {

// The rest of "o arquivo … ", for a file in an encoding the reader does not take.
std::string NaCodificacao(IniFile::Encoding codificacao)
{
    using E = IniFile::Encoding;
    // Each case must set this name or return a whole phrase, because the last line appends it to a
    // string and a null pointer there is undefined behaviour. A new encoding therefore needs its
    // own case.
    const char* nome = nullptr;
    switch (codificacao) {
    case E::Utf32LittleEndian:
        nome = "UTF-32 (little-endian)";
        break;
    case E::Utf32BigEndian:
        nome = "UTF-32 (big-endian)";
        break;
    case E::Utf16WithoutMark:
        nome = "UTF-16 sem a marca de ordem de bytes (BOM)";
        break;
    // Damage is not an encoding name, so this phrase is returned whole and skips "está gravado
    // em".
    case E::Utf16Damaged:
        return "está em UTF-16 com o fim cortado ou um caractere pela metade, e não pôde ser lido";
    case E::Utf7:
        nome = "UTF-7";
        break;
    case E::Utf1:
        nome = "UTF-1";
        break;
    case E::UtfEbcdic:
        nome = "UTF-EBCDIC";
        break;
    case E::Scsu:
        nome = "SCSU";
        break;
    case E::Bocu1:
        nome = "BOCU-1";
        break;
    case E::Gb18030:
        nome = "GB 18030";
        break;
    // The phrase is written for NotText. The encodings listed with it are here to complete the
    // switch.
    case E::NotText:
    case E::Utf8:
    case E::Utf16LittleEndian:
    case E::Utf16BigEndian:
    case E::Latin1:
        return "não é um texto em UTF-8, UTF-16 nem ANSI (tem bytes zero fora de ordem) e não pôde ser lido";
    }
    return std::string("está gravado em ") + nome + ", que o Velmora não lê";
}

} // namespace

std::string DescreverConfiguracao(const std::string& pasta, const std::string& usuario)
{
    const std::string arquivo = pasta + kArquivo;
    IniFile ini(arquivo);
    const std::string entreAspas = "\"" + arquivo + "\"";
    std::string origem;
    // Picks the first half of the message. The values in parentheses are added after the switch,
    // whatever the outcome.
    switch (ini.status()) {
    case IniFile::Status::Missing:
        origem = "o arquivo de configuração " + entreAspas + " não existe; foram usados os valores padrão";
        break;
    case IniFile::Status::Unreadable:
        origem = "o arquivo de configuração " + entreAspas + " não pôde ser lido; foram usados os valores padrão";
        break;
    case IniFile::Status::OtherEncoding:
        origem = "o arquivo de configuração " + entreAspas + " " + NaCodificacao(ini.encoding())
            + ": grave-o de novo em UTF-8, UTF-16 ou ANSI (no Bloco de Notas: Salvar como, Codificação); foram usados "
              "os valores padrão";
        break;
    case IniFile::Status::Read:
        // The section is tested before its keys, so that a wrong section name is reported as such
        // and not as four missing keys.
        if (!ini.hasSection(kSecao)) {
            // One key of the four is enough to count as read; the defaults then fill in for the
            // others, and the message's ending shows the resulting server and path.
            origem = "o arquivo de configuração " + entreAspas + " não tem a seção [" + kSecao
                + "]; foram usados os valores padrão";
        } else if (!ini.hasKey(kSecao, "Servidor") && !ini.hasKey(kSecao, "Caminho") && !ini.hasKey(kSecao, "Usuario")
            && !ini.hasKey(kSecao, "Senha")) {
            origem = "a seção [" + std::string(kSecao) + "] do arquivo de configuração " + entreAspas
                + " não tem nenhuma das chaves Servidor, Caminho, Usuario e Senha; foram usados os valores padrão";
        } else {
            origem = "configuração lida de " + entreAspas;
        }
        break;
    }
    // The user shown is the one the caller tried, not the file's, since the two can differ.
    auto [servidor, caminho] = LerDestino(ini, pasta);
    return origem + " (Servidor " + servidor + ", Caminho " + caminho + ", Usuario " + usuario + ").";
}
