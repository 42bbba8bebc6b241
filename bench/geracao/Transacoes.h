#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the server's garbage collection was allowed while a run went on: from an attachment of its own, the
// database's oldest snapshot (MON$OLDEST_SNAPSHOT: record versions of transactions after it cannot be collected)
// and its next transaction, looked at a few times a second. A snapshot that stays where it was while the run's
// transactions climb means some transaction holds the collection back.
class TransacoesDoServidor
{
public:
    explicit TransacoesDoServidor(std::vector<std::string> parametrosDaConexao);
    ~TransacoesDoServidor();
    TransacoesDoServidor(const TransacoesDoServidor&) = delete;
    TransacoesDoServidor& operator=(const TransacoesDoServidor&) = delete;

    void iniciar();
    void parar();

    // Transactions started while it looked, and the most and the last that the oldest snapshot lagged behind.
    std::int64_t iniciadas() const { return m_ultimaProxima - m_primeiraProxima; }
    std::int64_t maiorAtraso() const { return m_maiorAtraso; }
    std::int64_t atrasoNoFim() const { return m_atrasoNoFim; }
    int olhadas() const { return m_olhadas; }

private:
    void olhar();

    std::vector<std::string> m_parametros;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_acordar;
    bool m_parar = false;
    std::int64_t m_primeiraProxima = 0, m_ultimaProxima = 0, m_maiorAtraso = 0, m_atrasoNoFim = 0;
    int m_olhadas = 0;
};
