#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <string>
#include <vector>

namespace testsupport {

// A bare connection for the database layer's own tests: a read-only default read transaction and a default update
// transaction that the server commits after each statement; opened at once. The program's own wiring of its data is
// DadosDaLoja (tests/support/DadosDeTeste.h).
struct ConexaoDeTeste
{
    db::Connection connection;
    db::Transaction TransReadOnly {connection};
    db::Transaction TransReadWrite {connection};

    explicit ConexaoDeTeste(const std::vector<std::string>& params, bool abrir = true)
    {
        connection.params() = params;
        connection.setLoginPrompt(false);
        TransReadOnly.setReadOnly(true);
        connection.setDefaultReadTransaction(&TransReadOnly);
        connection.setDefaultUpdateTransaction(&TransReadWrite);
        if (abrir)
            connection.open();
    }
};

} // namespace testsupport
