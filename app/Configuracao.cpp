#include "app/Configuracao.h"

#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"

#include <filesystem>

namespace {

constexpr const char* kArquivo = "Tarvisk.ini";
constexpr const char* kSecao = "Tarvisk";

} // namespace

std::string PastaDoExecutavel()
{
    std::error_code erro;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    std::string pasta = erro ? std::filesystem::current_path().string() : exe.parent_path().string();
    if (pasta.empty() || pasta.back() != '/')
        pasta += '/';
    return pasta;
}

Credenciais LerCredenciais(const std::string& pasta)
{
    IniFile ini(pasta + kArquivo);
    return {ini.readString(kSecao, "Usuario", "USUARIO"), ini.readString(kSecao, "Senha", "")};
}

std::vector<std::string> ParametrosConexao(const std::string& pasta, const std::string& usuario,
    const std::string& senha)
{
    IniFile ini(pasta + kArquivo);
    // An empty or blank Servidor counts as missing: the program always talks to a server over TCP.
    std::string servidor = ini.readString(kSecao, "Servidor", "localhost");
    if (servidor.empty())
        servidor = "localhost";
    std::string caminho = ini.readString(kSecao, "Caminho", pasta + "TARVISK.FDB");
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

void CarregarParametrosConexao(db::Connection& conexao, const std::string& pasta, const std::string& usuario,
    const std::string& senha)
{
    std::vector<std::string> linhas = ParametrosConexao(pasta, usuario, senha);
    conexao.setLoginPrompt(false);
    conexao.params().clear();
    for (auto& linha : linhas)
        conexao.params().push_back(std::move(linha));
}
