// A run, or any work that talks to the server, on a thread of its own while the window keeps answering.
#include "app/GeracaoEmSegundoPlano.h"

#include "platform/db/Connection.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// Hands the run's news to the window's thread. Progress comes once per product, far more often than anyone can
// see: a new value is posted only when the window has taken the last one.
class ObservadorEnfileirado : public ObservadorGeracao
{
public:
    ObservadorEnfileirado(const AcompanhamentoGeracao& a, QObject* contexto)
        : m_a(a)
        , m_contexto(contexto)
    {
    }

    void produtosLidos(std::size_t total) override
    {
        postar([this, total] {
            if (m_a.produtosLidos)
                m_a.produtosLidos(total);
        });
    }

    void produtoLancado(std::size_t feitos) override
    {
        m_feitos = feitos;
        if (m_progressoPostado.exchange(true))
            return;
        postar([this] {
            m_progressoPostado = false;
            if (m_a.produtoLancado)
                m_a.produtoLancado(m_feitos);
        });
    }

    void mensagem(const std::string& texto) override
    {
        postar([this, texto] {
            if (m_a.mensagem)
                m_a.mensagem(texto);
        });
    }

private:
    template <typename F>
    void postar(F f)
    {
        QMetaObject::invokeMethod(m_contexto, std::move(f), Qt::QueuedConnection);
    }

    const AcompanhamentoGeracao& m_a;
    QObject* m_contexto;
    std::atomic<std::size_t> m_feitos {0};
    std::atomic<bool> m_progressoPostado {false};
};

} // namespace

ResultadoGeracao RodarEmSegundoPlano(Geracao& geracao, const EntradasGeracao& entradas, db::Connection& conexao,
    const AcompanhamentoGeracao& acompanhamento, std::chrono::milliseconds limite, QObject* contexto)
{
    ResultadoGeracao resultado;
    RodarEmSegundoPlano([&](ObservadorGeracao& observador) { resultado = geracao.executar(entradas, observador); },
        conexao, acompanhamento, limite, contexto);
    return resultado;
}

void RodarEmSegundoPlano(const std::function<void(ObservadorGeracao&)>& trabalho, db::Connection& conexao,
    const AcompanhamentoGeracao& acompanhamento, std::chrono::milliseconds limite, QObject* contexto)
{
    ObservadorEnfileirado observador(acompanhamento, contexto);
    QEventLoop laco;
    std::exception_ptr falha;

    // Watches the server's silence: the run's thread is stuck in a call, this one is not.
    QTimer vigia;
    vigia.setInterval(200);
    QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
        const auto esperando = conexao.waitingFor();
        if (acompanhamento.esperandoServidor)
            acompanhamento.esperandoServidor(esperando);
        if (esperando > limite)
            conexao.abort();
    });
    vigia.start();

    std::thread executor([&] {
        try {
            trabalho(observador);
        } catch (...) {
            falha = std::current_exception();
        }
        // Queued behind the run's last news, so that the window has them all when the loop ends.
        QMetaObject::invokeMethod(
            &laco, [&laco] { laco.quit(); }, Qt::QueuedConnection);
    });
    laco.exec();
    executor.join();
    vigia.stop();
    if (acompanhamento.esperandoServidor)
        acompanhamento.esperandoServidor(std::chrono::milliseconds(0));
    if (falha)
        std::rethrow_exception(falha);
}
