// db/trava.sql as the store's administrator runs it: on a database without its tables, on one with the tables of
// its earlier version and their rows, twice, through isql and through the client library, and while a run holds
// the lock and has a note on its way; what the program's user may do afterwards with exactly the rights it gives;
// the cleaning its comment prescribes; and the server refusing a statement that lacks one of those rights when it
// is prepared, naming the right and the table.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <ibase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using testsupport::TestDatabase;

namespace {

// The tables of the script's earlier version, as stores have them today, with a proof row of a run of then.
constexpr const char* kTabelasDeAntes = R"(
CREATE TABLE VELMORA_TRAVA (ID INTEGER NOT NULL, CONSTRAINT PK_VELMORA_TRAVA PRIMARY KEY (ID));
CREATE TABLE VELMORA_NOTAS (
    GERACAO VARCHAR(19) NOT NULL, NOTA INTEGER NOT NULL, PRIMEIRO_ITEM INTEGER NOT NULL,
    ULTIMO_ITEM INTEGER NOT NULL, ITENS INTEGER NOT NULL, TOTAL NUMERIC(18,4) NOT NULL,
    ESTACAO VARCHAR(63), CADASTRADA_EM TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    CONSTRAINT PK_VELMORA_NOTAS PRIMARY KEY (GERACAO, NOTA));
COMMIT;
INSERT INTO VELMORA_TRAVA (ID) VALUES (1);
INSERT INTO VELMORA_NOTAS (GERACAO, NOTA, PRIMEIRO_ITEM, ULTIMO_ITEM, ITENS, TOTAL, ESTACAO)
VALUES ('0000000000000004711', 1, 101, 300, 200, 1234.5678, 'CAIXA-1');
COMMIT;
)";

std::string LerArquivo(const std::string& caminho)
{
    std::ifstream in(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The script with its grants for `usuario` instead of VELMORA, as the administrator repeats them.
std::string ScriptPara(const std::string& usuario)
{
    std::string script = LerArquivo(testsupport::sourceDir() + "/db/trava.sql");
    const std::string kVelmora = " TO USER VELMORA;";
    std::size_t trocas = 0;
    for (std::size_t at = script.find(kVelmora); at != std::string::npos; at = script.find(kVelmora, at), ++trocas)
        script.replace(at, kVelmora.size(), " TO USER " + usuario + ";");
    EXPECT_GT(trocas, 0u);
    return script;
}

enum class Como { Isql, Cliente };

#ifndef _WIN32
// Where the client library and isql reach the database: "host/3050:path".
std::string Alvo(const TestDatabase& db)
{
    std::string servidor;
    for (const std::string& linha : db.params())
        if (linha.rfind("Server=", 0) == 0)
            servidor = linha.substr(7);
    return servidor + "/3050:" + db.path();
}

// Through isql, as the administrator runs it (-b: the first failure stops it with an exit status).
void PorIsql(const TestDatabase& db, const std::string& script)
{
    const auto arquivo = std::filesystem::temp_directory_path() / ("velmora-trava-" + std::to_string(::getpid()));
    {
        std::ofstream out(arquivo, std::ios::binary);
        out << script;
    }
    const std::string saida = arquivo.string() + ".saida";
    const std::string senha = testsupport::sysdbaPassword();
    const std::string alvo = Alvo(db);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("ISC_USER", "SYSDBA", 1);
        ::setenv("ISC_PASSWORD", senha.c_str(), 1);
        std::FILE* f = std::freopen(saida.c_str(), "w", stdout);
        if (!f || ::dup2(::fileno(stdout), 2) < 0)
            ::_exit(126);
        ::execlp("isql-fb", "isql-fb", "-q", "-b", "-i", arquivo.c_str(), alvo.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string texto = LerArquivo(saida);
    std::filesystem::remove(arquivo);
    std::filesystem::remove(saida);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 127) << "isql-fb não encontrado (pacote firebird3.0-utils)";
    ASSERT_EQ(WEXITSTATUS(status), 0) << texto;
}
#endif

void Rodar(const TestDatabase& db, const std::string& script, Como como)
{
    if (como == Como::Cliente) {
        db.runScript(script);
        return;
    }
#ifndef _WIN32
    PorIsql(db, script);
#else
    FAIL() << "isql-fb só no Linux";
#endif
}

std::int64_t Contar(const TestDatabase& db, const std::string& sql)
{
    return db.scalar(sql).asInteger();
}

bool ExisteTabela(const TestDatabase& db, const std::string& tabela)
{
    return Contar(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tabela + "'") == 1;
}

constexpr const char* kTravar = "SELECT ID FROM VELMORA_TRAVA WITH LOCK";

// An attachment as a run has it: a transaction for its work and one that holds the lock to the end, both waiting
// for nothing.
struct Sessao
{
    db::Connection conexao;
    db::Transaction transacao {conexao};
    db::Transaction daTrava {conexao};
    db::Transaction leitura {conexao};

    explicit Sessao(const std::vector<std::string>& params)
    {
        conexao.params() = params;
        conexao.setLoginPrompt(false);
        leitura.setReadOnly(true);
        conexao.setDefaultReadTransaction(&leitura);
        conexao.setDefaultUpdateTransaction(&transacao);
        for (db::Transaction* t : {&transacao, &daTrava}) {
            t->setAutoCommit(false);
            t->setNoWait(true);
        }
        conexao.open();
        transacao.start();
    }

    // The lock's row, held until daTrava ends; DbError when another holds it.
    void travar()
    {
        daTrava.start();
        db::Query q(conexao);
        q.setTransaction(&daTrava);
        q.setSql(kTravar);
        q.open();
        q.close();
    }

    // A statement in the session's transaction, with named parameters; its one row, if it yields rows.
    std::vector<db::Value> executar(const std::string& sql, const std::vector<db::Value>& valores = {})
    {
        db::Query q(conexao);
        q.setTransaction(&transacao);
        q.setSql(sql);
        q.prepare();
        for (std::size_t i = 0; i < valores.size(); ++i)
            q.params().at(i).setValue(valores[i]);
        std::vector<db::Value> linha;
        if (sql.rfind("SELECT", 0) == 0) {
            q.open();
            for (std::size_t i = 0; i < q.fieldCount(); ++i)
                linha.push_back(q.field(i).value());
            q.close();
        } else {
            q.execSql();
        }
        return linha;
    }
    // A block whose parameters are "?" markers, one value each in order.
    void executarBloco(const std::string& sql, const std::vector<db::Value>& valores)
    {
        db::Statement bloco(conexao);
        bloco.setPositionalSql(sql);
        std::vector<const db::Value*> ponteiros;
        for (const auto& v : valores)
            ponteiros.push_back(&v);
        bloco.execute(transacao, ponteiros);
    }
};

// What a run does with the tables: the lock, its row, a note's proof in the same statement that advances the
// count (guarded by the count it expects), with the key the server draws.
constexpr const char* kNovaGeracao
    = "INSERT INTO VELMORA_GERACOES (GERACAO, ESTACAO, DESTINATARIO, CPFCNPJ, PERFIL, TIPO_NOTA, DESCRICAO_TIPO)\n"
      "VALUES (:GERACAO, 'CAIXA-2', 'Farmácia Destino Ltda', '11.222.333/0001-81', 'V', 1, 'VENDA')";
constexpr const char* kChave = "SELECT UUID_TO_CHAR(GEN_UUID()) AS CHAVE FROM RDB$DATABASE";
constexpr const char* kNotaCadastrada
    = "EXECUTE BLOCK (GERACAO VARCHAR(36) = ?, NOTA INTEGER = ?, ITENS INTEGER = ?, TOTAL NUMERIC(18,4) = ?) AS\n"
      "BEGIN\n"
      "  UPDATE VELMORA_GERACOES SET NOTAS = :NOTA, PRODUTOS_EM_NOTAS = PRODUTOS_EM_NOTAS + :ITENS,\n"
      "    TOTAL = TOTAL + :TOTAL WHERE GERACAO = :GERACAO AND NOTAS = :NOTA - 1;\n"
      "  INSERT INTO VELMORA_PROVAS (GERACAO, NOTA, PRIMEIRO_ITEM, ULTIMO_ITEM, ITENS, TOTAL, ESTACAO, POSICOES)\n"
      "  VALUES (:GERACAO, :NOTA, 1, :ITENS, :ITENS, :TOTAL, 'CAIXA-2',\n"
      "    ((:NOTA - 1) * 200) || '-' || (:NOTA * 200 - 1));\n"
      "END";

void CadastrarNota(Sessao& s, const std::string& chave, int nota)
{
    s.executarBloco(kNotaCadastrada,
        {db::Value::text(chave), db::Value::integer(nota), db::Value::integer(200),
            db::Value::amount(Currency::parse("300"))});
}

std::string NovaGeracao(Sessao& s)
{
    const std::string chave = s.executar(kChave).at(0).asString();
    s.executar(kNovaGeracao, {db::Value::text(chave)});
    return chave;
}

// Whether another attachment could take the lock now, without waiting.
bool TravaLivre(const TestDatabase& db)
{
    Sessao outra(db.params());
    try {
        outra.travar();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.hasCode(isc_lock_conflict) || e.hasCode(isc_update_conflict)) << e.what();
        return false;
    }
    return true;
}

class TabelasDaTrava : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<TestDatabase>(); }

    std::unique_ptr<TestDatabase> db;
};

// Whatever the database had, the script leaves the four tables, the lock's one row, every row that was there, and
// a program's user that can run through them with the rights it was given; a second time changes nothing.
TEST_F(TabelasDaTrava, OScriptDeixaAsTabelasGuardaAsLinhasEPodeRodarDeNovo)
{
    enum class Antes { Nada, TabelasDeAntes };
    struct Caso
    {
        const char* nome;
        Antes antes;
        Como como;
    };
    const Caso kCasos[] = {
        {"banco sem as tabelas, pelo isql", Antes::Nada, Como::Isql},
        {"banco sem as tabelas, pela biblioteca do cliente", Antes::Nada, Como::Cliente},
        {"banco com as tabelas da versão anterior, pelo isql", Antes::TabelasDeAntes, Como::Isql},
        {"banco com as tabelas da versão anterior, pela biblioteca do cliente", Antes::TabelasDeAntes, Como::Cliente},
    };
    for (const auto& c : kCasos) {
#ifdef _WIN32
        if (c.como == Como::Isql)
            continue;
#endif
        SCOPED_TRACE(c.nome);
        db = std::make_unique<TestDatabase>();
        if (c.antes == Antes::TabelasDeAntes)
            db->runScript(kTabelasDeAntes);
        const auto& usuario = db->usuarioDoPrograma();
        const std::string script = ScriptPara(usuario.nome);
        std::string chave;
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            Rodar(*db, script, c.como);
            for (const char* tabela : {"VELMORA_TRAVA", "VELMORA_GERACOES", "VELMORA_PROVAS", "VELMORA_NOTAS"})
                EXPECT_TRUE(ExisteTabela(*db, tabela)) << tabela;
            EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_TRAVA WHERE ID = 1"), 1);
            EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_TRAVA"), 1);
            if (c.antes == Antes::TabelasDeAntes) {
                const auto antiga = db->rows("SELECT GERACAO, NOTA, ITENS, TOTAL, ESTACAO FROM VELMORA_NOTAS");
                ASSERT_EQ(antiga.size(), 1u);
                EXPECT_EQ(antiga[0][0].asString(), "0000000000000004711");
                EXPECT_EQ(antiga[0][2].asInteger(), 200);
                EXPECT_EQ(antiga[0][3].asCurrency(), Currency::parse("1234.5678"));
                EXPECT_EQ(antiga[0][4].asString(), "CAIXA-1");
            }
            if (vez == 2) {
                // The first time's run is still there, as it was left.
                EXPECT_EQ(Contar(*db, "SELECT NOTAS FROM VELMORA_GERACOES WHERE GERACAO = '" + chave + "'"), 1);
                EXPECT_EQ(db->scalar("SELECT POSICOES FROM VELMORA_PROVAS WHERE NOTA = 1").asString(), "0-199");
                continue;
            }
            // The program's user, with only the script's rights: the lock, a run, a note.
            Sessao s(db->paramsDoPrograma());
            s.travar();
            chave = NovaGeracao(s);
            EXPECT_EQ(chave.size(), 36u);
            CadastrarNota(s, chave, 1);
            s.transacao.commit();
            const auto linha = db->rows("SELECT SITUACAO, NOTAS, PRODUTOS_EM_NOTAS, TOTAL, USUARIO, ESTACAO, "
                                        "DESTINATARIO, INICIADA_EM, ENCERRADA_EM FROM VELMORA_GERACOES");
            ASSERT_EQ(linha.size(), 1u);
            EXPECT_EQ(linha[0][0].asString(), "ANDAMENTO");
            EXPECT_EQ(linha[0][1].asInteger(), 1);
            EXPECT_EQ(linha[0][2].asInteger(), 200);
            EXPECT_EQ(linha[0][3].asCurrency(), Currency::parse("300"));
            EXPECT_EQ(linha[0][4].asString(), usuario.nome);
            EXPECT_EQ(linha[0][5].asString(), "CAIXA-2");
            EXPECT_EQ(linha[0][6].asString(), "Farmácia Destino Ltda");
            EXPECT_FALSE(linha[0][7].isNull());
            EXPECT_TRUE(linha[0][8].isNull());
            // A state the script does not know is refused.
            EXPECT_THROW(db->execute("UPDATE VELMORA_GERACOES SET SITUACAO = 'PERDIDA'"), db::DbError);
            EXPECT_EQ(db->scalar("SELECT SITUACAO FROM VELMORA_GERACOES").asString(), "ANDAMENTO");
        }
    }
}

// The cleaning the script's comment gives: runs completed or given up go, with their proofs (there is no foreign key
// to take them); a run under way stays whole; the earlier version's proofs stay until removed on their own.
TEST_F(TabelasDaTrava, ALimpezaLevaAsConcluidasEDescartadasComSuasProvas)
{
    db->runScript(kTabelasDeAntes);
    db->runScript(ScriptPara(db->usuarioDoPrograma().nome));
    std::vector<std::string> chaves;
    for (const char* situacao : {"CONCLUIDA", "DESCARTADA", "ANDAMENTO"}) {
        Sessao s(db->paramsDoPrograma());
        const std::string chave = NovaGeracao(s);
        CadastrarNota(s, chave, 1);
        CadastrarNota(s, chave, 2);
        s.executar("UPDATE VELMORA_GERACOES SET SITUACAO = :SITUACAO, ENCERRADA_EM = CURRENT_TIMESTAMP\n"
                   "WHERE GERACAO = :GERACAO AND :SITUACAO <> 'ANDAMENTO'",
            {db::Value::text(situacao), db::Value::text(chave)});
        s.transacao.commit();
        chaves.push_back(chave);
    }
    EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_PROVAS"), 6);
    // The statements as the script's comment gives them, from "Cleaning:" to its COMMIT.
    const std::string script = LerArquivo(testsupport::sourceDir() + "/db/trava.sql");
    const auto inicio = script.find("Cleaning:");
    ASSERT_NE(inicio, std::string::npos);
    const auto primeiro = script.find("DELETE", inicio);
    const auto fim = script.find("COMMIT;", inicio);
    ASSERT_NE(primeiro, std::string::npos);
    ASSERT_NE(fim, std::string::npos);
    ASSERT_LT(primeiro, fim);
    const std::string limpeza = script.substr(primeiro, fim + 7 - primeiro);
    EXPECT_NE(limpeza.find("DELETE FROM VELMORA_PROVAS"), std::string::npos) << limpeza;
    EXPECT_NE(limpeza.find("DELETE FROM VELMORA_GERACOES"), std::string::npos) << limpeza;
    db->runScript(limpeza + "\n");
    const auto restam = db->rows("SELECT GERACAO, NOTAS FROM VELMORA_GERACOES");
    ASSERT_EQ(restam.size(), 1u);
    EXPECT_EQ(restam[0][0].asString(), chaves[2]);
    EXPECT_EQ(restam[0][1].asInteger(), 2);
    EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_PROVAS WHERE GERACAO = '" + chaves[2] + "'"), 2);
    EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_PROVAS"), 2);
    EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_NOTAS"), 1);
}

// The script run while a run holds the lock and a note's registration is on its way (its count and proof written,
// not yet committed): the script ends without waiting for the run, and the run goes on as if nothing happened,
// holding the lock throughout. Also for a run of the earlier version, on the earlier tables, the first time.
TEST_F(TabelasDaTrava, OScriptDuranteUmaGeracaoNaoMudaNadaParaEla)
{
    struct Caso
    {
        const char* nome;
        bool deAntes; // the earlier version's run, on its tables, and the script run on them for the first time
    };
    const Caso kCasos[] = {
        {"geração desta versão, o script pela segunda vez", false},
        {"geração da versão anterior, o script pela primeira vez", true},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        db = std::make_unique<TestDatabase>();
        const std::string script = ScriptPara(db->usuarioDoPrograma().nome);
        if (c.deAntes)
            db->runScript(kTabelasDeAntes + std::string("GRANT SELECT, UPDATE ON VELMORA_TRAVA TO USER ")
                + db->usuarioDoPrograma().nome + ";\nGRANT SELECT, INSERT ON VELMORA_NOTAS TO USER "
                + db->usuarioDoPrograma().nome + ";\nCOMMIT;\n");
        else
            db->runScript(script);
        Sessao geracao(db->paramsDoPrograma());
        geracao.travar();
        std::string chave;
        auto proximaNota = [&](int nota) {
            if (c.deAntes)
                geracao.executar("INSERT INTO VELMORA_NOTAS (GERACAO, NOTA, PRIMEIRO_ITEM, ULTIMO_ITEM, ITENS, TOTAL) "
                                 "VALUES ('0000000000000009000', :NOTA, 1, 200, 200, 300)",
                    {db::Value::integer(nota)});
            else
                CadastrarNota(geracao, chave, nota);
        };
        if (!c.deAntes) {
            chave = NovaGeracao(geracao);
            geracao.transacao.commitRetaining();
        }
        proximaNota(1);
        geracao.transacao.commitRetaining(); // note 1 registered, the lock still held
        proximaNota(2); // on its way
        EXPECT_FALSE(TravaLivre(*db));

        auto rodando = std::async(std::launch::async, [&] { db->runScript(script); });
        const bool terminou = rodando.wait_for(60s) == std::future_status::ready;
        if (!terminou) {
            geracao.transacao.rollback(); // lets the script go on, to end the test
            geracao.daTrava.rollback();
        }
        rodando.get();
        ASSERT_TRUE(terminou) << "o script esperou pela geração";

        EXPECT_FALSE(TravaLivre(*db));
        proximaNota(3);
        geracao.transacao.commit();
        EXPECT_FALSE(TravaLivre(*db));
        geracao.daTrava.rollback(); // the run's end
        EXPECT_TRUE(TravaLivre(*db));
        if (c.deAntes) {
            EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_NOTAS WHERE GERACAO = '0000000000000009000'"), 3);
            EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_NOTAS"), 4);
        } else {
            EXPECT_EQ(Contar(*db, "SELECT NOTAS FROM VELMORA_GERACOES WHERE GERACAO = '" + chave + "'"), 3);
            EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_PROVAS WHERE GERACAO = '" + chave + "'"), 3);
        }
        EXPECT_EQ(Contar(*db, "SELECT COUNT(*) FROM VELMORA_TRAVA"), 1);
    }
}

// A statement the program's user has not the right for is refused by the server when it is prepared, before it
// runs, with the right and the table in the error's first line; with the right given back it prepares. So a run
// that prepares every statement it will use, at its start, finds every missing right before it writes anything.
TEST_F(TabelasDaTrava, DireitoQueFaltaRecusadoAoPreparar)
{
    struct Caso
    {
        const char* direito;
        const char* tabela;
        const char* sql;
        bool bloco = false; // "?" markers
    };
    const Caso kCasos[] = {
        {"SELECT", "VELMORA_TRAVA", kTravar},
        {"UPDATE", "VELMORA_TRAVA", kTravar}, // locking a row is an update
        {"INSERT", "VELMORA_GERACOES", kNovaGeracao},
        {"SELECT", "VELMORA_GERACOES", "SELECT NOTAS, SITUACAO FROM VELMORA_GERACOES WHERE GERACAO = :GERACAO"},
        {"UPDATE", "VELMORA_GERACOES", kNotaCadastrada, true},
        {"INSERT", "VELMORA_PROVAS", kNotaCadastrada, true},
        {"SELECT", "VELMORA_PROVAS", "SELECT NOTA, POSICOES FROM VELMORA_PROVAS WHERE GERACAO = :GERACAO"},
    };
    db->runScript(ScriptPara(db->usuarioDoPrograma().nome));
    for (const auto& c : kCasos) {
        SCOPED_TRACE(std::string(c.direito) + " " + c.tabela);
        const TestDatabase::Usuario usuario = db->novoUsuarioDoPrograma();
        db->runScript(ScriptPara(usuario.nome));
        db->runScript(
            std::string("REVOKE ") + c.direito + " ON " + c.tabela + " FROM USER " + usuario.nome + ";\nCOMMIT;\n");
        {
            Sessao s(db->paramsDe(usuario));
            db::Statement instrucao(s.conexao);
            c.bloco ? instrucao.setPositionalSql(c.sql) : instrucao.setSql(c.sql);
            try {
                instrucao.prepare(s.transacao);
                ADD_FAILURE() << "preparado sem o direito";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.hasCode(isc_no_priv)) << e.what();
                const std::string texto = e.what();
                EXPECT_EQ(texto.substr(0, texto.find('\n')),
                    std::string("no permission for ") + c.direito + " access to TABLE " + c.tabela);
            }
            EXPECT_FALSE(instrucao.prepared());
        }
        db->runScript(
            std::string("GRANT ") + c.direito + " ON " + c.tabela + " TO USER " + usuario.nome + ";\nCOMMIT;\n");
        Sessao s(db->paramsDe(usuario));
        db::Statement instrucao(s.conexao);
        c.bloco ? instrucao.setPositionalSql(c.sql) : instrucao.setSql(c.sql);
        EXPECT_NO_THROW(instrucao.prepare(s.transacao));
    }
}

} // namespace
