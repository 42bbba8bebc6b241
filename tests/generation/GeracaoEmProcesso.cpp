// A run in a process of its own, as a second workstation would start it: runs the generation over the test
// database given as the first argument once the clock reaches the instant given (nanoseconds of the steady clock)
// as the second, and prints how it ended.
#include "tests/generation/BaseDeTeste.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    try {
        std::vector<std::string> params = {"DriverID=FB", "Pooled=false", std::string("Database=") + argv[1],
            "User_Name=SYSDBA", "Password=" + testsupport::sysdbaPassword(), "Protocol=TCPIP", "Server=127.0.0.1",
            "Port=3050", "SQLDialect=3", "CharacterSet=ISO8859_1", "ExtendedMetaData=False", "OpenMode=Open"};
        DadosDeTeste base(params);
        const auto partida = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(std::atoll(argv[2])));
        std::this_thread::sleep_until(partida);
        ObservadorGeracao nada;
        ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), nada);
        std::printf("%d %zu\n", static_cast<int>(r.fim), r.notas.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
