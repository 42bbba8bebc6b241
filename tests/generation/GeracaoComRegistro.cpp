// The program's run and its restart in a process of their own, so that a test can kill it: as the window does,
// with the run's record kept in a data folder.
//
//   GeracaoComRegistro <database> <server> <data folder> lancar
//     a run over every product; its record is dropped when the run ends with every product in a note.
//   GeracaoComRegistro <database> <server> <data folder> retomar
//     the start of the window: the record is read and its notes under way decided; a run already complete is
//     closed and not offered; otherwise it is continued, and closed when the continuation completes.
//
// Prints one line of key=value pairs on how it went, and answers 0 unless something threw.
#include "generation/Geracao.h"
#include "generation/RegistroGeracao.h"
#include "tests/generation/BaseDeTeste.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The run's messages for the operator go to standard error, for whoever reads the test's log.
struct Mensagens : ObservadorGeracao {
    void mensagem(const std::string& texto) override { std::fprintf(stderr, "%s\n", texto.c_str()); }
};

// Long enough for the server to let go of the killed run's attachment.
constexpr std::chrono::seconds kEspera {30};

int Lancar(BaseDeTeste& base, RegistroGeracao& registro)
{
    Geracao geracao(base.objetos());
    geracao.setEsperaPelaConexaoPerdida(kEspera);
    geracao.setRegistro(&registro);
    Mensagens mensagens;
    const ResultadoGeracao r = geracao.executar(EntradasDeTeste(), mensagens);
    if (r.fim == FimGeracao::Concluida && registro.aberto() && registro.pendentes().empty())
        registro.encerrar();
    std::printf("fim=%d notas=%zu\n", static_cast<int>(r.fim), r.notas.size());
    return 0;
}

int Retomar(BaseDeTeste& base, RegistroGeracao& registro)
{
    if (!registro.carregar()) {
        std::printf("registro=nao problema=%s\n", registro.problema().empty() ? "nenhum" : "ilegivel");
        return 0;
    }
    const std::size_t emAndamento = registro.pendentes().size();
    const std::size_t indecisas = DecidirNotasPendentes(base.conexao, registro, kEspera).size();
    if (registro.restantes().empty() && registro.pendentes().empty()) {
        registro.encerrar();
        std::printf("registro=sim emAndamento=%zu indecisas=0 oferecida=nao\n", emAndamento);
        return 0;
    }
    // Offered, and continued once as "Continuar" does; a note the database cannot tell about would be the
    // operator's question, which nobody here answers.
    int fim = -1;
    std::size_t notas = 0;
    if (indecisas == 0) {
        Geracao geracao(base.objetos());
        geracao.setEsperaPelaConexaoPerdida(kEspera);
        geracao.setRegistro(&registro);
        // The record keeps no date: a continuation's notes take the day it runs, as the window's do.
        EntradasGeracao continuacao = registro.continuacao();
        continuacao.nota.hoje = EntradasDeTeste().nota.hoje;
        Mensagens mensagens;
        const ResultadoGeracao r = geracao.executar(continuacao, mensagens);
        fim = static_cast<int>(r.fim);
        notas = r.notas.size();
        if (r.fim == FimGeracao::Concluida && registro.pendentes().empty())
            registro.encerrar();
        if (!r.erro.empty())
            std::fprintf(stderr, "%s\n", r.erro.c_str());
    }
    std::printf("registro=sim emAndamento=%zu indecisas=%zu oferecida=sim fim=%d notas=%zu\n", emAndamento,
        indecisas, fim, notas);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::string banco = argv[1];
    const std::string servidor = argv[2];
    const std::string acao = argv[4];
    try {
        BaseDeTeste base({"DriverID=FB", "Pooled=false", "Database=" + banco, "User_Name=SYSDBA",
            "Password=" + testsupport::sysdbaPassword(), "Protocol=TCPIP", "Server=" + servidor, "Port=3050",
            "SQLDialect=3", "CharacterSet=ISO8859_1", "ExtendedMetaData=False", "OpenMode=Open"});
        RegistroGeracao registro(argv[3], servidor, banco);
        const int r = acao == "lancar" ? Lancar(base, registro) : acao == "retomar" ? Retomar(base, registro) : 2;
        std::fflush(stdout);
        return r;
    } catch (const std::exception& e) {
        std::printf("erro=%s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
}
