#pragma once
// What the run's tests share: the test store, its inputs, an observer of the run's news, and what a run must end in.

#include "generation/Continuacao.h"
#include "generation/Geracao.h"
#include "generation/RegistroGeracao.h"
#include "platform/db/Connection.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

// Hooks a test hangs on the run's news; they run on the run's thread, inside the run.
struct Observador : ObservadorGeracao
{
    std::function<void()> aoMarcar;
    int marcadas = 0;
    std::function<void(std::size_t)> aoLancar;
    std::function<void(int)> aoRegistrar;
    std::function<void(int)> aoCadastrar;
    std::vector<std::string> mensagens;
    std::size_t total = 0;
    std::size_t ultimo = 0;

    void marcada() override
    {
        ++marcadas;
        if (aoMarcar)
            aoMarcar();
    }
    void produtosLidos(std::size_t n) override { total = n; }
    void produtoLancado(std::size_t feitos) override
    {
        ultimo = feitos;
        if (aoLancar)
            aoLancar(feitos);
    }
    void mensagem(const std::string& texto) override { mensagens.push_back(texto); }
    void registrandoNota(int numero) override
    {
        if (aoRegistrar)
            aoRegistrar(numero);
    }
    void notaCadastrada(int numero) override
    {
        if (aoCadastrar)
            aoCadastrar(numero);
    }
};

// A recipient that passes every check, a sale of note type 1 under a normal regime.
inline EntradasGeracao EntradasDeTeste()
{
    EntradasGeracao e;
    DadosNota& d = e.nota;
    d.destinatario = "Farmácia Destino Ltda";
    d.endereco = "Avenida Paulista";
    d.numero = "1000";
    d.bairro = "Bela Vista";
    d.cidade = "São Paulo";
    d.codigoIbge = "3550308";
    d.estado = "SP";
    d.cep = "01310-100";
    d.cpfCnpj = "11.222.333/0001-81";
    d.inscricaoEstadual = "110.042.490.114";
    d.telefone = "(  )    -    ";
    d.perfil = Perfil::Venda;
    d.codigoTipoNota = db::Value::integer(1);
    d.cfopMesmoEstado = db::Value::integer(5102);
    d.regime = "LP";
    d.hoje = std::chrono::year(2026) / 12 / 16;
    return e;
}

// A store with a company row, two note types, a trigger that refuses the registration whose number (counted across
// rollbacks) equals G_TESTE_FALHAR_EM (0 never), and products made to measure.
inline constexpr const char* kLojaDeTeste = R"(
INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL, ESTADO, SPEDREGIMETRIBUTARIO, ENTERPARAPESQUISAR)
VALUES (1, 'FARMACIA TESTE', 'SP', 'LP', 'N');
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (1, 'VENDA', 'S', 'P', 5102, 6102);
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (2, 'TRANSFERENCIA', 'S', 'P', 5152, 6152);
CREATE EXCEPTION E_TESTE_FALHA 'falha de teste na nota';
CREATE SEQUENCE G_TESTE_NOTAS;
CREATE SEQUENCE G_TESTE_FALHAR_EM;
COMMIT;
SET TERM ^;
CREATE TRIGGER T_TESTE_FALHA FOR NOTASENTRADASESAIDAS BEFORE INSERT AS
BEGIN
  IF (GEN_ID(G_TESTE_NOTAS, 1) = GEN_ID(G_TESTE_FALHAR_EM, 0)) THEN EXCEPTION E_TESTE_FALHA;
END^
SET TERM ;^
GRANT USAGE ON SEQUENCE G_TESTE_NOTAS TO TRIGGER T_TESTE_FALHA;
GRANT USAGE ON SEQUENCE G_TESTE_FALHAR_EM TO TRIGGER T_TESTE_FALHA;
GRANT USAGE ON EXCEPTION E_TESTE_FALHA TO TRIGGER T_TESTE_FALHA;
COMMIT;
)";

// Empties the notes, the pending items and the products, and puts n products with stock 2 and cost 1.50 (codes
// 1..n), plus two that never enter a note.
inline void LojaComProdutos(const testsupport::TestDatabase& db, int n)
{
    db.execute("DELETE FROM NOTASENTRADASESAIDASITENS");
    db.execute("DELETE FROM NOTASENTRADASESAIDAS");
    db.execute("DELETE FROM AUXCADASTRANOTA");
    db.execute("DELETE FROM PRODUTOS");
    db.execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
    db.execute("SET GENERATOR G_TESTE_NOTAS TO 0");
    db.runScript("SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= " + std::to_string(n)
        + ") DO BEGIN INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, PRECOVENDA, TRIBUTACAO, ALIQUOTA, "
          "ESTOQUEATUAL) VALUES (:I, 'PRODUTO ' || :I, 1.50, 3.00, 'Isenta', 18, 2); I = I + 1; END END^\n"
          "SET TERM ;^\n"
          "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (900001, 'SEM ESTOQUE', 1, 0);\n"
          "INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (900002, 'SEM VALOR', 0.001, 5);\n"
          "COMMIT;\n");
}

// Items per registered note, in the order the notes were registered.
inline std::vector<std::int64_t> ItensPorNota(const testsupport::TestDatabase& db)
{
    std::vector<std::int64_t> v;
    for (const auto& r : db.rows("SELECT N.SEQUENCIAL, (SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS I "
                                 "WHERE I.SEQUENCIAL = N.SEQUENCIAL) FROM NOTASENTRADASESAIDAS N "
                                 "ORDER BY N.SEQUENCIAL"))
        v.push_back(r[1].asInteger());
    return v;
}

// How many registered notes each product is in, by code.
inline std::map<std::string, std::int64_t> NotasPorProduto(const testsupport::TestDatabase& db)
{
    std::map<std::string, std::int64_t> m;
    for (const auto& r : db.rows("SELECT CODIGOPRODUTO, COUNT(*) FROM NOTASENTRADASESAIDASITENS GROUP BY 1"))
        m[r[0].asString()] = r[1].asInteger();
    return m;
}

// Codes 1..n, each in exactly one note: the state every run over n products must end in.
inline std::map<std::string, std::int64_t> CadaProdutoUmaVez(int n)
{
    std::map<std::string, std::int64_t> m;
    for (int i = 1; i <= n; ++i)
        m[std::to_string(i)] = 1;
    return m;
}

// The database's identity as the server gives it, by which the run's record knows it.
inline IdentidadeBanco IdentidadeDe(const testsupport::TestDatabase& db)
{
    db::Connection conexao;
    conexao.params() = db.params();
    conexao.open();
    return LerIdentidadeBanco(conexao);
}

// db/trava.sql as the store's administrator runs it: its grants repeated for each of `usuarios` in place of
// VELMORA, or without a list for the program's own test user (SYSDBA needs none).
inline std::string ScriptDaTrava(
    const testsupport::TestDatabase* db = nullptr, const std::vector<std::string>& usuarios = {})
{
    std::ifstream arquivo(testsupport::sourceDir() + "/db/trava.sql");
    std::string script((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    std::vector<std::string> para = usuarios;
    if (para.empty() && db)
        para.push_back(db->usuarioDoPrograma().nome);
    if (para.empty())
        return script;
    const std::string kVelmora = " TO USER VELMORA;\n";
    std::string comOsUsuarios;
    std::size_t de = 0;
    for (std::size_t at = script.find(kVelmora); at != std::string::npos; at = script.find(kVelmora, de)) {
        const std::size_t inicio = script.rfind('\n', at) + 1;
        comOsUsuarios += script.substr(de, inicio - de);
        for (const std::string& usuario : para)
            comOsUsuarios += script.substr(inicio, at - inicio) + " TO USER " + usuario + ";\n";
        de = at + kVelmora.size();
    }
    return comOsUsuarios + script.substr(de);
}

// The runs kept in the database, and their proofs, removed where the store has their table: every run from here on
// starts as the first.
inline void SemGeracoesNoBanco(const testsupport::TestDatabase& db)
{
    db.runScript(
        "SET TERM ^;\nEXECUTE BLOCK AS BEGIN\n  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
        "'VELMORA_GERACOES')) THEN BEGIN\n    EXECUTE STATEMENT 'DELETE FROM VELMORA_GERACOES';\n"
        "    EXECUTE STATEMENT 'DELETE FROM VELMORA_PROVAS';\n  END\nEND^\nCOMMIT^\n"
        "SET TERM ;^\n");
}

// The tables of db/trava.sql gone, where they are: the database as a store without them has it.
inline std::string SemAsTabelasDaTrava()
{
    std::string script = "SET TERM ^;\n";
    for (const char* tabela : {"VELMORA_PROVAS", "VELMORA_GERACOES", "VELMORA_NOTAS", "VELMORA_TRAVA"})
        script += std::string(
                      "EXECUTE BLOCK AS BEGIN\n  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '")
            + tabela + "')) THEN EXECUTE STATEMENT 'DROP TABLE " + tabela + "';\nEND^\nCOMMIT^\n";
    return script + "SET TERM ;^\n";
}

// The codes of the products left without a note, in order.
inline std::vector<std::string> Codigos(const std::vector<ProdutoSemNota>& produtos)
{
    std::vector<std::string> v;
    for (const auto& p : produtos)
        v.push_back(p.codigo);
    return v;
}
