#pragma once

#include "generation/Geracao.h"

#include <string>
#include <vector>

// The program's log, for support: each line with its date and time, in the operator's data folder. At 1 MB the file
// moves to velmora.1.log, the older ones one number up to velmora.3.log, and the oldest goes: a few megabytes at
// most, and the latest runs always there.
class Diario
{
public:
    static constexpr long long kTamanhoMaximo = 1024 * 1024;
    static constexpr int kAnteriores = 3;

    explicit Diario(std::string pasta);

    // The file written now, in the system's own notation.
    std::string arquivo() const;
    // One entry; a text of several lines keeps them, the later ones indented. A log that cannot be written costs
    // the operator nothing: it is left unwritten, and nothing is thrown.
    void escrever(const std::string& texto);

private:
    void girar();

    std::string m_pasta;
};

// The inputs of a run as the log keeps them: every box with the caption the operator knows it by, the profile, the
// note type and the options; nothing of the connection's settings, so never the password.
std::string EntradasNoDiario(const EntradasGeracao& entradas);
// How a run ended: each note with its products and total, the note whose outcome is unknown, and the end's reason
// with the error's own text.
std::vector<std::string> ResultadoNoDiario(const ResultadoGeracao& resultado);

// The program's log, where the window keeps it; none until one is set (a test that sets none writes nothing).
void DefinirDiarioDoPrograma(Diario* diario);
Diario* DiarioDoPrograma();
// To the program's log, if there is one.
void RegistrarNoDiario(const std::string& texto);
