#pragma once
// What the operator is told when the connection cannot be opened.

#include <string>
#include <vector>

// What the operator should check when the server refuses the connection, as one Portuguese sentence chosen by the
// server's error codes (those of db::DbError): the user and password, the server's name, the database path, the
// network. The server's own text is not part of it: it follows it in the message, for support.
std::string OQueConferirNaConexao(const std::vector<long>& codigos);

// The whole message of a connection that failed: "Falha na conexão: " and what the configuration file gave
// (`configuracao`, as DescreverConfiguracao words it); then what to check, chosen by the server's error codes, and
// the server's own text beneath it, for support.
std::string MensagemFalhaDeConexao(
    const std::string& configuracao, const std::vector<long>& codigos, const std::string& textoDoServidor);
// The same for a setting that cannot work, found before trying (`problema`, as ProblemaNoServidor words it): the
// file, then the problem alone.
std::string MensagemFalhaDeConexao(const std::string& configuracao, const std::string& problema);
