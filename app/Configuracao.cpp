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

namespace {

struct Destino {
    std::string servidor;
    std::string caminho;
};

Destino LerDestino(const IniFile& ini, const std::string& pasta)
{
    // An empty or blank Servidor counts as missing: the program always talks to a server over TCP.
    std::string servidor = ini.readString(kSecao, "Servidor", "localhost");
    if (servidor.empty())
        servidor = "localhost";
    return {servidor, ini.readString(kSecao, "Caminho", pasta + "TARVISK.FDB")};
}

} // namespace

std::vector<std::string> ParametrosConexao(const std::string& pasta, const std::string& usuario,
    const std::string& senha)
{
    IniFile ini(pasta + kArquivo);
    auto [servidor, caminho] = LerDestino(ini, pasta);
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

std::string DescreverConfiguracao(const std::string& pasta, const std::string& usuario)
{
    const std::string arquivo = pasta + kArquivo;
    IniFile ini(arquivo);
    const std::string entreAspas = "\"" + arquivo + "\"";
    std::string origem;
    switch (ini.status()) {
    case IniFile::Status::Missing:
        origem = "o arquivo de configuração " + entreAspas + " não existe; foram usados os valores padrão";
        break;
    case IniFile::Status::Unreadable:
        origem = "o arquivo de configuração " + entreAspas + " não pôde ser lido; foram usados os valores padrão";
        break;
    case IniFile::Status::Read:
        if (!ini.hasSection(kSecao)) {
            origem = "o arquivo de configuração " + entreAspas + " não tem a seção [" + kSecao
                + "]; foram usados os valores padrão";
        } else if (!ini.hasKey(kSecao, "Servidor") && !ini.hasKey(kSecao, "Caminho")
            && !ini.hasKey(kSecao, "Usuario") && !ini.hasKey(kSecao, "Senha")) {
            origem = "a seção [" + std::string(kSecao) + "] do arquivo de configuração " + entreAspas
                + " não tem nenhuma das chaves Servidor, Caminho, Usuario e Senha; foram usados os valores padrão";
        } else {
            origem = "configuração lida de " + entreAspas;
        }
        break;
    }
    auto [servidor, caminho] = LerDestino(ini, pasta);
    return origem + " (Servidor " + servidor + ", Caminho " + caminho + ", Usuario " + usuario + ").";
}
