/*
 * Creates a throwaway Firebird database for a test, fills it by running SQL files through isql,
 * and drops it with its users at the end. The server description chosen at construction supplies
 * the address, password and folder that later calls use. Scripts go through the isql program,
 * while single statements and queries open a short-lived connection of their own from the
 * parameter lines. Program users are made on demand and recorded, so that the destructor can drop
 * them while the database still exists.
 */
#include "tests/support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/Fb.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

// Database files must sit where the firebird user can write.
constexpr const char* kDataDir = "/var/lib/firebird/3.0/data/";

// Single quotes keep the shell from expanding anything; a quote inside closes the string, adds an
// escaped quote and reopens it. For example, it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a script as SYSDBA and throws with isql's output if it fails. An empty target names no
// database on the command line, so the script must create or connect to one itself.
void runIsql(const std::string& target, const std::string& password, const std::string& script)
{
    char name[] = "/tmp/velmora-isql-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    // Only the unique name is needed from mkstemp; the stream below reopens the file, and its
    // block closes it so that the whole script is on disk before isql reads it.
    close(fd);
    {
        std::ofstream out(name);
        out << script;
    }
    // Credentials travel in the environment, not on a command line others can read.
    setenv("ISC_USER", "SYSDBA", 1);
    // Both variables stay set in this process after the call; each call overwrites them with the
    // password of its own server.
    setenv("ISC_PASSWORD", password.c_str(), 1);
    // With -b isql stops at the first error and exits with a failure code, which is what the check
    // of rc relies on. Error output is merged into the pipe so that it reaches the exception's
    // text.
    std::string command = "isql-fb -q -b -ch UTF8 " + (target.empty() ? std::string() : shellQuote(target) + " ")
        + "-i " + name + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    int rc = pipe ? pclose(pipe) : -1;
    std::remove(name);
    if (rc != 0)
        throw std::runtime_error("isql failed: " + output);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// The environment variable wins over the file, even when it is set to an empty string.
std::string sysdbaPassword()
{
    if (const char* env = std::getenv("VELMORA_SYSDBA_PASSWORD"))
        return env;
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "ISC_PASSWORD=";
        if (line.rfind(key, 0) == 0) {
            std::string v = line.substr(key.size());
            // A line ISC_PASSWORD="abc" gives abc. The length test keeps a lone quote from
            // counting as both the opening and the closing one.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    throw std::runtime_error("SYSDBA password not found (set VELMORA_SYSDBA_PASSWORD)");
}

// The environment variable replaces, at run time, the path fixed by the macro of the same name,
// which must be defined when compiling.
std::string sourceDir()
{
    if (const char* env = std::getenv("VELMORA_SOURCE_DIR"))
        return env;
    return VELMORA_SOURCE_DIR;
}

ServidorDeBanco servidorLocal()
{
    return {"127.0.0.1", sysdbaPassword(), kDataDir};
}

TestDatabase::TestDatabase(std::vector<std::string> extraScripts)
    : TestDatabase(servidorLocal(), std::move(extraScripts))
{
}

TestDatabase::TestDatabase(ServidorDeBanco servidor, std::vector<std::string> extraScripts)
    : m_servidor(std::move(servidor))
{
    // The counter separates databases within a process and the pid separates processes: the first
    // of process 4242 is velmora-test-4242-0.fdb.
    static std::atomic<int> counter {0};
    std::string pasta = m_servidor.pastaDeDados;
    // Folders come with or without a final slash: kDataDir has one, the data folder of
    // ServidorComRelogio has not.
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    m_path = pasta + "velmora-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".fdb";
    std::remove(m_path.c_str()); // a leftover of a crashed run
    const std::string& senha = m_servidor.senhaSysdba;
    // No target yet, as the database does not exist. The password sits unescaped between single
    // quotes here, so it must not contain one.
    runIsql("", senha, "CREATE DATABASE '" + alvo() + "' USER 'SYSDBA' PASSWORD '" + senha
            + "' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;\nCOMMIT;\n");
    // Each script runs in its own isql, in this order: the procedure and the extra scripts find
    // the schema already in place.
    runIsql(alvo(), senha, readFile(sourceDir() + "/db/schema.sql"));
    runIsql(alvo(), senha, readFile(sourceDir() + "/db/procedure.sql"));
    for (const auto& script : extraScripts)
        runIsql(alvo(), senha, readFile(sourceDir() + "/" + script));
}

std::string TestDatabase::alvo() const
{
    return m_servidor.endereco + "/3050:" + m_path;
}

// Firebird stores the forced-writes flag in the database itself, so attaching once with it set to
// 0 and detaching is enough for later connections.
void TestDatabase::desligarEscritaForcada() const
{
    db::Status status;
    auto* provider = db::master()->getDispatcher();
    db::FbRef<Firebird::IXpbBuilder> dpb(
        db::master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_password, m_servidor.senhaSysdba.c_str());
    dpb->insertInt(&status, isc_dpb_force_write, 0);
    std::string target = alvo();
    auto* att = provider->attachDatabase(&status, target.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    att->detach(&status);
    provider->release();
}

TestDatabase::~TestDatabase()
{
    // Users go first because runScript connects to this database, which is gone after the drop
    // below. Each has its own try, so one failure does not keep the others from being dropped.
    for (const std::string& nome : m_usuarios) {
        try {
            runScript("DROP USER " + nome + ";\nCOMMIT;\n");
        } catch (...) {
            // Users live in the server's security database: one left behind is harmless, and named after its run.
        }
    }
    try {
        db::Status status;
        auto* provider = db::master()->getDispatcher();
        db::FbRef<Firebird::IXpbBuilder> dpb(
            db::master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, m_servidor.senhaSysdba.c_str());
        std::string target = alvo();
        auto* att = provider->attachDatabase(&status, target.c_str(), dpb->getBufferLength(&status),
            dpb->getBuffer(&status));
        // A drop acts on an open attachment, which is why the database is attached first.
        att->dropDatabase(&status);
        provider->release();
    } catch (...) {
        // A database left behind is removed by the next run with the same name, or by hand.
    }
}

std::vector<std::string> TestDatabase::params() const
{
    return params(m_servidor.endereco);
}

std::vector<std::string> TestDatabase::params(const std::string& server) const
{
    // The order matters: paramsDe overwrites positions 3 and 4, the user and the password.
    // Database carries the bare path, as the server and port have lines of their own, unlike in
    // alvo().
    return {"DriverID=FB", "Pooled=false", "Database=" + m_path, "User_Name=SYSDBA",
        "Password=" + m_servidor.senhaSysdba, "Protocol=TCPIP", "Server=" + server, "Port=3050", "SQLDialect=3",
        "CharacterSet=ISO8859_1", "ExtendedMetaData=False", "OpenMode=Open"};
}

// An empty name means no user was made yet. Later calls return the same one, by a reference that
// lasts as long as this object.
const TestDatabase::Usuario& TestDatabase::usuarioDoPrograma() const
{
    if (m_usuario.nome.empty())
        m_usuario = novoUsuarioDoPrograma();
    return m_usuario;
}

TestDatabase::Usuario TestDatabase::novoUsuarioDoPrograma() const
{
    // Separate from the counter that numbers the databases, so the two numbers need not match.
    static std::atomic<int> counter {0};
    Usuario u;
    // Users are the server's, not the database's: the name is unique to this process and database.
    u.nome = "VELMORA_T" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    std::random_device random;
    // No quote or separator among these characters, so the password fits unescaped in the SQL
    // below and in a parameter line.
    const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    for (int i = 0; i < 20; ++i)
        u.senha += kLetras[random() % (sizeof kLetras - 1)];
    std::string grants = readFile(sourceDir() + "/db/grants.sql");
    const std::string kDemo = " TO USER VELMORA;";
    // The grants file names the user VELMORA, and each such ending is redirected to the new user.
    // The search resumes at the replacement itself, yet moves on: " TO USER VELMORA_T4242_0;" does
    // not match, because the pattern needs the semicolon right after VELMORA.
    for (std::size_t at = grants.find(kDemo); at != std::string::npos; at = grants.find(kDemo, at))
        grants.replace(at, kDemo.size(), " TO USER " + u.nome + ";");
    // The user is committed before the grants that name it run.
    runScript("CREATE USER " + u.nome + " PASSWORD '" + u.senha + "';\nCOMMIT;\n" + grants);
    // The destructor drops the users listed here.
    m_usuarios.push_back(u.nome);
    return u;
}

std::vector<std::string> TestDatabase::paramsDoPrograma() const
{
    return paramsDoPrograma(m_servidor.endereco);
}

std::vector<std::string> TestDatabase::paramsDoPrograma(const std::string& server) const
{
    return paramsDe(usuarioDoPrograma(), server);
}

// Starts from SYSDBA's lines and swaps only the login, so the database and the other settings stay
// equal for every user.
std::vector<std::string> TestDatabase::paramsDe(const Usuario& u, const std::string& server) const
{
    std::vector<std::string> p = params(server);
    p[3] = "User_Name=" + u.nome;
    p[4] = "Password=" + u.senha;
    return p;
}

void TestDatabase::execute(const std::string& sql) const
{
    // Locals are destroyed in reverse order: the query, then the transaction, then the connection
    // that both were given. Keep the declarations in this order.
    db::Connection connection;
    connection.params() = params();
    db::Transaction transaction(connection);
    connection.setDefaultReadTransaction(&transaction);
    connection.open();
    db::Query query(connection);
    query.setSql(sql);
    query.execSql();
    connection.close();
}

void TestDatabase::runScript(const std::string& text) const
{
    runIsql(alvo(), m_servidor.senhaSysdba, text);
}

void TestDatabase::loadMunicipios() const
{
    std::string dir = sourceDir() + "/db/";
    std::string command = "awk -f " + shellQuote(dir + "municipios.awk") + " " + shellQuote(dir + "municipios.csv");
    FILE* pipe = popen(command.c_str(), "r");
    std::string script;
    char buffer[4096];
    std::size_t n;
    // Reads raw blocks, so the length of awk's output lines does not matter.
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        script.append(buffer, n);
    // The exit status is checked before the script runs, so output from an awk that failed midway
    // never reaches the database.
    if (!pipe || pclose(pipe) != 0)
        throw std::runtime_error("municipios.awk failed");
    runScript(script);
}

std::vector<std::vector<db::Value>> TestDatabase::rows(const std::string& sql) const
{
    db::Connection connection;
    connection.params() = params();
    db::Transaction transaction(connection);
    // SQL passed here runs in a read-only transaction; changes belong in execute or runScript.
    transaction.setReadOnly(true);
    connection.setDefaultReadTransaction(&transaction);
    connection.open();
    db::Query query(connection);
    query.setSql(sql);
    query.open();
    std::vector<std::vector<db::Value>> out;
    // The values are gathered into out before the query and the connection close.
    for (std::size_t r = 0; r < query.recordCount(); ++r) {
        std::vector<db::Value> row;
        for (std::size_t c = 0; c < query.fieldCount(); ++c)
            row.push_back(query.valueAt(r, c));
        out.push_back(std::move(row));
    }
    query.close();
    connection.close();
    return out;
}

// Fetches the full result through rows and keeps one value, so a query with many rows costs as
// much as reading them all. No rows gives a default db::Value.
db::Value TestDatabase::scalar(const std::string& sql) const
{
    auto r = rows(sql);
    return r.empty() || r[0].empty() ? db::Value() : r[0][0];
}

} // namespace testsupport
