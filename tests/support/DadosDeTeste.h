#pragma once
// The store's data on a test database: the program's own wiring (DadosDaLoja), connected.

#include "generation/DadosDaLoja.h"
#include "platform/db/Query.h"

#include <cstdint>
#include <string>
#include <vector>

// A DadosDaLoja on the given connection parameters, connected, with its pending items open: a run, a registration
// or an item without a window.
struct DadosDeTeste : DadosDaLoja
{
    explicit DadosDeTeste(const std::vector<std::string>& params)
    {
        Connquintavo.params() = params;
        Connquintavo.open();
        TBAuxCadNota.open();
    }

    // The server's number for this connection's attachment now.
    std::int64_t anexo()
    {
        db::Query consulta(Connquintavo);
        consulta.setSql("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
        consulta.open();
        return consulta.field(0).asInteger();
    }
};
