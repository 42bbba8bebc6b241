#pragma once
// Item numbers drawn from the database's generator in batches, one round trip per batch.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
class Query;
class Transaction;
}

// Hands out values of database generators, one per call, each a fresh draw that no one else receives.
//
// Storing a pending item must cost one round trip to the server, and its insert already takes that one. So the
// values are drawn in batches, one round trip per batch, and handed out from a reserve. Batches start at 1 value
// and double up to 200 (the items of one note): a run of a handful of items leaves at most a few numbers unused,
// a long run pays one extra round trip per 200 items. Values drawn and not handed out stay reserved for the next
// calls as long as this object lives; when it goes they are lost, which only leaves a gap in the numbering.
//
// The draws run in the connection's default read transaction, or in the one given: a generator step is not undone
// by any transaction, so a read-only one is enough, and any other does as well.
class Gerador
{
public:
    static constexpr int kLoteInicial = 1;
    static constexpr int kLoteMaximo = 200;

    explicit Gerador(db::Connection& connection);
    ~Gerador();
    Gerador(const Gerador&) = delete;
    Gerador& operator=(const Gerador&) = delete;

    // The generator's next value. The name must be a plain identifier (UsageError otherwise): it becomes part of
    // the statement. A value beyond the 32-bit range is refused with an OverflowError, never wrapped. Database
    // errors (a generator that does not exist) propagate.
    std::int32_t AutoIncremento(std::string_view gerador);

    // Draws `quantos` values at once, in one round trip, into the reserve: a run that knows how many items its next
    // note takes asks for them all before the first. Errors as AutoIncremento's.
    void sortear(std::string_view gerador, int quantos);
    // Values of the generator drawn elsewhere, each its own step of 1 as a batch draws them, into the reserve:
    // handed out after those it holds already.
    void reservar(std::string_view gerador, const std::vector<std::int64_t>& valores);

    // The transaction the next draws run in; nullptr: the connection's default read transaction. A run draws in
    // the transaction of its note, so that no other stays open for them.
    void setTransacao(db::Transaction* transacao);
    db::Transaction* transacao() const { return m_transacao; }

    // Round trips made so far to draw values (one per batch), and values drawn but not yet handed out.
    std::size_t lotesSorteados() const { return m_lotes; }
    std::size_t reservados(std::string_view gerador) const;

private:
    struct Reserva;
    Reserva& reservaDe(const std::string& nome);
    void sortearEm(Reserva& r, const std::string& nome, int quantos);

    db::Connection& m_connection;
    std::map<std::string, std::unique_ptr<Reserva>> m_reservas; // by upper-case name
    std::size_t m_lotes = 0;
    db::Transaction* m_transacao = nullptr;
};
