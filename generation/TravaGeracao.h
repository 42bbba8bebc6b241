#pragma once

#include <string>

namespace db {
class Connection;
}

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
    explicit TravaGeracao(db::Connection& conexao);
    ~TravaGeracao();
    TravaGeracao(const TravaGeracao&) = delete;
    TravaGeracao& operator=(const TravaGeracao&) = delete;

    // Marks this attachment and looks for an earlier mark of another one: false, and the mark taken back, when
    // there is one. Database errors propagate.
    bool adquirir();
    // Takes the mark back, if the attachment still lives; never throws.
    void liberar() noexcept;

    static constexpr const char* kVariavel = "VELMORA_GERACAO";

private:
    db::Connection& m_conexao;
    bool m_adquirida = false;
};
