#pragma once

#include "bench/geracao/Medida.h"

#include <string>

namespace testsupport {
class TestDatabase;
}
class ContadorDeTurnos;

// The true lower bound of the job with one commit per note: each note done wholly by the server in one
// EXECUTE BLOCK (its 200 products read and stored as pending items, the totals, the registration procedure, the
// removal of the items and, where the store has the proof table, the proof row), then its commit. No value of
// an item travels; per note, the block's call and the commit are all the client does.
class LimiteNoServidor
{
public:
    LimiteNoServidor(const testsupport::TestDatabase& db, const std::string& servidor);
    Resultado executar(ContadorDeTurnos* contador);

private:
    const testsupport::TestDatabase& m_db;
    std::string m_servidor;
};

// The block of one note, as LimiteNoServidor runs it: input DEPOIS (the products after this code) and NOTA (its
// place in the run), output ULTIMO (the last product code taken) and ITENS (how many were taken; 0: none left).
std::string TextoDoLimiteNoServidor(bool comProva);
