/*
 * Reads the process's memory figures from the kernel's status text, and restarts the peak through
 * clear_refs, reading it back to see that it took.
 */
#include "bench/support/MemoriaDoProcesso.h"

#include <malloc.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

long LinhaDoStatus(const std::string& nome)
{
    std::ifstream status("/proc/self/status");
    // The colon is compared too, so a name that merely begins another does not match.
    for (std::string linha; std::getline(status, linha);)
        if (linha.compare(0, nome.size() + 1, nome + ":") == 0)
            return std::stol(linha.substr(nome.size() + 1));
    throw std::runtime_error("/proc/self/status sem " + nome);
}

} // namespace

long MemoriaResidenteKb()
{
    return LinhaDoStatus("VmRSS");
}

long PicoDeMemoriaKb()
{
    return LinhaDoStatus("VmHWM");
}

void ZerarPicoDeMemoria()
{
    malloc_trim(0);
    // "5" sets the peak back to the present resident size (Linux 4.0 and later).
    std::ofstream limpar("/proc/self/clear_refs");
    limpar << "5";
    limpar.close();
    // The sizes are read one after the other, so 1024 kB of difference is allowed.
    if (!limpar || PicoDeMemoriaKb() > MemoriaResidenteKb() + 1024)
        throw std::runtime_error("o pico de memória do processo não pôde ser zerado (/proc/self/clear_refs)");
}
