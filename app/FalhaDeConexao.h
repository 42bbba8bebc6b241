#pragma once

#include <string>
#include <vector>

// What the operator should check when the server refuses the connection, as one Portuguese sentence chosen by the
// server's error codes (those of db::DbError): the user and password, the server's name, the database path, the
// network. The server's own text is not part of it: it follows it in the message, for support.
std::string OQueConferirNaConexao(const std::vector<long>& codigos);
