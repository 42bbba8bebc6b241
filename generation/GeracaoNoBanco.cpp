// The run kept in the database: the statements of its row and of its notes' proofs.
#include "generation/GeracaoNoBanco.h"

#include "items/Constantes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <QUuid>

#include <charconv>
#include <functional>
#include <stdexcept>

namespace {

const std::string kApagarItens = "DELETE FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa);

// Every other run under way is given up in the statement that writes the new one: one round trip. Its inputs, a
// line of a few thousand characters at most, travel as a text the block stores in their blob (no blob of the
// client's to make and close); its products, as a blob.
const std::string kGravarGeracao
    = "EXECUTE BLOCK (GERACAO VARCHAR(36) = ?, ESTACAO VARCHAR(63) = ?, DESTINATARIO VARCHAR(60) = ?,\n"
      "CPFCNPJ VARCHAR(18) = ?, PERFIL VARCHAR(1) = ?, TIPO_NOTA INTEGER = ?, DESCRICAO_TIPO VARCHAR(60) = ?,\n"
      "ENTRADAS VARCHAR(32765) = ?, PRODUTOS BLOB SUB_TYPE TEXT = ?)\n"
      "AS\nBEGIN\n"
      "  UPDATE VELMORA_GERACOES SET SITUACAO = 'DESCARTADA', ENCERRADA_EM = CURRENT_TIMESTAMP\n"
      "  WHERE SITUACAO = 'ANDAMENTO';\n"
      "  INSERT INTO VELMORA_GERACOES (GERACAO, ESTACAO, DESTINATARIO, CPFCNPJ, PERFIL, TIPO_NOTA, DESCRICAO_TIPO,\n"
      "  ENTRADAS, PRODUTOS)\n"
      "  VALUES (:GERACAO, :ESTACAO, :DESTINATARIO, :CPFCNPJ, :PERFIL, :TIPO_NOTA, :DESCRICAO_TIPO, :ENTRADAS,\n"
      "  :PRODUTOS);\n"
      "END";

// The count moves only from the note before, and only for a run under way: a note of a run given up, gone or
// continued elsewhere is no note of it, and writes nothing.
const std::string kNotaCadastrada
    = "EXECUTE BLOCK (GERACAO VARCHAR(36) = ?, NOTA INTEGER = ?, PRIMEIRO INTEGER = ?, ULTIMO INTEGER = ?,\n"
      "ITENS INTEGER = ?, TOTAL NUMERIC(18,4) = ?, ESTACAO VARCHAR(63) = ?, POSICOES VARCHAR(4000) = ?)\n"
      "RETURNS (CONTADA INTEGER)\n"
      "AS\nBEGIN\n  "
    + kApagarItens
    + ";\n"
      "  UPDATE VELMORA_GERACOES SET NOTAS = :NOTA, PRODUTOS_EM_NOTAS = PRODUTOS_EM_NOTAS + :ITENS,\n"
      "  TOTAL = TOTAL + :TOTAL\n"
      "  WHERE GERACAO = :GERACAO AND NOTAS = :NOTA - 1 AND SITUACAO = 'ANDAMENTO';\n"
      "  CONTADA = ROW_COUNT;\n"
      "  IF (CONTADA = 1) THEN\n"
      "    INSERT INTO VELMORA_PROVAS (GERACAO, NOTA, PRIMEIRO_ITEM, ULTIMO_ITEM, ITENS, TOTAL, ESTACAO, POSICOES)\n"
      "    VALUES (:GERACAO, :NOTA, :PRIMEIRO, :ULTIMO, :ITENS, :TOTAL, :ESTACAO, :POSICOES);\n"
      "  SUSPEND;\n"
      "END";

constexpr const char* kNotasDaGeracao = "SELECT NOTAS, SITUACAO FROM VELMORA_GERACOES WHERE GERACAO = :GERACAO";

constexpr const char* kEncerrar = "UPDATE VELMORA_GERACOES SET SITUACAO = :SITUACAO, ENCERRADA_EM = CURRENT_TIMESTAMP\n"
                                  "WHERE GERACAO = :GERACAO AND SITUACAO = 'ANDAMENTO'";

// Times as text: "2026-12-16 20:31:05.1234" on every server, of which the minutes are kept.
constexpr const char* kColunas = "SELECT GERACAO, SITUACAO, NOTAS, PRODUTOS_EM_NOTAS, TOTAL, ESTACAO, USUARIO,\n"
                                 "CAST(INICIADA_EM AS VARCHAR(24)) AS INICIADA_EM,\n"
                                 "CAST(ENCERRADA_EM AS VARCHAR(24)) AS ENCERRADA_EM,\n"
                                 "DESTINATARIO, CPFCNPJ, PERFIL, DESCRICAO_TIPO";

const std::string kEmAndamento
    = std::string(kColunas) + "\nFROM VELMORA_GERACOES WHERE SITUACAO = 'ANDAMENTO' ORDER BY INICIADA_EM";
const std::string kConcluidas
    = std::string(kColunas) + "\nFROM VELMORA_GERACOES WHERE SITUACAO = 'CONCLUIDA' ORDER BY ENCERRADA_EM";
const std::string kUma = std::string(kColunas) + ", ENTRADAS, PRODUTOS\nFROM VELMORA_GERACOES WHERE GERACAO = :GERACAO";
constexpr const char* kProvas
    = "SELECT NOTA, POSICOES, TOTAL FROM VELMORA_PROVAS WHERE GERACAO = :GERACAO ORDER BY NOTA";

// Each right alone: a statement that needs nothing else of the table, prepared and never run. A read names a column:
// a select of none is not checked at all.
struct Sonda
{
    const char* direito;
    const char* tabela;
    const char* sql;
};
constexpr Sonda kSondas[] = {
    {"SELECT", "VELMORA_TRAVA", "SELECT ID FROM VELMORA_TRAVA"},
    {"UPDATE", "VELMORA_TRAVA", "UPDATE VELMORA_TRAVA SET ID = 1 WHERE 1 = 0"},
    {"SELECT", "VELMORA_GERACOES", "SELECT GERACAO FROM VELMORA_GERACOES"},
    {"INSERT", "VELMORA_GERACOES", "INSERT INTO VELMORA_GERACOES (GERACAO) VALUES (NULL)"},
    {"UPDATE", "VELMORA_GERACOES", "UPDATE VELMORA_GERACOES SET NOTAS = 0 WHERE 1 = 0"},
    {"SELECT", "VELMORA_PROVAS", "SELECT GERACAO FROM VELMORA_PROVAS"},
    {"INSERT", "VELMORA_PROVAS", "INSERT INTO VELMORA_PROVAS (GERACAO) VALUES (NULL)"},
};

const char* TextoDaSituacao(SituacaoDaGeracao situacao)
{
    switch (situacao) {
    case SituacaoDaGeracao::EmAndamento:
        return "ANDAMENTO";
    case SituacaoDaGeracao::Concluida:
        return "CONCLUIDA";
    case SituacaoDaGeracao::Descartada:
        return "DESCARTADA";
    }
    return "ANDAMENTO";
}

SituacaoDaGeracao SituacaoDoTexto(const std::string& texto)
{
    if (texto == "CONCLUIDA")
        return SituacaoDaGeracao::Concluida;
    if (texto == "DESCARTADA")
        return SituacaoDaGeracao::Descartada;
    return SituacaoDaGeracao::EmAndamento;
}

std::string AteOsMinutos(const db::Value& v)
{
    return v.isNull() ? std::string() : v.asString().substr(0, 16);
}

// Rows of a read, as the database has them now: in the connection's read-only read-committed transaction, which
// sees every commit and costs no start of its own, or one of its own where the connection has none.
std::vector<std::vector<db::Value>> Ler(db::Connection& conexao, const std::string& sql, const std::string& chave = {})
{
    std::optional<db::Transaction> propria;
    if (!conexao.defaultReadTransaction()) {
        propria.emplace(conexao);
        propria->setReadOnly(true);
        propria->setAutoCommit(false);
    }
    db::Query consulta(conexao);
    if (propria)
        consulta.setTransaction(&*propria);
    consulta.setSql(sql);
    if (!chave.empty())
        consulta.paramByName("GERACAO").setString(chave);
    consulta.open();
    std::vector<std::vector<db::Value>> linhas(consulta.recordCount());
    for (std::size_t i = 0; i < linhas.size(); ++i)
        for (std::size_t c = 0; c < consulta.fieldCount(); ++c)
            linhas[i].push_back(consulta.valueAt(i, c));
    consulta.close();
    if (propria)
        propria->commit();
    return linhas;
}

GeracaoNoBanco DaLinha(const std::vector<db::Value>& v)
{
    GeracaoNoBanco g;
    g.chave = v.at(0).asString();
    g.situacao = SituacaoDoTexto(v.at(1).asString());
    g.notas = static_cast<int>(v.at(2).asInteger());
    g.produtosEmNotas = static_cast<std::size_t>(v.at(3).asInteger());
    g.total = v.at(4).asCurrency();
    g.estacao = v.at(5).asString();
    g.usuario = v.at(6).asString();
    g.iniciadaEm = AteOsMinutos(v.at(7));
    g.encerradaEm = AteOsMinutos(v.at(8));
    g.destinatario = v.at(9).asString();
    g.cpfCnpj = v.at(10).asString();
    g.perfil = v.at(11).asString() == "T" ? Perfil::Transferencia : Perfil::Venda;
    g.descricaoTipo = v.at(12).asString();
    return g;
}

std::vector<GeracaoNoBanco> Geracoes(db::Connection& conexao, const std::string& sql)
{
    std::vector<GeracaoNoBanco> geracoes;
    for (const auto& linha : Ler(conexao, sql))
        geracoes.push_back(DaLinha(linha));
    return geracoes;
}

// A statement that changes the runs, committed as it runs: in the connection's update transaction, which the server
// commits after each statement (no round trip to start or end it), or in one of its own where there is none.
void Mudar(db::Connection& conexao, const std::function<void(db::Transaction&)>& mudanca)
{
    if (db::Transaction* atualizacao = conexao.defaultUpdateTransaction();
        atualizacao && atualizacao->autoCommit() && !atualizacao->readOnly()) {
        mudanca(*atualizacao);
        return;
    }
    db::Transaction transacao(conexao);
    transacao.setAutoCommit(false);
    transacao.start();
    try {
        mudanca(transacao);
        transacao.commit();
    } catch (...) {
        try {
            if (transacao.active())
                transacao.rollback();
        } catch (const std::exception&) {
        }
        throw;
    }
}

std::size_t Numero(std::string_view texto)
{
    std::size_t n = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size())
        throw std::invalid_argument("posição que não se lê: " + std::string(texto));
    return n;
}

} // namespace

std::string NovaChaveDeGeracao()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

bool TemTabelasDasGeracoes(db::Connection& conexao)
{
    const auto linhas = Ler(conexao,
        std::string("SELECT COUNT(*) AS TABELAS FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('") + kTabelaDeGeracoes
            + "', '" + kTabelaDeProvas + "')");
    return linhas.at(0).at(0).asInteger() == 2;
}

std::string Faixas(const std::vector<std::size_t>& posicoes)
{
    std::string texto;
    for (std::size_t i = 0; i < posicoes.size();) {
        std::size_t j = i;
        while (j + 1 < posicoes.size() && posicoes[j + 1] == posicoes[j] + 1)
            ++j;
        if (!texto.empty())
            texto += ',';
        texto += std::to_string(posicoes[i]);
        if (j > i) {
            texto += '-';
            texto += std::to_string(posicoes[j]);
        }
        i = j + 1;
    }
    return texto;
}

std::vector<std::size_t> LerFaixas(std::string_view faixas)
{
    std::vector<std::size_t> posicoes;
    while (!faixas.empty()) {
        const std::size_t virgula = faixas.find(',');
        const std::string_view faixa = faixas.substr(0, virgula);
        const std::size_t traco = faixa.find('-');
        const std::size_t de = Numero(faixa.substr(0, traco));
        const std::size_t ate = traco == std::string_view::npos ? de : Numero(faixa.substr(traco + 1));
        if (ate < de || (!posicoes.empty() && de <= posicoes.back()))
            throw std::invalid_argument("faixa fora de ordem: " + std::string(faixa));
        for (std::size_t p = de; p <= ate; ++p)
            posicoes.push_back(p);
        faixas = virgula == std::string_view::npos ? std::string_view() : faixas.substr(virgula + 1);
        if (virgula != std::string_view::npos && faixas.empty())
            throw std::invalid_argument("faixa vazia no fim");
    }
    return posicoes;
}

std::string TextoGravarGeracao()
{
    return kGravarGeracao;
}

std::vector<db::Value> ValoresDaGeracao(const NovaGeracaoNoBanco& g)
{
    return {db::Value::text(g.chave), db::Value::text(g.estacao), db::Value::text(g.destinatario),
        db::Value::text(g.cpfCnpj), db::Value::text(g.perfil == Perfil::Transferencia ? "T" : "V"),
        db::Value::integer(g.tipoNota), db::Value::text(g.descricaoTipo), db::Value::text(g.entradas),
        db::Value::text(g.produtos)};
}

std::string TextoNotaCadastrada()
{
    return kNotaCadastrada;
}

std::vector<db::Value> ValoresDaNotaCadastrada(const std::string& chave, int numero, std::int64_t primeiroItem,
    std::int64_t ultimoItem, std::size_t itens, Currency total, const std::string& estacao,
    const std::vector<std::size_t>& posicoes)
{
    return {db::Value::text(chave), db::Value::integer(numero), db::Value::integer(primeiroItem),
        db::Value::integer(ultimoItem), db::Value::integer(static_cast<std::int64_t>(itens)), db::Value::amount(total),
        db::Value::text(estacao), db::Value::text(Faixas(posicoes))};
}

bool GeracaoGravada(db::Connection& conexao, const std::string& chave)
{
    return !Ler(conexao, kNotasDaGeracao, chave).empty();
}

std::string TextoNotasDaGeracao()
{
    return kNotasDaGeracao;
}

void EncerrarGeracao(db::Connection& conexao, const std::string& chave, SituacaoDaGeracao situacao)
{
    Mudar(conexao, [&](db::Transaction& transacao) {
        db::Query encerrar(conexao);
        encerrar.setTransaction(&transacao);
        encerrar.setSql(kEncerrar);
        encerrar.paramByName("SITUACAO").setString(TextoDaSituacao(situacao));
        encerrar.paramByName("GERACAO").setString(chave);
        encerrar.execSql();
    });
}

std::vector<GeracaoNoBanco> GeracoesEmAndamento(db::Connection& conexao)
{
    return Geracoes(conexao, kEmAndamento);
}

std::vector<GeracaoNoBanco> GeracoesConcluidas(db::Connection& conexao)
{
    return Geracoes(conexao, kConcluidas);
}

std::optional<GeracaoGuardadaNoBanco> LerGeracao(db::Connection& conexao, const std::string& chave)
{
    const auto linhas = Ler(conexao, kUma, chave);
    if (linhas.empty())
        return std::nullopt;
    GeracaoGuardadaNoBanco g {DaLinha(linhas[0]), linhas[0].at(13).asString(), linhas[0].at(14).asString(), {}};
    for (const auto& prova : Ler(conexao, kProvas, chave))
        g.provas.push_back(
            {static_cast<int>(prova.at(0).asInteger()), LerFaixas(prova.at(1).asString()), prova.at(2).asCurrency()});
    return g;
}

bool RecusaPorDireito(const db::DbError& falha)
{
    return falha.hasCode(isc_no_priv);
}

std::vector<DireitoQueFalta> DireitosQueFaltam(db::Connection& conexao, bool comGeracoes)
{
    std::vector<DireitoQueFalta> faltam;
    db::Transaction transacao(conexao);
    transacao.setAutoCommit(false);
    transacao.start();
    for (const Sonda& sonda : kSondas) {
        if (!comGeracoes && std::string_view(sonda.tabela) != "VELMORA_TRAVA")
            continue;
        db::Statement instrucao(conexao);
        instrucao.setSql(sonda.sql);
        try {
            instrucao.prepare(transacao);
        } catch (const db::DbError& falha) {
            if (!RecusaPorDireito(falha))
                throw;
            faltam.push_back({sonda.direito, sonda.tabela});
        }
    }
    transacao.rollback();
    return faltam;
}

std::vector<DireitoQueFalta> DireitosDaGeracaoQueFaltam(
    db::Connection& conexao, db::Transaction& transacao, const std::vector<db::Statement*>& daGeracao)
{
    // The reads of the runs and their proofs in one statement, prepared and never run.
    db::Statement leituras(conexao);
    leituras.setSql("SELECT G.NOTAS, P.POSICOES FROM VELMORA_GERACOES G JOIN VELMORA_PROVAS P ON P.GERACAO = G.GERACAO "
                    "WHERE 1 = 0");
    std::vector<db::Statement*> todas = daGeracao;
    todas.push_back(&leituras);
    for (db::Statement* instrucao : todas) {
        try {
            instrucao->prepare(transacao);
        } catch (const db::DbError& falha) {
            if (!RecusaPorDireito(falha))
                throw;
            // A statement names only the first right it lacks: each is looked for alone, so that all are said at
            // once.
            std::vector<DireitoQueFalta> faltam = DireitosQueFaltam(conexao, true);
            if (faltam.empty())
                throw; // a right the tables' own cannot name (of a column, say): the server's text says which
            return faltam;
        }
    }
    return {};
}
