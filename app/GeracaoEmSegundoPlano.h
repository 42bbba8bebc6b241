#pragma once
// A run, or any work that talks to the server, on a thread of its own while the window keeps answering.

#include "generation/Geracao.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class QObject;

namespace db {
class Connection;
}

// What the window does with a run's news, on its own thread.
struct AcompanhamentoGeracao
{
    std::function<void(std::size_t)> produtosLidos;
    std::function<void(std::size_t)> produtoLancado;
    std::function<void(const std::string&)> mensagem;
    // How long the server has kept the run waiting for an answer; zero when it is not.
    std::function<void(std::chrono::milliseconds)> esperandoServidor;
};

// Runs the generation on a thread of its own and waits for it in a local event loop, so that the window keeps
// painting and taking input (the stop button) while the run talks to the server. News come back as queued calls
// to `contexto`'s thread, in the order the run sent them, all before this returns. A server that keeps a call
// waiting longer than `limite` is given up for lost, and the run ends as any run that loses its connection.
// An error the run itself did not catch is thrown again here.
ResultadoGeracao RodarEmSegundoPlano(Geracao& geracao, const EntradasGeracao& entradas, db::Connection& conexao,
    const AcompanhamentoGeracao& acompanhamento, std::chrono::milliseconds limite, QObject* contexto);

// The same for any work of the run's kind (a preview): `trabalho` runs on the other thread with the observer that
// brings its news back.
void RodarEmSegundoPlano(const std::function<void(ObservadorGeracao&)>& trabalho, db::Connection& conexao,
    const AcompanhamentoGeracao& acompanhamento, std::chrono::milliseconds limite, QObject* contexto);
