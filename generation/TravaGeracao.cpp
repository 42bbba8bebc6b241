// One run per database at a time: the run's mark and the lock's row.
#include "generation/TravaGeracao.h"

#include "generation/GeracaoNoBanco.h"
#include "items/Constantes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace {

// A run marks its attachment in two steps, as customers take a number at a bakery: first "choosing" (a value that
// sorts after every ticket), then its ticket, drawn from the item-number generator, which never hands out the same
// number twice and never goes back, whatever the server's clock does. A run that sees another one choosing waits
// until it has its ticket; the earliest ticket holds the database.
constexpr const char* kEscolhendo = "E";

const std::string kMarcarEscolhendo = std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + TravaGeracao::kVariavel
    + "', '" + kEscolhendo + "') AS FEITO FROM RDB$DATABASE";

const std::string kMarcar = std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + TravaGeracao::kVariavel
    + "', LPAD(GEN_ID(GEN_AUXCADASTRANOTA_ID, 1), 19, '0')) AS FEITO FROM RDB$DATABASE";

// Of the other attachments' marks: how many are still choosing, and how many hold an earlier ticket.
const std::string kOutras = std::string("SELECT COUNT(IIF(V.MON$VARIABLE_VALUE = '") + kEscolhendo
    + "', 1, NULL)) AS ESCOLHENDO,\n"
      "COUNT(IIF(V.MON$VARIABLE_VALUE < RDB$GET_CONTEXT('USER_SESSION', '"
    + TravaGeracao::kVariavel
    + "'), 1, NULL)) AS ANTES\n"
      "FROM MON$CONTEXT_VARIABLES V\n"
      "WHERE V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND V.MON$VARIABLE_NAME = '"
    + TravaGeracao::kVariavel + "'";

const std::string kDesmarcar = std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + TravaGeracao::kVariavel
    + "', NULL) AS FEITO FROM RDB$DATABASE";

// In one round trip, once the run holds the mark: whether the store has the lock table and the tables of the runs
// and their proofs, the run's ticket, and the user as the server names it.
const std::string kTabelasEBilhete
    = std::string("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") + TravaGeracao::kTabela
    + "') AS TRAVA,\n(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('" + kTabelaDeGeracoes + "', '"
    + kTabelaDeProvas + "')) AS GERACOES,\nRDB$GET_CONTEXT('USER_SESSION', '" + TravaGeracao::kVariavel
    + "') AS GERACAO, CURRENT_USER AS USUARIO FROM RDB$DATABASE";
const std::string kLinhaDaTrava = std::string("SELECT * FROM ") + TravaGeracao::kTabela + " WITH LOCK";

// How long a run waits for another one to finish choosing (two statements of its own) before it counts it as a
// run under way: one that died in between is kept by the server with its mark.
constexpr auto kEsperaPorQuemEscolhe = std::chrono::seconds(3);

struct Outras
{
    std::int64_t escolhendo = 0;
    std::int64_t antes = 0;
};

// Runs one statement of one row in a transaction of its own: the monitoring tables are a snapshot taken once per
// transaction, and each look must be a fresh one.
std::vector<db::Value> Consultar(db::Connection& conexao, const std::string& sql)
{
    db::Transaction transacao(conexao);
    transacao.setReadOnly(true);
    transacao.setAutoCommit(false);
    db::Query consulta(conexao);
    consulta.setTransaction(&transacao);
    consulta.setSql(sql);
    consulta.open();
    std::vector<db::Value> valores;
    for (std::size_t i = 0; i < consulta.fieldCount(); ++i)
        valores.push_back(consulta.field(i).value());
    consulta.close();
    transacao.commit();
    return valores;
}

bool ConflitoDaLinha(const db::DbError& falha)
{
    return falha.hasCode(isc_lock_conflict) || falha.hasCode(isc_update_conflict) || falha.hasCode(isc_deadlock);
}

Outras OlharOutras(db::Connection& conexao, const std::string& sql)
{
    const std::vector<db::Value> v = Consultar(conexao, sql);
    return {v.at(0).asInteger(), v.at(1).asInteger()};
}

// Ends one of this connection's own attachments on the server: a user may end its own.
void Encerrar(db::Connection& conexao, std::int64_t anexo)
{
    db::Transaction transacao(conexao);
    transacao.setAutoCommit(false);
    db::Query comando(conexao);
    comando.setTransaction(&transacao);
    comando.setSql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ANEXO");
    comando.paramByName("ANEXO").setInteger(anexo);
    comando.execSql();
    transacao.commit();
}

} // namespace

std::string TextoApagarItensDaNota()
{
    return "DELETE FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa);
}

bool TravaGeracao::LinhaLivre(db::Connection& conexao)
{
    const std::vector<db::Value> tabela = Consultar(conexao,
        std::string("SELECT COUNT(*) AS TRAVA FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") + kTabela + "'");
    if (tabela.at(0).asInteger() == 0)
        return true;
    db::Transaction transacao(conexao);
    transacao.setAutoCommit(false);
    transacao.setNoWait(true);
    db::Query linha(conexao);
    linha.setTransaction(&transacao);
    linha.setSql(kLinhaDaTrava);
    bool livre = true;
    try {
        transacao.start();
        linha.open();
        linha.close();
    } catch (const db::DbError& falha) {
        if (falha.isConnectionLost() || !ConflitoDaLinha(falha))
            throw;
        livre = false;
    }
    transacao.rollback();
    return livre;
}

void EncerrarAnexoPerdido(db::Connection& conexao, std::int64_t anexo)
{
    if (anexo == conexao.attachmentId())
        return;
    Encerrar(conexao, anexo);
    conexao.forgetLostAttachment(anexo);
}

TravaGeracao::TravaGeracao(db::Connection& conexao, std::chrono::milliseconds espera)
    : m_conexao(conexao)
    , m_espera(espera)
{
}

TravaGeracao::~TravaGeracao()
{
    liberar();
}

TravaGeracao::Resultado TravaGeracao::adquirir()
{
    m_conexao.attachmentId(); // known from now on, so that losing this attachment is remembered
    m_adquirida = true;
    Consultar(m_conexao, kMarcarEscolhendo);
    Consultar(m_conexao, kMarcar);
    if (m_aoMarcar)
        m_aoMarcar();
    if (anteriores(kOutras) == 0)
        return comALinha();
    // The earlier mark may be this very program's, on an attachment it gave up for lost that the server has not
    // noticed yet (a network that went silent). Anything that attachment still had on its way could land later,
    // so it is ended where the user may end its own attachments, and otherwise waited for a while: the server
    // lets it go once the network brings it our side's close.
    const std::vector<std::int64_t> perdidos = m_conexao.lostAttachmentIds();
    if (!perdidos.empty()) {
        std::string nossos;
        for (std::int64_t anexo : perdidos) {
            nossos += (nossos.empty() ? "" : ", ") + std::to_string(anexo);
            try {
                EncerrarAnexoPerdido(m_conexao, anexo);
            } catch (const db::DbError& falha) {
                if (falha.isConnectionLost())
                    throw;
                // Not this user's to end: the server will.
            }
        }
        const std::string deOutros = kOutras + "\nAND V.MON$ATTACHMENT_ID NOT IN (" + nossos + ")";
        const auto limite = std::chrono::steady_clock::now() + m_espera;
        while (anteriores(deOutros) == 0) {
            if (anteriores(kOutras) == 0)
                return comALinha();
            if (std::chrono::steady_clock::now() > limite) {
                liberar();
                return Resultado::ConexaoPerdidaAberta;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    liberar();
    return Resultado::OutraGeracao;
}

// The other marks with an earlier ticket, once none is still choosing: a run drawing its ticket now may draw one
// before ours. One that stays choosing past the bound counts as a run under way.
std::int64_t TravaGeracao::anteriores(const std::string& sql)
{
    const auto limite = std::chrono::steady_clock::now() + kEsperaPorQuemEscolhe;
    for (;;) {
        const Outras o = OlharOutras(m_conexao, sql);
        if (o.escolhendo == 0 || o.antes > 0)
            return o.antes;
        if (std::chrono::steady_clock::now() > limite)
            return o.escolhendo;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TravaGeracao::Resultado TravaGeracao::comALinha()
{
    const std::vector<db::Value> tabelas = Consultar(m_conexao, kTabelasEBilhete);
    m_temGeracoes = tabelas.at(1).asInteger() == 2;
    m_bilhete = tabelas.at(2).asString();
    m_usuario = tabelas.at(3).asString();
    if (tabelas.at(0).asInteger() == 0)
        return Resultado::Adquirida;
    m_transacaoDaLinha = std::make_unique<db::Transaction>(m_conexao);
    m_transacaoDaLinha->setAutoCommit(false);
    m_transacaoDaLinha->setNoWait(true);
    m_linha = std::make_unique<db::Query>(m_conexao);
    m_linha->setTransaction(m_transacaoDaLinha.get());
    m_linha->setSql(kLinhaDaTrava);
    try {
        m_transacaoDaLinha->start();
        m_linha->open();
    } catch (const db::DbError& falha) {
        if (falha.isConnectionLost())
            throw;
        if (RecusaPorDireito(falha)) {
            liberar();
            m_direitos = DireitosQueFaltam(m_conexao, m_temGeracoes);
            if (m_direitos.empty())
                throw;
            return Resultado::SemDireito;
        }
        if (!ConflitoDaLinha(falha))
            throw;
        liberar(); // another run holds the row
        return Resultado::OutraGeracao;
    }
    return Resultado::Adquirida;
}

void TravaGeracao::liberar() noexcept
{
    if (m_linha) {
        m_linha->close();
        try {
            m_transacaoDaLinha->rollback();
        } catch (const std::exception&) {
        }
        m_linha.reset();
        m_transacaoDaLinha.reset();
    }
    if (!m_adquirida)
        return;
    m_adquirida = false;
    // A lost attachment took the mark with it; attaching again only to clear it would be pointless.
    if (!m_conexao.attached())
        return;
    try {
        Consultar(m_conexao, kDesmarcar);
    } catch (const std::exception&) {
    }
}
