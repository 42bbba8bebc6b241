#pragma once

#include <cstddef>
#include <vector>

// What one timed run of a client gives.
struct Resultado
{
    double segundos = 0;
    long paginasGravadas = -1; // pages the server wrote to the database file during the run
    double cpu = 0; // this process's own processor time
    long turnos = -1;
    double maiorIntervaloSemPintar = 0; // seconds
    std::size_t notas = 0;
    // When the first note began and when each note ended, in seconds from the start; empty when not followed.
    double inicioDasNotas = 0;
    std::vector<double> fimDasNotas;
    long memoriaAntesKb = -1; // resident when the run started
    long picoDeMemoriaKb = -1; // the most resident during the run
};
