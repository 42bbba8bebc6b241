#include "tests/support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Fb.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/Path.h"
#include "platform/sql/SqlScript.h"

#include <ibase.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

    // Database files must sit where the firebird user can write.
    constexpr const char* kDataDir = "/var/lib/firebird/3.0/data/";
    constexpr unsigned kDialect = 3;

    std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // SYSDBA's attachment. Scripts are read as UTF-8, the encoding the project's files are written in: accents reach
    // the database's ISO8859_1 columns as the characters they are.
    db::FbRef<Firebird::IXpbBuilder> dpbDoSysdba(db::Status& status, const std::string& senha)
    {
        db::FbRef<Firebird::IXpbBuilder> dpb(
            db::master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, senha.c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertTag(&status, isc_dpb_utf8_filename); // the path as it is, also from Windows
        return dpb;
    }

    // Attaches (or creates the database) with that DPB; the attachment is the caller's to detach or drop.
    Firebird::IAttachment* anexar(const std::string& alvo, Firebird::IXpbBuilder* dpb, bool criar)
    {
        db::Status status;
        db::FbRef<Firebird::IProvider> provider(db::master()->getDispatcher());
        const unsigned tamanho = dpb->getBufferLength(&status);
        const unsigned char* dados = dpb->getBuffer(&status);
        return criar ? provider->createDatabase(&status, alvo.c_str(), tamanho, dados)
                     : provider->attachDatabase(&status, alvo.c_str(), tamanho, dados);
    }

    // isql's settings that say what the runner below does anyway; any other is refused rather than ignored.
    bool ajusteDoRunner(const std::string& texto)
    {
        std::string normal;
        std::istringstream palavras(texto);
        for (std::string palavra; palavras >> palavra;) {
            for (char& c : palavra)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            normal += (normal.empty() ? "" : " ") + palavra;
        }
        return normal == "SET SQL DIALECT 3" || normal == "SET BAIL ON" || normal == "SET AUTODDL ON"
            || normal == "SET AUTO ON";
    }

    void executarInstrucao(Firebird::IAttachment* att, db::FbRef<Firebird::ITransaction>& tra, const std::string& sql)
    {
        db::Status status;
        if (!tra)
            tra.reset(att->startTransaction(&status, 0, nullptr));
        db::FbRef<Firebird::IStatement> instrucao(att->prepare(
            &status, tra.get(), 0, sql.c_str(), kDialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        db::FbRef<Firebird::IMessageMetadata> saida(instrucao->getOutputMetadata(&status));
        std::vector<unsigned char> mensagem(saida->getMessageLength(&status) + 1);
        const unsigned tipo = instrucao->getType(&status);
        if (tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd) {
            // Every row is fetched: a SELECT may be there to fail on its rows (the demo data's check of the
            // connection's character set).
            db::FbRef<Firebird::IResultSet> linhas(
                instrucao->openCursor(&status, tra.get(), nullptr, nullptr, saida.get(), 0));
            while (linhas->fetchNext(&status, mensagem.data()) == Firebird::IStatus::RESULT_OK) { }
            linhas->close(&status);
            linhas.forget();
        } else {
            instrucao->execute(&status, tra.get(), nullptr, nullptr, saida.get(), mensagem.data());
        }
        instrucao->free(&status);
        instrucao.forget();
        // As isql's AUTODDL: a definition is committed at once, so the statements after it can use it.
        if (tipo == isc_info_sql_stmt_ddl || tipo == isc_info_sql_stmt_set_generator) {
            tra->commit(&status);
            tra.forget();
        }
    }

    // A script as isql -b runs it: the first failure stops it, and what was not committed is rolled back.
    void executarScript(Firebird::IAttachment* att, const std::string& script, const std::string& origem)
    {
        db::Status status;
        db::FbRef<Firebird::ITransaction> tra;
        const auto terminar = [&](bool confirmar) {
            if (!tra)
                return;
            if (confirmar)
                tra->commit(&status);
            else
                tra->rollback(&status);
            tra.forget();
        };
        const auto desfazer = [&] {
            try {
                terminar(false);
            } catch (const Firebird::FbException&) {
                tra.reset(); // the detach that follows rolls it back
            }
        };
        std::string onde = origem;
        std::string sql;
        try {
            for (const ScriptStep& passo : splitSqlScript(script)) {
                onde = origem + ", line " + std::to_string(passo.line) + ": ";
                sql = passo.text;
                if (!passo.complete)
                    throw std::runtime_error(onde + "the script ends inside this statement: " + passo.text);
                switch (passo.kind) {
                case ScriptStepKind::Commit:
                    terminar(true);
                    break;
                case ScriptStepKind::Rollback:
                    terminar(false);
                    break;
                case ScriptStepKind::ClientSetting:
                    if (!ajusteDoRunner(passo.text))
                        throw std::runtime_error(onde + "isql setting not supported here: " + passo.text);
                    break;
                case ScriptStepKind::Statement:
                    executarInstrucao(att, tra, passo.text);
                    break;
                }
            }
            onde = origem + ", at its end: ";
            sql.clear();
            terminar(true);
        } catch (const Firebird::FbException& e) {
            desfazer();
            const db::DbError erro = db::DbError::from(e, sql);
            throw db::DbError(onde + erro.what(), erro.codes(), sql);
        } catch (const std::exception&) {
            desfazer();
            throw;
        }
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

std::string pastaDeDadosLocal()
{
#ifdef _WIN32
    // The narrow environment of Windows is in its ANSI code page: a folder with accents comes through the wide one.
    if (const wchar_t* env = _wgetenv(L"VELMORA_DATA_DIR"))
        return os::utf8FromPath(std::filesystem::path(env));
#else
    if (const char* env = std::getenv("VELMORA_DATA_DIR"))
        return env;
#endif
    return kDataDir;
}

ServidorDeBanco servidorLocal()
{
    return {"127.0.0.1", sysdbaPassword(), pastaDeDadosLocal()};
}

TestDatabase::TestDatabase(std::vector<std::string> extraScripts)
    : TestDatabase(servidorLocal(), std::move(extraScripts))
{
}

TestDatabase::TestDatabase(ServidorDeBanco servidor, std::vector<std::string> extraScripts, const std::string& nome)
    : m_servidor(std::move(servidor))
{
    static std::atomic<int> counter {0};
    // The process number alone is not unique on a shared server: Wine numbers its processes from a small value in
    // every prefix, so two test runs at once (two clones, or Linux and Windows) would take the same name and
    // drop each other's database.
    static const std::string sessao = [] {
        std::random_device aleatorio;
        char texto[17];
        std::snprintf(texto, sizeof texto, "%08x%08x", aleatorio(), aleatorio());
        return std::string(texto);
    }();
    std::string pasta = m_servidor.pastaDeDados;
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    m_path = pasta + nome + "-" + std::to_string(getpid()) + "-" + sessao + "-" + std::to_string(counter++) + ".fdb";
    db::Status status;
    auto dpb = dpbDoSysdba(status, m_servidor.senhaSysdba);
    dpb->insertInt(&status, isc_dpb_page_size, 8192);
    dpb->insertString(&status, isc_dpb_set_db_charset, "ISO8859_1");
    dpb->insertInt(&status, isc_dpb_sql_dialect, kDialect);
    // The scripts' many commits would each wait for the disk.
    dpb->insertInt(&status, isc_dpb_force_write, 0);
    std::vector<std::string> scripts {"db/schema.sql", "db/procedure.sql"};
    scripts.insert(scripts.end(), extraScripts.begin(), extraScripts.end());
    db::FbRef<Firebird::IAttachment> att;
    try {
        att.reset(anexar(alvo(), dpb.get(), true));
    } catch (const Firebird::FbException& e) {
        throw db::DbError("creating " + m_path + ": " + db::DbError::from(e).what());
    }
    // No destructor runs for a database that failed to load: it goes here.
    const auto apagar = [&] {
        try {
            if (!att)
                att.reset(anexar(alvo(), dpbDoSysdba(status, m_servidor.senhaSysdba).get(), false));
            att->dropDatabase(&status);
            att.forget();
        } catch (const Firebird::FbException&) {
        }
    };
    try {
        for (const auto& script : scripts)
            executarScript(att.get(), readFile(sourceDir() + "/" + script), script);
        att->detach(&status);
        att.forget();
        // Forced writes back on, as the server makes a database: the tests' commits wait for the disk as a store's.
        auto escrita = dpbDoSysdba(status, m_servidor.senhaSysdba);
        escrita->insertInt(&status, isc_dpb_force_write, 1);
        anexar(alvo(), escrita.get(), false)->detach(&status);
    } catch (const Firebird::FbException& e) {
        const db::DbError erro = db::DbError::from(e);
        apagar();
        throw erro;
    } catch (...) {
        apagar();
        throw;
    }
}

std::string TestDatabase::alvo() const
{
    return m_servidor.endereco + "/3050:" + m_path;
}

void TestDatabase::desligarEscritaForcada() const
{
    db::Status status;
    auto dpb = dpbDoSysdba(status, m_servidor.senhaSysdba);
    dpb->insertInt(&status, isc_dpb_force_write, 0);
    anexar(alvo(), dpb.get(), false)->detach(&status);
}

TestDatabase::~TestDatabase()
{
    for (const std::string& nome : m_usuarios) {
        try {
            runScript("DROP USER " + nome + ";\nCOMMIT;\n");
        } catch (...) {
            // Users live in the server's security database: one left behind is harmless, and named after its run.
        }
    }
    try {
        db::Status status;
        auto dpb = dpbDoSysdba(status, m_servidor.senhaSysdba);
        db::FbRef<Firebird::IAttachment> att(anexar(alvo(), dpb.get(), false));
        att->dropDatabase(&status);
        att.forget();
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
    db::Status status;
    auto dpb = dpbDoSysdba(status, m_servidor.senhaSysdba);
    db::FbRef<Firebird::IAttachment> att;
    try {
        att.reset(anexar(alvo(), dpb.get(), false));
        executarScript(att.get(), text, "script");
        att->detach(&status);
        att.forget();
    } catch (const Firebird::FbException& e) {
        throw db::DbError::from(e);
    }
}

// db/municipios.csv ("ID;NOME;IDUF", UTF-8) as db/municipios.awk turns it into inserts: blocks of 200, one
// statement per row taking several times longer.
void TestDatabase::loadMunicipios() const
{
    std::istringstream csv(readFile(sourceDir() + "/db/municipios.csv"));
    std::string linha;
    const auto lerLinha = [&] {
        if (!std::getline(csv, linha))
            return false;
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        return true;
    };
    if (!lerLinha() || linha != "ID;NOME;IDUF")
        throw std::runtime_error("municipios.csv: unexpected header: " + linha);
    std::string script = "SET TERM ^ ;\n";
    int n = 0;
    while (lerLinha()) {
        std::vector<std::string> campos;
        std::istringstream partes(linha);
        for (std::string campo; std::getline(partes, campo, ';');)
            campos.push_back(campo);
        const auto soDigitos
            = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
        if (campos.size() != 3 || linha.back() == ';' || !soDigitos(campos[0]) || campos[2].size() != 2
            || !std::isupper(static_cast<unsigned char>(campos[2][0]))
            || !std::isupper(static_cast<unsigned char>(campos[2][1])))
            throw std::runtime_error("municipios.csv: bad line " + std::to_string(n + 2) + ": " + linha);
        std::string nome;
        for (char c : campos[1])
            nome += c == '\'' ? std::string("''") : std::string(1, c);
        if (n % 200 == 0)
            script += "EXECUTE BLOCK AS BEGIN\n";
        script += "INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (" + campos[0] + ", '" + nome + "', '" + campos[2]
            + "');\n";
        if (++n % 200 == 0)
            script += "END^\n";
    }
    if (n % 200 != 0)
        script += "END^\n";
    runScript(script + "SET TERM ; ^\nCOMMIT;\n");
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
