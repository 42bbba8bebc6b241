#pragma once

#include "platform/db/Value.h"

#include <string>
#include <vector>

namespace testsupport {

// The local server the tests run against, and SYSDBA's password there (from the Firebird 3 package's file, or the
// environment variable VELMORA_SYSDBA_PASSWORD).
std::string sysdbaPassword();
std::string sourceDir();

// A server test databases are made on: its address (port 3050), SYSDBA's password there, and the folder, as the
// server sees it, where their files go.
struct ServidorDeBanco
{
    std::string endereco;
    std::string senhaSysdba;
    std::string pastaDeDados;
};
// The local server on 127.0.0.1; its folder is Debian's Firebird 3 data folder, or VELMORA_DATA_DIR.
ServidorDeBanco servidorLocal();

// A fresh throwaway database with the store schema loaded, dropped again on destruction.
class TestDatabase
{
public:
    // extraScripts are run after the schema and the procedure, by path relative to the source tree
    // (db/demo-data.sql, say).
    explicit TestDatabase(std::vector<std::string> extraScripts = {});
    // The same on another server; its file named `nome` followed by this process's number and a counter.
    TestDatabase(
        ServidorDeBanco servidor, std::vector<std::string> extraScripts, const std::string& nome = "velmora-test");
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& path() const { return m_path; }
    // The connection's twelve parameter lines for this database, as SYSDBA, through its server's address or the
    // given one.
    std::vector<std::string> params() const;
    std::vector<std::string> params(const std::string& server) const;

    // The program's own database user for this database: exactly the rights the README lists (db/grants.sql),
    // nothing of SYSDBA's. Created on first use, with a generated password, and dropped with the database.
    struct Usuario
    {
        std::string nome;
        std::string senha;
    };
    const Usuario& usuarioDoPrograma() const;
    // Another user with the same rights, new at each call (a workstation logging in as a user of its own).
    Usuario novoUsuarioDoPrograma() const;
    std::vector<std::string> paramsDe(const Usuario& usuario, const std::string& server = "127.0.0.1") const;
    // The same twelve lines, as that user.
    std::vector<std::string> paramsDoPrograma() const;
    std::vector<std::string> paramsDoPrograma(const std::string& server) const;

    // Runs statements as SYSDBA in their own connection and transaction (committed).
    void execute(const std::string& sql) const;
    // Runs a script as isql -b would, through the client library (SET TERM and the like allowed), as SYSDBA with
    // the connection's character set UTF8.
    void runScript(const std::string& text) const;
    // Commits stop waiting for the disk (forced writes off): for benchmarks that measure the client.
    void desligarEscritaForcada() const;
    // Every municipality of db/municipios.csv into MUNICIPIOS.
    void loadMunicipios() const;
    // First column of the first row, or NULL.
    db::Value scalar(const std::string& sql) const;
    std::vector<std::vector<db::Value>> rows(const std::string& sql) const;

private:
    std::string alvo() const; // "address/3050:path", as the client library takes it

    ServidorDeBanco m_servidor;
    std::string m_path;
    mutable Usuario m_usuario; // empty until usuarioDoPrograma() creates it
    mutable std::vector<std::string> m_usuarios; // every user created, dropped with the database
};

} // namespace testsupport
