#pragma once
// How a note whose registration lost its answer is decided, from what the database shows, and what each answer
// leads to: the one place that knows the decision table.

#include "generation/RegistroGeracao.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace db {
class Connection;
}

// How the database answered for a note whose registration's answer was lost.
enum class DesfechoPerda {
    Cadastrada, // its run's row counts it, or (a run without its row) its items are gone
    NaoCadastrada, // its items are there and now held by us: nothing of that registration can land any more
    Removida, // its run's row does not count it and nothing of the registration can land any more, but its items
              // are gone: not registered, something else removed them
    Retida, // the registration's transaction may still commit: decided once the server lets it go
    SemResposta, // the database could not be asked
    SemDireito, // the database refused the looks for a right the program's user lacks
    SemLinha, // its run's row is gone from the database: only the operator can say what to do
    Incerta, // the database cannot tell (part of its items gone, for a run without its row)
};

// A note to decide, as the run knows it: the run that registered it, its place, the attachment that registered
// it, and the ITEM numbers of its pending items. A run that wrote its row at its start names its notes by the
// row's key (a UUID) and is decided by the row's count; one without its row, by its ticket, and is decided from its
// items, whatever tables the store has now.
struct NotaADecidir
{
    std::string geracao;
    int numero = 0;
    std::int64_t anexo = 0;
    std::vector<std::int64_t> itens;
    bool comLinha = false; // the run carries its row, `geracao` its key
};

// Whether a run's name (the `geracao` of its notes) is the key of its row in the database.
bool ComLinhaNoBanco(const std::string& geracao);
// A note of the record as the decision takes it: by its run's row, unless the record says that row is gone and the
// operator said to go on without it.
NotaADecidir ADecidir(const RegistroGeracao& registro, const NotaDoRegistro& nota);

// Desfecho of a registration lost with its attachment. The note's own pending items are locked first, waiting at
// most `espera` for whoever holds them: all of them there and ours, nothing of the lost transaction can land any
// more (its commit is sent only after it removed them), and it is not registered whatever any row says. Otherwise
// a run with its row is decided by the row's count, once the lock's row is free (the registration's attachment is
// gone, so nothing of it can land); one without, from its items and the registration's attachment. A wait that runs
// out is told from a holder that ended by a second look that waits for nothing. The connection may attach again for
// it; never throws.
DesfechoPerda DecidirNota(db::Connection& conexao, const NotaADecidir& nota, std::chrono::milliseconds espera);

// What each answer leads to. Cadastrada: the note counts as registered. NaoCadastrada and Removida: it is not, and
// its products go back to those without a note (Removida is said, since something else removed its items).
// Retida, SemResposta and SemDireito: the database cannot answer yet; nothing of the note is asked or continued
// until it does. Incerta and SemLinha: the database cannot tell any more, and only the operator can.
bool ContaComoCadastrada(DesfechoPerda desfecho);
bool DevolveOsProdutos(DesfechoPerda desfecho);
bool AguardaOBanco(DesfechoPerda desfecho);

// A note of the record decided: one that only the operator can tell now is not asked of the database (Incerta).
DesfechoPerda DecidirNotaDoRegistro(db::Connection& conexao, const RegistroGeracao& registro,
    const NotaDoRegistro& nota, std::chrono::milliseconds espera);

// The record follows the answer: the note registered; not registered, its products left again; or, where the
// database cannot tell, of unknown outcome (still to be decided). Errors writing the record are thrown.
void AnotarDesfecho(RegistroGeracao& registro, const NotaDoRegistro& nota, DesfechoPerda desfecho);

// The notes of the record under way or of unknown outcome, each decided (waiting at most `espera` for each) and
// the record written accordingly. Answers each note still undecided with what the database said of it. The
// connection may attach again for it. Errors writing the record are thrown.
struct NotaIndecisa
{
    NotaDoRegistro nota;
    DesfechoPerda desfecho = DesfechoPerda::Incerta; // Retida, SemResposta or Incerta
};
struct DecisaoDasPendentes
{
    std::vector<NotaIndecisa> indecisas;
    std::vector<int> removidas; // not registered, their items removed by something else: products left again
};
DecisaoDasPendentes DecidirNotasPendentes(
    db::Connection& conexao, RegistroGeracao& registro, std::chrono::milliseconds espera);

// A clearing of the pending items takes them from whoever held them: a note still undecided any of whose items
// were there before it (`presentes`) can then be told only by the operator, unless the operator gave its products
// back already (`devolvidas`). A note of a run with its row is told by the row, whatever the clearing did, unless that
// row is gone (`linhaPerdida`). Answers those notes' places.
std::vector<int> SoOperadorDepoisDaLimpeza(const std::vector<NotaDoRegistro>& pendentes,
    const std::unordered_set<std::int64_t>& presentes, const std::vector<int>& devolvidas, bool linhaPerdida = false);
