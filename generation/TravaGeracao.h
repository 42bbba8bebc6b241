#pragma once
// One run per database at a time: the run's mark and the lock's row.

#include "generation/GeracaoNoBanco.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {
class Connection;
class Query;
class Transaction;
}

// Run in the registration's own transaction, after the procedure, by a run that carries no row of its own: the
// note's pending items removed, so that their absence tells that a registration whose answer was lost took place.
// A run that carries its row runs TextoNotaCadastrada (GeracaoNoBanco) instead.
std::string TextoApagarItensDaNota();

// Ends, on the server, an attachment this connection gave up for lost, with whatever it still held: the server
// may keep such an attachment for a long while after the network went silent. Database errors propagate.
void EncerrarAnexoPerdido(db::Connection& conexao, std::int64_t anexo);

// One run per database at a time. Two copies of the program on one database would write and clear the same
// cash register and destroy each other's notes.
//
// The mark is a context variable of the run's own attachment, which the server drops with the attachment, also
// when the program is killed or the connection is lost. It holds a ticket drawn from the item-number generator
// (never the server's clock, which can be set back); other attachments of the same user see it through the
// monitoring tables, and the earliest ticket holds the run. It needs no database object and no right beyond the
// program's own. Attachments of other users cannot see it: two copies logged in as different users are not kept
// apart.
//
// Where the store's administrator has created the table of db/trava.sql, a run also holds a lock on its one row
// until it ends, in a transaction of its attachment that waits for nothing: the server itself then keeps copies
// apart whatever users they log in as, and drops the lock with the attachment. Without the table, the mark alone.
// The lock's row free means that no copy runs on the database now, and that nothing of a run whose attachment held
// it can land any more: the server drops every transaction of an attachment together.
//
// The connection must not attach again while the mark lives: a mark lost with its attachment is no mark.
class TravaGeracao
{
public:
    // espera: how long a mark left on this program's own lost attachment is waited for.
    explicit TravaGeracao(db::Connection& conexao, std::chrono::milliseconds espera = std::chrono::seconds(20));
    ~TravaGeracao();
    TravaGeracao(const TravaGeracao&) = delete;
    TravaGeracao& operator=(const TravaGeracao&) = delete;

    enum class Resultado {
        Adquirida,
        OutraGeracao, // another attachment's earlier mark: another run holds the database
        ConexaoPerdidaAberta, // only a mark of this program's own lost attachment, which the server still keeps
        SemDireito, // the user lacks a right on the lock's row (direitos() says which); nothing taken
    };
    // Marks this attachment and looks for an earlier mark of another one; unless it answers Adquirida, the mark
    // is taken back. Database errors propagate.
    Resultado adquirir();
    // Takes the mark back, if the attachment still lives; never throws.
    void liberar() noexcept;
    // Called once the mark is set, before looking for others.
    void setAoMarcar(std::function<void()> f) { m_aoMarcar = std::move(f); }

    // Once acquired: the run's ticket, which orders its mark among others'; whether the store has the tables of
    // the runs and their proofs (db/trava.sql), as they are at the run's start; and the database user, as the
    // server names it.
    const std::string& bilhete() const { return m_bilhete; }
    bool temGeracoes() const { return m_temGeracoes; }
    const std::string& usuario() const { return m_usuario; }
    // SemDireito: which rights of the lock's table (and of the runs' ones, where they exist) the user lacks.
    const std::vector<DireitoQueFalta>& direitos() const { return m_direitos; }

    // No copy of the program holds the lock's row now, or the store has no lock table; one look that waits for
    // nothing, in a transaction of its own. Database errors propagate.
    static bool LinhaLivre(db::Connection& conexao);

    static constexpr const char* kVariavel = "VELMORA_GERACAO";
    static constexpr const char* kTabela = "VELMORA_TRAVA";

private:
    std::int64_t anteriores(const std::string& sql);
    // The mark holds: the row of the lock table is locked for the run too, where the table exists. OutraGeracao
    // (the mark taken back) when another run holds the row.
    Resultado comALinha();

    db::Connection& m_conexao;
    std::function<void()> m_aoMarcar;
    std::chrono::milliseconds m_espera;
    bool m_adquirida = false;
    std::string m_bilhete;
    bool m_temGeracoes = false;
    std::string m_usuario;
    std::vector<DireitoQueFalta> m_direitos;
    std::unique_ptr<db::Transaction> m_transacaoDaLinha;
    std::unique_ptr<db::Query> m_linha;
};
