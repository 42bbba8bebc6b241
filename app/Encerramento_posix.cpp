#include "app/Encerramento.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

int g_canal[2] = {-1, -1};

sigset_t SinaisDeEncerramento()
{
    sigset_t sinais;
    sigemptyset(&sinais);
    for (int sinal : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&sinais, sinal);
    return sinais;
}

// Only what a handler may do: one byte down a pipe the window's thread listens to.
void AoSinal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_canal[1], &c, 1);
}

} // namespace

void EncerrarAoSinal(std::function<void()> encerrar)
{
    static std::function<void()> s_encerrar;
    s_encerrar = std::move(encerrar);
    if (g_canal[0] < 0) {
        if (::pipe2(g_canal, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        auto* aviso = new QSocketNotifier(g_canal[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(aviso, &QSocketNotifier::activated, aviso, [] {
            char c;
            while (::read(g_canal[0], &c, 1) > 0) { }
            if (s_encerrar)
                s_encerrar();
        });
    }
    struct sigaction acao = {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int sinal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sinal, &acao, nullptr);
    // Taken on the window's thread only: the others keep them held, so ours is the handler that runs.
    const sigset_t sinais = SinaisDeEncerramento();
    ::pthread_sigmask(SIG_UNBLOCK, &sinais, nullptr);
}

void ReterSinaisDeEncerramento()
{
    const sigset_t sinais = SinaisDeEncerramento();
    ::pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
}
