#include "generation/TravaGeracao.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <chrono>
#include <exception>
#include <thread>
#include <vector>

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
    Consultar(m_conexao, kMarcar);
    m_adquirida = true;
    if (Consultar(m_conexao, kOutrasAntes).asInteger() == 0)
        return Resultado::Adquirida;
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
            } catch (const std::exception&) {
                // Not this user's to end: the server will.
            }
        }
        const std::string deOutros = kOutrasAntes + "\nAND V.MON$ATTACHMENT_ID NOT IN (" + nossos + ")";
        const auto limite = std::chrono::steady_clock::now() + m_espera;
        while (Consultar(m_conexao, deOutros).asInteger() == 0) {
            if (Consultar(m_conexao, kOutrasAntes).asInteger() == 0)
                return Resultado::Adquirida;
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
