#pragma once

#include <vector>

// The mean time per note in each tenth of a run, in seconds: `fins` holds when each note ended, in seconds from
// `inicio` (when the first note began), in the order registered. Tenth k holds notes k*n/10 up to (k+1)*n/10, so
// every note is in exactly one tenth; with fewer than ten notes some tenths are empty and left out.
std::vector<double> TempoPorNotaPorDecimo(double inicio, const std::vector<double>& fins);
