#pragma once

#include "tests/support/TestDatabase.h"

#include <chrono>
#include <string>
#include <sys/types.h>

namespace testsupport {

// A Firebird 3 server of the test process's own, whose clock the test steps: the machine's clock and the shared
// server on 127.0.0.1 stay as they are, for the tests running beside it. It listens on port 3050 of a loopback
// address of its own (the program always uses 3050), keeps its configuration, security database and databases in a
// folder of its own, and opens no other database file. Run by tests/support/servidor-com-relogio.sh.
//
// The constructor starts it and waits until it listens; it throws, saying why, when it cannot. The destructor
// stops it and removes its folder. Create and destroy it on the same thread (the main one): should that thread
// end first, the server is killed with it, never left running.
class ServidorComRelogio
{
public:
    ServidorComRelogio();
    ~ServidorComRelogio();
    ServidorComRelogio(const ServidorComRelogio&) = delete;
    ServidorComRelogio& operator=(const ServidorComRelogio&) = delete;

    const std::string& endereco() const { return m_servidor.endereco; }
    // For TestDatabase: databases made through this server, with its own SYSDBA.
    const ServidorDeBanco& servidor() const { return m_servidor; }

    // The server's clock from now on: the machine's plus this offset (negative: behind). Its next reading of the
    // clock already has it, in statements under way too.
    void ajustarRelogio(std::chrono::seconds deslocamento);

    // The server killed outright (SIGKILL), as a power cut of its machine kills it: its files stay as the disk has
    // them. Started again, on the same address with the same databases, once it listens; throws when it cannot.
    void derrubar() noexcept;
    void religar();

private:
    void iniciar();
    void parar() noexcept;
    std::string saida() const; // what the script and the server printed, for a failure's message

    std::string m_pasta;
    ServidorDeBanco m_servidor;
    pid_t m_pid = -1;
};

} // namespace testsupport
