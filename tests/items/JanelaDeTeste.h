#pragma once

#include "items/Gerador.h"
#include "items/ItensPendentes.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/ConexaoDeTeste.h"

#include <string>
#include <vector>

// The main window's data objects as it wires them: a read-only default read transaction, an auto-committing
// default update transaction, and the pending items configured and open.
struct JanelaDeTeste : testsupport::ConexaoDeTeste
{
    db::Query TBAuxCadNota {connection};
    db::UpdateSql UPAuxCadNota {connection};
    Gerador gerador {connection};

    explicit JanelaDeTeste(const std::vector<std::string>& params)
        : ConexaoDeTeste(params)
    {
        ConfigurarItensPendentes(TBAuxCadNota, UPAuxCadNota, gerador);
        TBAuxCadNota.open();
    }
};
