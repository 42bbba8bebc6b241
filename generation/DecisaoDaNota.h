#pragma once
// How a note whose registration lost its answer is decided, from what the database shows.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace db {
class Connection;
}

// How the database answered for a note whose registration's answer was lost.
enum class DesfechoPerda {
    Cadastrada, // its proof row is there, or (without the proof table) its items are gone
    NaoCadastrada, // its items are there and now held by us: nothing of that registration can land any more
    Removida, // no proof row and its items gone, the registration's attachment ended: not registered,
              // something else removed its items
    Retida, // the registration's transaction still holds its items: decided once the server lets it go
    SemResposta, // the database could not be asked
    Incerta, // the database cannot tell (part of its items gone, without the proof table; or unreachable)
};

// A note to decide, as the run knows it: the run that registered it (its ticket), its place, the attachment that
// registered it, and the ITEM numbers of its pending items.
struct NotaADecidir
{
    std::string geracao;
    int numero = 0;
    std::int64_t anexo = 0;
    std::vector<std::int64_t> itens;
};

// Desfecho of a registration lost with its attachment, from the note's own pending items and, where the store has
// the proof table, the row the registration writes in its own commit. The items are locked first, waiting at most
// `espera` for whoever holds them: once they are ours, nothing of the lost transaction can land any more (its
// commit is sent only after it removed them). A wait that runs out is told from a holder that ended by a second
// look that waits for nothing. The connection may attach again for it; never throws.
DesfechoPerda DecidirNota(db::Connection& conexao, const NotaADecidir& nota, std::chrono::milliseconds espera);
