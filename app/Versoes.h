#pragma once

#include <string>

namespace db {
class Connection;
}

// The program's version and the commit it was built from: "1.0.0 (commit 5b362fe8c2e8)".
std::string VersaoDoPrograma();
// The server's own version ("3.0.11"), one round trip; a DbError when it cannot be asked. Firebird 2.1 and later
// all answer it.
std::string VersaoDoServidor(db::Connection& conexao);
