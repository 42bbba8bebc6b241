#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <string>
#include <vector>

namespace testsupport {

// A connection set up as the main window sets up its own: a read-only default read transaction and a
// default update transaction that the server commits after each statement; opened at once.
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
