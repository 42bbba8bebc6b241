#pragma once

#include <functional>

// The session ending (the operator logs out, the machine shuts down) reaches the program as a signal: `encerrar`
// then runs on the window's thread, as if the operator had closed the window. Installed after the database client
// library has set up its own handlers on its first attachment, so that ours are the ones the system calls.
void EncerrarAoSinal(std::function<void()> encerrar);

// First thing in the program, before any thread starts: the session's signals wait, every thread inheriting the
// wait, until EncerrarAoSinal takes them; one that comes meanwhile is not lost to the client library's handler.
void ReterSinaisDeEncerramento();
