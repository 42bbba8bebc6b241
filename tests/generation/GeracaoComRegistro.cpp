// The program's run and its restart in a process of their own, so that a test can kill it: as the window does,
// through the rules around the run's record, kept in a data folder.
//
//   GeracaoComRegistro <database> <server> <data folder> lancar [workstation]
//     "Lançar Items na Nota": a run over every product, its questions answered yes; its record is dropped when
//     the run ends with every product in a note.
//   GeracaoComRegistro <database> <server> <data folder> retomar [workstation]
//     the start of the window: the record is read and its notes under way decided; a run already complete is
//     closed and not offered; otherwise "Continuar" is pressed once, its questions answered as Enter would.
//
// The workstation names the run's row and proofs ("teste" when not given); its data folder is its own.
//
// Prints one line of key=value pairs on how it went, and answers 0 unless something threw.
#include "generation/Continuacao.h"
#include "generation/Geracao.h"
#include "generation/RegistroGeracao.h"
#include "tests/generation/BaseDeTeste.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The operator's messages and questions go to standard error, for whoever reads the test's log.
struct Operador : Interlocutor
{
    bool sim = false; // every question answered yes; otherwise as Enter answers it
    int perguntas = 0;
    void mostrar(const std::string& texto) override { std::fprintf(stderr, "%s\n", texto.c_str()); }
    Answer perguntar(const std::string& texto, Answer padrao, bool) override
    {
        ++perguntas;
        std::fprintf(stderr, "? %s\n", texto.c_str());
        return sim ? Answer::Yes : padrao;
    }
};

struct Mensagens : ObservadorGeracao
{
    void mensagem(const std::string& texto) override { std::fprintf(stderr, "%s\n", texto.c_str()); }
};

// Long enough for the server to let go of the killed run's attachment.
constexpr std::chrono::seconds kEspera {30};

std::string g_estacao = "teste";

ResultadoGeracao Rodar(DadosDeTeste& base, Continuacao& continuacao, const EntradasGeracao& entradas)
{
    Geracao geracao(base);
    geracao.setEsperaPelaConexaoPerdida(kEspera);
    geracao.setRegistro(continuacao.registroDaGeracao());
    geracao.setEstacao(g_estacao);
    Mensagens mensagens;
    ResultadoGeracao r = geracao.executar(entradas, mensagens);
    continuacao.concluir(entradas, r);
    if (!r.erro.empty())
        std::fprintf(stderr, "%s\n", r.erro.c_str());
    return r;
}

int Lancar(DadosDeTeste& base, Continuacao& continuacao, Operador& operador)
{
    operador.sim = true;
    continuacao.retomar();
    if (!continuacao.podeLancar()) {
        std::printf("lancada=nao\n");
        return 0;
    }
    const ResultadoGeracao r = Rodar(base, continuacao, EntradasDeTeste());
    std::printf("fim=%d notas=%zu\n", static_cast<int>(r.fim), r.notas.size());
    return 0;
}

int Retomar(DadosDeTeste& base, Continuacao& continuacao, Operador& operador)
{
    const auto entradas = continuacao.retomar();
    const RegistroGeracao* registro = continuacao.registro();
    if (!registro || !entradas) {
        std::printf("registro=%s oferecida=nao\n", registro ? "sim" : "nao");
        return 0;
    }
    const std::size_t pendentes = registro->pendentes().size();
    const int perguntasAntes = operador.perguntas;
    int fim = -1;
    std::size_t notas = 0;
    EntradasGeracao agora = *entradas;
    agora.nota.hoje = EntradasDeTeste().nota.hoje;
    if (auto c = continuacao.continuar(agora, [&] { return agora.nota.regime; })) {
        const ResultadoGeracao r = Rodar(base, continuacao, *c);
        fim = static_cast<int>(r.fim);
        notas = r.notas.size();
    }
    std::printf("registro=sim indecisas=%zu oferecida=sim perguntas=%d fim=%d notas=%zu\n", pendentes,
        operador.perguntas - perguntasAntes, fim, notas);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    if (argc == 6)
        g_estacao = argv[5];
    const std::string banco = argv[1];
    const std::string servidor = argv[2];
    const std::string acao = argv[4];
    try {
        DadosDeTeste base({"DriverID=FB", "Pooled=false", "Database=" + banco, "User_Name=SYSDBA",
            "Password=" + testsupport::sysdbaPassword(), "Protocol=TCPIP", "Server=" + servidor, "Port=3050",
            "SQLDialect=3", "CharacterSet=ISO8859_1", "ExtendedMetaData=False", "OpenMode=Open"});
        Operador operador;
        Continuacao continuacao(argv[3], base.Connquintavo, operador, kEspera);
        const int r = acao == "lancar" ? Lancar(base, continuacao, operador)
            : acao == "retomar"        ? Retomar(base, continuacao, operador)
                                       : 2;
        std::fflush(stdout);
        return r;
    } catch (const std::exception& e) {
        std::printf("erro=%s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
}
