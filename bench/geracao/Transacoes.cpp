/*
 * Runs a thread that reads two transaction counters over its own connection, about four times a
 * second, and keeps the first and last next transaction and the widest gap. iniciar() resets the
 * figures and starts the thread; parar() wakes it and joins it. The mutex guards the stop flag and
 * not the figures, so read them after parar() has returned.
 */
#include "bench/geracao/Transacoes.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <chrono>

TransacoesDoServidor::TransacoesDoServidor(std::vector<std::string> parametrosDaConexao)
    : m_parametros(std::move(parametrosDaConexao))
{
}

TransacoesDoServidor::~TransacoesDoServidor()
{
    parar();
}

void TransacoesDoServidor::iniciar()
{
    m_parar = false;
    m_olhadas = 0;
    m_maiorAtraso = m_atrasoNoFim = 0;
    // Assigning over a thread that is still joinable ends the program, so a second iniciar() needs
    // a parar() first.
    m_thread = std::thread([this] { olhar(); });
}

void TransacoesDoServidor::parar()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> trava(m_mutex);
        m_parar = true;
    }
    m_acordar.notify_all();
    m_thread.join();
}

void TransacoesDoServidor::olhar()
{
    db::Connection conexao;
    conexao.params() = m_parametros;
    conexao.open();
    for (;;) {
        {
            // The monitoring tables are a snapshot per transaction: a fresh one each look.
            db::Transaction t(conexao);
            t.setReadOnly(true);
            t.setAutoCommit(false);
            db::Query q(conexao);
            q.setTransaction(&t);
            q.setSql("SELECT MON$OLDEST_SNAPSHOT AS OST, MON$NEXT_TRANSACTION AS PROXIMA FROM MON$DATABASE");
            q.open();
            const std::int64_t ost = q.field(0).asInteger(), proxima = q.field(1).asInteger();
            q.close();
            t.commit();
            if (m_olhadas++ == 0)
                m_primeiraProxima = proxima;
            m_ultimaProxima = proxima;
            m_atrasoNoFim = proxima - ost;
            m_maiorAtraso = std::max(m_maiorAtraso, m_atrasoNoFim);
        }
        std::unique_lock<std::mutex> trava(m_mutex);
        // True means a stop was asked for; false means 250 ms passed, so it looks again.
        if (m_acordar.wait_for(trava, std::chrono::milliseconds(250), [this] { return m_parar; }))
            break;
    }
    conexao.close();
}
