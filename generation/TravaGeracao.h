#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace db {
class Connection;
}

// Ends, on the server, an attachment this connection gave up for lost, with whatever it still held: the server
// may keep such an attachment for a long while after the network went silent. Database errors propagate.
void EncerrarAnexoPerdido(db::Connection& conexao, std::int64_t anexo);

// One run per database at a time. Two copies of the program on one database would write and clear the same
// cash register and destroy each other's notes.
//
// The mark is a context variable of the run's own attachment, which the server drops with the attachment, also
// when the program is killed or the connection is lost. Other attachments of the same user see it through the
// monitoring tables; the one that set it first (server time, then attachment number) holds the run. It needs no
// database object and no right of its own. Attachments of other users cannot see it: two copies logged in as
// different users are not kept apart.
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
        OutraGeracao,         // another attachment's earlier mark: another run holds the database
        ConexaoPerdidaAberta, // only a mark of this program's own lost attachment, which the server still keeps
    };
    // Marks this attachment and looks for an earlier mark of another one; unless it answers Adquirida, the mark
    // is taken back. Database errors propagate.
    Resultado adquirir();
    // Takes the mark back, if the attachment still lives; never throws.
    void liberar() noexcept;

    static constexpr const char* kVariavel = "VELMORA_GERACAO";

private:
    db::Connection& m_conexao;
    std::chrono::milliseconds m_espera;
    bool m_adquirida = false;
};
