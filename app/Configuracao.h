#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
}

// The folder of the running executable, in UTF-8, ending with the system's separator.
std::string PastaDoExecutavel();

// Usuario (default "USUARIO") and Senha (no default: empty) of section "Tarvisk" of Tarvisk.ini in `pasta`.
struct Credenciais
{
    std::string usuario;
    std::string senha;
};
Credenciais LerCredenciais(const std::string& pasta);

// The twelve parameter lines of the connection, from Tarvisk.ini in `pasta` (which ends with the separator):
// Servidor (default "localhost", also when the key is empty or blank) and Caminho (default the folder followed by
// "TARVISK.FDB").
std::vector<std::string> ParametrosConexao(
    const std::string& pasta, const std::string& usuario, const std::string& senha);

// Switches the login prompt off and replaces the connection's parameter lines. Neither opens nor closes it.
void CarregarParametrosConexao(
    db::Connection& conexao, const std::string& pasta, const std::string& usuario, const std::string& senha);

// Empty, or why the connection cannot work with this value of Servidor: it holds a port ("host/3051",
// "host:3051") or a path, which the program's own port 3050 and Caminho would be appended to.
std::string ProblemaNoServidor(std::string_view servidor);

// For the connection failure message, before the server's text: the full path of Tarvisk.ini in `pasta`, whether
// it was read, missing or unreadable, in an encoding the program does not read (named), or lacked the section
// [Tarvisk] or all of its keys, and the server, database and user that came of it. The password never appears.
std::string DescreverConfiguracao(const std::string& pasta, const std::string& usuario);
