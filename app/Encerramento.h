#pragma once

#include <functional>

// The session ending (the operator logs out, the machine shuts down) reaches the program as a signal: `encerrar`
// then runs on the window's thread, as if the operator had closed the window. Installed once, after the database
// client library has set up its own handlers, so that ours are the ones the system calls.
void EncerrarAoSinal(std::function<void()> encerrar);
