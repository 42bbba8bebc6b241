#pragma once
// What the window says while a run goes.

#include <chrono>
#include <cstddef>
#include <string>

// "Nota 2 de 9 · 350 de 1.694 produtos · cerca de 12 s": the note being filled or registered, the products whose
// items are built, and the time left at the pace so far. The time is told once the first note is registered (its
// registration is part of the pace), and no longer once every item is built.
std::string TextoDoAndamento(std::size_t feitos, std::size_t total, std::chrono::milliseconds decorrido);
