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
//
// With `itensAntes`, the same server work in the program's two commits per note: the items stored by one block
// and committed, then the totals, the procedure, the removal and the proof by another and committed. A lost
// answer is decided by the items a note leaves behind, so the program commits them before the registration; the
// items then outlive their transaction and their removal leaves record versions for the server to collect, which
// a note whose items never leave its one transaction does not.
class LimiteNoServidor
{
public:
    LimiteNoServidor(const testsupport::TestDatabase& db, const std::string& servidor, bool itensAntes = false);
    Resultado executar(ContadorDeTurnos* contador);

private:
    const testsupport::TestDatabase& m_db;
    std::string m_servidor;
    bool m_itensAntes;
};

// The blocks of one note, as LimiteNoServidor runs them. Inteira: input DEPOIS (the products after this code) and
// NOTA (its place in the run), output ULTIMO (the last product code taken) and ITENS (how many were taken; 0: none
// left). Itens: input DEPOIS, output ULTIMO, ITENS and the first and last item numbers. Registro: input NOTA, the
// first and last item numbers and ITENS.
enum class Parte { Inteira, Itens, Registro };
std::string TextoDoLimiteNoServidor(bool comProva, Parte parte = Parte::Inteira);
