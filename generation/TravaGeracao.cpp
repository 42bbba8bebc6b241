#include "generation/TravaGeracao.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <exception>

namespace {

// The mark sorts by the server's clock and then by the attachment's number, so that two runs started in the same
// instant still agree on which one came first.
const std::string kMarcar = std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + TravaGeracao::kVariavel
    + "', CAST(CURRENT_TIMESTAMP AS VARCHAR(24)) || '-' || LPAD(CURRENT_CONNECTION, 18, '0')) AS FEITO "
      "FROM RDB$DATABASE";

const std::string kOutrasAntes = std::string("SELECT COUNT(*) AS OUTRAS FROM MON$CONTEXT_VARIABLES V\n"
                                             "WHERE V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION\n"
                                             "AND V.MON$VARIABLE_NAME = '")
    + TravaGeracao::kVariavel
    + "'\n"
      "AND V.MON$VARIABLE_VALUE < RDB$GET_CONTEXT('USER_SESSION', '"
    + TravaGeracao::kVariavel + "')";

const std::string kDesmarcar = std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + TravaGeracao::kVariavel
    + "', NULL) AS FEITO FROM RDB$DATABASE";

// Runs one statement of one row in a transaction of its own: the monitoring tables are a snapshot taken once per
// transaction, and each look must be a fresh one.
db::Value Consultar(db::Connection& conexao, const std::string& sql)
{
    db::Transaction transacao(conexao);
    transacao.setReadOnly(true);
    transacao.setAutoCommit(false);
    db::Query consulta(conexao);
    consulta.setTransaction(&transacao);
    consulta.setSql(sql);
    consulta.open();
    db::Value valor = consulta.field(0).value();
    consulta.close();
    transacao.commit();
    return valor;
}

} // namespace

TravaGeracao::TravaGeracao(db::Connection& conexao)
    : m_conexao(conexao)
{
}

TravaGeracao::~TravaGeracao()
{
    liberar();
}

bool TravaGeracao::adquirir()
{
    Consultar(m_conexao, kMarcar);
    m_adquirida = true;
    if (Consultar(m_conexao, kOutrasAntes).asInteger() > 0) {
        liberar();
        return false;
    }
    return true;
}

void TravaGeracao::liberar() noexcept
{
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
