/*
 * Turns the end times of a run's notes into mean seconds per note for each tenth.
 */
#include "bench/support/Decimos.h"

#include <cstddef>

std::vector<double> TempoPorNotaPorDecimo(double inicio, const std::vector<double>& fins)
{
    std::vector<double> porDecimo;
    const std::size_t n = fins.size();
    double antes = inicio;
    for (std::size_t k = 0; k < 10; ++k) {
        // With 25 notes, tenth 0 takes notes 0 and 1, tenth 1 notes 2 to 4.
        const std::size_t de = k * n / 10, ate = (k + 1) * n / 10;
        if (ate == de)
            continue;
        porDecimo.push_back((fins[ate - 1] - antes) / static_cast<double>(ate - de));
        antes = fins[ate - 1];
    }
    return porDecimo;
}
