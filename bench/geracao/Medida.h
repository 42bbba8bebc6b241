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
    long memoriaAntesKb = -1; // resident before the window was made
    long memoriaJanelaKb = -1; // with the window open and connected, before the run
    long memoriaPrimeiroProdutoKb = -1; // once the run has read its products and built the first item
    long picoDeMemoriaKb = -1; // the most resident from before the window to the run's end
    // Transactions the server started during the run, and how far behind them the oldest snapshot stayed at most
    // and at the end (-1: not looked at).
    long long transacoesIniciadas = -1;
    long long maiorAtrasoDoSnapshot = -1;
    long long atrasoDoSnapshotNoFim = -1;
};
