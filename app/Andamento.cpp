/*
 * Builds the progress line of a run from three numbers, with no state kept between calls.
 */
#include "app/Andamento.h"

#include "generation/Textos.h"
#include "items/Constantes.h"

#include <algorithm>

std::string TextoDoAndamento(std::size_t feitos, std::size_t total, std::chrono::milliseconds decorrido)
{
    constexpr std::size_t kPorNota = kItensPorNota;
    // Rounds up: at 200 a note, 1,694 products make 9 notes. At least 1, so an empty run still
    // gives the clamp below a valid range.
    const std::size_t notas = std::max<std::size_t>(1, (total + kPorNota - 1) / kPorNota);
    // The 200th item completes the first note, which is then registered: it is still the note under way.
    const std::size_t nota = std::clamp<std::size_t>((feitos + kPorNota - 1) / kPorNota, 1, notas);
    std::string texto = "Nota " + Contagem(nota) + " de " + Contagem(notas) + " · " + Contagem(feitos) + " de "
        + Contagem(total) + " produtos";
    if (feitos > kPorNota && feitos < total) {
        // 400 of 1,000 done in 8,000 ms leaves 12,000 ms, told as 12 s.
        const auto restante
            = decorrido.count() * static_cast<long long>(total - feitos) / static_cast<long long>(feitos);
        const long long segundos = std::max<long long>(1, (restante + 999) / 1000);
        texto += " · cerca de " + std::to_string(segundos) + " s";
    }
    return texto;
}
