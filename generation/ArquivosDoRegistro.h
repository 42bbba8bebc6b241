#pragma once
// The files of the run's record and history: their names, their folder, a line appended, a failure said.

#include "generation/IdentidadeBanco.h"

#include <QString>

#include <string>

// The files that the run's record and its history keep in the operator's data folder, one of each per database,
// named after the file the server serves: where they are, the folder made, a line added, and a failure said
// (std::runtime_error, with the file's path).

std::string ArquivoDoRegistro(const std::string& pasta, const IdentidadeBanco& banco);
std::string ArquivoDoHistorico(const std::string& pasta, const IdentidadeBanco& banco);

// The folder made when it is missing.
void CriarPastaDoRegistro(const std::string& pasta);

// `linha` added at the end of `arquivo`, forced to disk when asked. A line written in part would read as damage in
// the middle once another follows: the file goes back to what it was.
void AcrescentarAoArquivo(const std::string& arquivo, const std::string& linha, bool forcar);

// "Não foi possível <oQue> o registro da geração em <arquivo>: <motivo>".
[[noreturn]] void FalharNoRegistro(const std::string& arquivo, const char* oQue, const QString& motivo);
