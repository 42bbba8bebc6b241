// The procedure execution frame: the one way a stored procedure is run, committed or rolled back as a whole.
#include "generation/Execucao.h"

#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/text/Latin1.h"

#include <exception>

namespace {

constexpr const char* kFalhaOperacao = "Falha na operação!!! Anote a mensagem abaixo e envie para o suporte: ";

// Procedure parameters are declared in characters; the text is UTF-8 here, so the cut counts characters.
void NormalizarParametros(db::StoredProc& Proc)
{
    for (auto& p : Proc.params()) {
        if (p.isPlainText() && !p.isNull()) {
            std::string texto = p.asString();
            if (utf8Length(texto) > p.size())
                p.setString(utf8Left(texto, p.size()));
        }
        // An integer the caller left unset goes as 0, never NULL: the procedure counts on numbers there.
        if (p.isInteger() && p.isNull())
            p.setInteger(0);
    }
}

} // namespace

void IniciarTransacao(db::StoredProc& Proc)
{
    Proc.clearParams();
    // Only the frame begins and ends this transaction, so a note is committed or rolled back as a whole.
    db::Transaction& transacao = Proc.transaction();
    transacao.setAutoStart(false);
    transacao.setAutoStop(false);
    transacao.setAutoCommit(false);
    if (!transacao.active())
        transacao.start();
    if (!Proc.prepared())
        Proc.prepare(); // once: later calls keep the prepared statement and its parameter list
}

DesfechoExecucao FinalizarTransacao(db::StoredProc& Proc, bool comitar, bool executar,
    const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro,
    const std::function<void()>& antesDoCommit)
{
    NormalizarParametros(Proc);
    try {
        if (executar)
            Proc.execProc();
        if (antesDoCommit)
            antesDoCommit();
        if (comitar)
            Proc.transaction().commit();
    } catch (const std::exception& e) {
        erro = e.what();
        const auto* falhaDoBanco = dynamic_cast<const db::DbError*>(&e);
        if (falhaDoBanco && falhaDoBanco->isConnectionLost())
            return DesfechoExecucao::ConexaoPerdida; // the attachment took the transaction with it
        // Whatever failed, server or layer: nothing of this call may stay half done. A failing rollback leaves
        // from here, before the message.
        db::Transaction& transacao = Proc.transaction();
        if (transacao.active())
            transacao.rollback();
        mostrarMensagem(MensagemFalhaOperacao(erro));
        return DesfechoExecucao::Falha;
    }
    return DesfechoExecucao::Sucesso;
}

bool FinalizarTransacao(
    db::StoredProc& Proc, bool comitar, bool executar, const std::function<void(const std::string&)>& mostrarMensagem)
{
    std::string erro;
    DesfechoExecucao desfecho = FinalizarTransacao(Proc, comitar, executar, mostrarMensagem, erro);
    if (desfecho == DesfechoExecucao::ConexaoPerdida)
        mostrarMensagem(MensagemFalhaOperacao(erro));
    return desfecho == DesfechoExecucao::Sucesso;
}

std::string MensagemFalhaOperacao(const std::string& erro)
{
    return std::string(kFalhaOperacao) + "\r\n" + erro;
}
