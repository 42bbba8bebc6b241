#pragma once
// The procedure execution frame: the one way a stored procedure is run, committed or rolled back as a whole.

#include <functional>
#include <string>

namespace db {
class StoredProc;
}

// The one way a stored procedure is run. Order: IniciarTransacao, then the caller sets parameters by name,
// then FinalizarTransacao.

// Every parameter back to NULL; the call's transaction under manual control (no automatic start, stop or
// commit) and started unless already active; the call prepared if it is not. Errors are not caught.
void IniciarTransacao(db::StoredProc& Proc);

// Brings the values into a form the server accepts (texts cut to their declared size, unset integers as 0),
// executes the procedure when `executar` and commits when `comitar`. A failure of either is rolled back, shown
// through `mostrarMensagem` with the server's own text and answered with false; an error of the rollback itself
// is not caught. Errors of the normalization are not caught either.
bool FinalizarTransacao(
    db::StoredProc& Proc, bool comitar, bool executar, const std::function<void(const std::string&)>& mostrarMensagem);

// How a finished call went. ConexaoPerdida: the connection went down during the execution or the commit, so
// whether the server did the work is not known here.
enum class DesfechoExecucao { Sucesso, Falha, ConexaoPerdida };

// As FinalizarTransacao, except that a lost connection is not shown: it is answered with ConexaoPerdida and its
// text in `erro`, for the caller to find out what the server did and tell the operator. `antesDoCommit`, when
// given, runs in the call's transaction after the execution and before the commit, inside the protected block:
// its work is committed or rolled back with the call's.
DesfechoExecucao FinalizarTransacao(db::StoredProc& Proc, bool comitar, bool executar,
    const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro,
    const std::function<void()>& antesDoCommit = {});

// The frame's failure message for an error text.
std::string MensagemFalhaOperacao(const std::string& erro);
