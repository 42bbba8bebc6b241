#include "tests/support/ProxyDeTeste.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Fb.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::ConexaoDeTeste;
using testsupport::ProxyDeTeste;
using testsupport::TestDatabase;

namespace {

// A target for the proxy that answers each complete line with the same line, and can also speak unasked.
// A line sent in pieces gets no answer until its end arrives: the pieces make one request.
class ServidorDeLinhas
{
public:
    // The thread starts last, once the socket is listening and the port is known, so a proxy can
    // be pointed at porta() as soon as the constructor returns.
    ServidorDeLinhas()
    {
        m_escuta = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof a;
        // The port in the address is still zero, so the kernel picks a free one at bind, and
        // getsockname() writes it back into the same structure. Servers in parallel runs therefore
        // do not clash.
        if (bind(m_escuta, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_escuta, 16) != 0
            || getsockname(m_escuta, reinterpret_cast<sockaddr*>(&a), &tamanho) != 0)
            throw std::runtime_error("ServidorDeLinhas: não escutou");
        m_porta = ntohs(a.sin_port);
        m_thread = std::thread([this] { laco(); });
    }
    ~ServidorDeLinhas()
    {
        // The loop looks at this flag once per turn, and poll() waits at most 20 ms, so the join
        // is short. The descriptors are closed only after it, because until then the thread may
        // still be polling or reading them.
        m_parar = true;
        m_thread.join();
        for (auto& [fd, resto] : m_conexoes)
            close(fd);
        close(m_escuta);
    }
    // The thread runs on this very object through the captured pointer, so the object must stay
    // where it was built.
    ServidorDeLinhas(const ServidorDeLinhas&) = delete;
    ServidorDeLinhas& operator=(const ServidorDeLinhas&) = delete;

    int porta() const { return m_porta; }
    // Returns a copy made under the lock, so a test can compare it while the thread goes on
    // appending.
    std::vector<std::string> linhas() const // every complete line received, in order, without its end
    {
        std::lock_guard lock(m_mutex);
        return m_linhas;
    }
    // A connection leaves this count only when the loop has read its end or its error, a little
    // after the peer closed. Tests that expect the number to fall therefore wait for it with
    // esperar().
    int abertas() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_conexoes.size());
    }
    // MSG_NOSIGNAL turns a send to a closed peer into an ignored error; without it the SIGPIPE
    // would end the whole test process.
    void empurrar(const std::string& texto) // to every open connection
    {
        std::lock_guard lock(m_mutex);
        for (auto& [fd, resto] : m_conexoes)
            send(fd, texto.data(), texto.size(), MSG_NOSIGNAL);
    }

    // Closes just the sending half: the peer reads an end of stream, while laco() still receives
    // and records lines. Its echo then fails quietly, so a line sent afterwards shows up in
    // linhas() but gets no answer.
    void encerrarEnvio() // on every open connection; they keep reading
    {
        std::lock_guard lock(m_mutex);
        for (auto& [fd, resto] : m_conexoes)
            shutdown(fd, SHUT_WR);
    }

private:
    // Each turn copies the descriptors under the lock, polls without it so that the test thread is
    // not kept waiting, then takes it again to accept, read and echo. No other method adds or
    // removes connections, so the copied list is still valid after the poll.
    void laco()
    {
        while (!m_parar) {
            std::vector<pollfd> fds {{m_escuta, POLLIN, 0}};
            {
                std::lock_guard lock(m_mutex);
                for (auto& [fd, resto] : m_conexoes)
                    fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            std::lock_guard lock(m_mutex);
            // The listening socket is always entry 0. A connection accepted here is not in fds
            // yet, so its first bytes are read on the next turn.
            if (fds[0].revents & POLLIN) {
                int fd = accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    m_conexoes[fd];
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                // Any event leads to the read, not just POLLIN: a hang-up or an error then comes
                // out of recv() as zero or a negative value and is handled as the end.
                if (!fds[i].revents)
                    continue;
                char buffer[4096];
                ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
                // Removing the entry also discards an unfinished line, which therefore never
                // reaches m_linhas.
                if (n <= 0) {
                    close(fds[i].fd);
                    m_conexoes.erase(fds[i].fd);
                    continue;
                }
                std::string& resto = m_conexoes[fds[i].fd];
                resto.append(buffer, static_cast<std::size_t>(n));
                // One read may carry several lines or part of one. With "a\nb" in the buffer, "a"
                // is recorded, "a\n" is echoed, and "b" stays until the rest of its line comes.
                for (auto fim = resto.find('\n'); fim != std::string::npos; fim = resto.find('\n')) {
                    // Recorded before the echo is sent, so whoever has received the answer is sure
                    // to find the line in linhas().
                    m_linhas.push_back(resto.substr(0, fim));
                    send(fds[i].fd, resto.data(), fim + 1, MSG_NOSIGNAL);
                    resto.erase(0, fim + 1);
                }
            }
        }
    }

    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_parar {false};
    // Guards m_conexoes and m_linhas, which the test thread and the loop share. The listening
    // socket and the port are set before the thread starts and do not change afterwards, so they
    // are read without it.
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_conexoes; // fd → bytes after its last complete line
    std::vector<std::string> m_linhas;
    std::thread m_thread;
};

// One client connection through the proxy, read with a deadline so that a held or silent peer fails the test
// instead of hanging it.
class Cliente
{
public:
    explicit Cliente(const ProxyDeTeste& proxy)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(ProxyDeTeste::kPorta);
        inet_pton(AF_INET, proxy.endereco().c_str(), &a.sin_addr);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("Cliente: não conectou a " + proxy.endereco());
    }
    ~Cliente()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    void enviar(const std::string& texto) { send(m_fd, texto.data(), texto.size(), MSG_NOSIGNAL); }

    void resetar() // as an aborted connection ends: a reset, not an end
    {
        linger l {1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close(m_fd);
        m_fd = -1;
    }

    // The next line with its end; "<fechada>" when the proxy closed or reset the connection; "<nada>" when
    // nothing came in time.
    std::string receber(std::chrono::milliseconds espera = 5s)
    {
        // The deadline is fixed once for the whole call, so a line that trickles in by pieces
        // cannot extend it.
        auto limite = std::chrono::steady_clock::now() + espera;
        for (;;) {
            // The buffer is searched before the socket is touched: when two lines arrive in one
            // read, the second is returned by the next call, even if the connection has ended
            // since.
            if (auto fim = m_resto.find('\n'); fim != std::string::npos) {
                std::string linha = m_resto.substr(0, fim + 1);
                m_resto.erase(0, fim + 1);
                return linha;
            }
            auto falta
                = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
            pollfd p {m_fd, POLLIN, 0};
            // The remaining time is checked before poll() because a negative timeout would make it
            // wait forever.
            if (falta.count() <= 0 || poll(&p, 1, static_cast<int>(falta.count())) <= 0)
                return "<nada>";
            char buffer[4096];
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            // An orderly end gives 0 and a reset gives -1; both give the same answer, and a line
            // still without its end is not reported.
            if (n <= 0)
                return "<fechada>";
            m_resto.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd = -1;
    std::string m_resto;
};

// Waits until the condition holds, or the time is up; says whether it held.
bool esperar(const std::function<bool()>& condicao, std::chrono::milliseconds limite = 5s)
{
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit. It is evaluated again about every 10 ms, so it must be cheap and repeatable.
    for (auto fim = std::chrono::steady_clock::now() + limite; !condicao();) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Both proxies lead to the same server, and each client sends the address of its own proxy.
// Counters of 1 on both show that they are kept per instance.
TEST(ProxyDeTeste, CadaInstanciaEscutaNaPorta3050DeUmLoopbackProprio)
{
    ServidorDeLinhas servidor;
    ProxyDeTeste a("127.0.0.1", servidor.porta());
    ProxyDeTeste b("127.0.0.1", servidor.porta());
    EXPECT_NE(a.endereco(), b.endereco());
    for (const ProxyDeTeste* proxy : {&a, &b}) {
        SCOPED_TRACE(proxy->endereco());
        EXPECT_EQ(proxy->endereco().rfind("127.", 0), 0u);
        EXPECT_NE(proxy->endereco(), "127.0.0.1");
        Cliente cliente(*proxy);
        cliente.enviar(proxy->endereco() + "\n");
        EXPECT_EQ(cliente.receber(), proxy->endereco() + "\n");
        EXPECT_EQ(proxy->conexoes(), 1);
        EXPECT_EQ(proxy->requisicoes(), 1);
    }
}

// Each request is a list of pieces sent 50 ms apart, each piece waiting for no answer.
struct CasoDeCorte
{
    const char* caso;
    // Counted from the moment of arming, so the "antes" exchange that comes first is not part of
    // it.
    int n;
    std::vector<std::vector<std::string>> requisicoes;
    std::vector<std::string> respostas; // what the client reads after each request
    std::vector<std::string> noServidor;
};

// The last two cases tell bursts from reads. In the fourth, "x" and "y\n" are one request; if each
// read counted, "y\n" would already be number 2 and the reply "xy\n" would be cut instead of the
// one to "z\n".
const CasoDeCorte kCasosDeCorte[] = {
    {"a primeira", 1, {{"a\n"}}, {"<fechada>"}, {"a"}},
    {"a terceira", 3, {{"a\n"}, {"b\n"}, {"c\n"}}, {"a\n", "b\n", "<fechada>"}, {"a", "b", "c"}},
    {"a segunda, mandada em pedaços", 2, {{"a\n"}, {"b", "b", "b\n"}}, {"a\n", "<fechada>"}, {"a", "bbb"}},
    {"a segunda, depois de uma em pedaços", 2, {{"x", "y\n"}, {"z\n"}}, {"xy\n", "<fechada>"}, {"xy", "z"}},
};

TEST(ProxyDeTeste, ContaRequisicoesPorRajadaEDescartaARespostaDaEnesima)
{
    for (const auto& c : kCasosDeCorte) {
        SCOPED_TRACE(c.caso);
        ServidorDeLinhas servidor;
        ProxyDeTeste proxy("127.0.0.1", servidor.porta());
        Cliente cliente(proxy);
        cliente.enviar("antes\n"); // requests before arming do not count towards n
        ASSERT_EQ(cliente.receber(), "antes\n");
        proxy.cortarNaRespostaDaRequisicao(c.n);
        std::vector<std::string> respostas;
        for (const auto& pedacos : c.requisicoes) {
            for (const auto& pedaco : pedacos) {
                cliente.enviar(pedaco);
                // The pause lets the proxy take the pieces in separate reads; sent back to back
                // they could arrive joined, and the burst rule would not be exercised.
                std::this_thread::sleep_for(50ms);
            }
            respostas.push_back(cliente.receber());
        }
        EXPECT_EQ(respostas, c.respostas);
        std::vector<std::string> esperadas {"antes"};
        esperadas.insert(esperadas.end(), c.noServidor.begin(), c.noServidor.end());
        EXPECT_EQ(servidor.linhas(), esperadas); // the dropped reply's request did arrive, whole
        // The 1 is "antes". In the case of the third request the total is 1 + 3 = 4, because the
        // request whose reply is dropped was forwarded too.
        EXPECT_EQ(proxy.requisicoes(), 1 + static_cast<int>(c.requisicoes.size()));
        EXPECT_EQ(proxy.respostasDescartadas(), 1);
        EXPECT_FALSE(proxy.algumaConexaoAberta());

        // One shot: a new connection goes past n untouched.
        Cliente outro(proxy);
        // Four requests go beyond the largest n in the table, 3, so a rule that leaked into new
        // connections would cut one of them in every case.
        for (const std::string linha : {"1\n", "2\n", "3\n", "4\n"}) {
            outro.enviar(linha);
            EXPECT_EQ(outro.receber(), linha);
        }
        EXPECT_EQ(proxy.respostasDescartadas(), 1);
    }
}

TEST(ProxyDeTeste, RegraContaEmCadaConexaoAbertaAoArmarENaoNasNovas)
{
    ServidorDeLinhas servidor;
    ProxyDeTeste proxy("127.0.0.1", servidor.porta());
    Cliente um(proxy);
    Cliente dois(proxy);
    // The answered line proves that the proxy holds the connection before the rule is armed; the
    // same goes for the second client.
    um.enviar("1a\n");
    ASSERT_EQ(um.receber(), "1a\n");
    dois.enviar("2a\n");
    ASSERT_EQ(dois.receber(), "2a\n");

    proxy.cortarNaRespostaDaRequisicao(2);
    Cliente tres(proxy);
    // One request on each: with a count shared between connections the second would already be cut.
    um.enviar("1b\n");
    EXPECT_EQ(um.receber(), "1b\n");
    dois.enviar("2b\n");
    EXPECT_EQ(dois.receber(), "2b\n");
    // Three requests pass n = 2, so this connection would be cut here if the rule also covered
    // those opened after arming.
    for (int i = 0; i < 3; ++i) {
        tres.enviar("3\n");
        EXPECT_EQ(tres.receber(), "3\n");
    }
    um.enviar("1c\n");
    EXPECT_EQ(um.receber(), "<fechada>");
    dois.enviar("2c\n");
    EXPECT_EQ(dois.receber(), "<fechada>");
    tres.enviar("3\n");
    EXPECT_EQ(tres.receber(), "3\n");
    EXPECT_EQ(proxy.respostasDescartadas(), 2);
}

TEST(ProxyDeTeste, SegurarNaoEntregaNadaEmNenhumSentidoAteSoltar)
{
    ServidorDeLinhas servidor;
    ProxyDeTeste proxy("127.0.0.1", servidor.porta());
    Cliente antiga(proxy);
    antiga.enviar("antes\n");
    ASSERT_EQ(antiga.receber(), "antes\n");

    proxy.segurar();
    antiga.enviar("segurada\n");
    // Sent while the held line has not reached the server, so after the release the client must
    // read this text first and the echo of its own line second.
    servidor.empurrar("do servidor\n");
    Cliente nova(proxy); // accepted, but waits like the others
    nova.enviar("nova\n");
    // 9 bytes of "segurada\n" plus 5 of "nova\n" make 14. The bytes pushed by the server are not
    // counted, since bytesRetidos() covers the client side alone.
    EXPECT_TRUE(esperar([&] { return proxy.bytesRetidos() == std::string("segurada\nnova\n").size(); }));
    // The 300 ms give a leak time to show on both connections, which is why 10 ms are enough for
    // the next check.
    EXPECT_EQ(antiga.receber(300ms), "<nada>");
    EXPECT_EQ(nova.receber(10ms), "<nada>");
    EXPECT_EQ(servidor.linhas(), std::vector<std::string> {"antes"});
    EXPECT_EQ(proxy.conexoes(), 2);
    // Still just "antes": a held request counts when it is forwarded, so the total becomes 3 only
    // after the release.
    EXPECT_EQ(proxy.requisicoes(), 1);

    proxy.soltar();
    EXPECT_EQ(antiga.receber(), "do servidor\n");
    EXPECT_EQ(antiga.receber(), "segurada\n");
    EXPECT_EQ(nova.receber(), "nova\n");
    EXPECT_EQ(proxy.requisicoes(), 3);
    EXPECT_EQ(proxy.bytesRetidos(), 0u);
}

TEST(ProxyDeTeste, CortarResetaAsConexoesAbertasEContinuaAceitando)
{
    ServidorDeLinhas servidor;
    ProxyDeTeste proxy("127.0.0.1", servidor.porta());
    Cliente um(proxy);
    Cliente dois(proxy);
    um.enviar("um\n");
    ASSERT_EQ(um.receber(), "um\n");
    dois.enviar("dois\n");
    ASSERT_EQ(dois.receber(), "dois\n");
    ASSERT_EQ(servidor.abertas(), 2);

    proxy.cortar();
    EXPECT_FALSE(proxy.algumaConexaoAberta());
    // A short wait is enough, because the reset has already been made when cortar() returns.
    EXPECT_EQ(um.receber(100ms), "<fechada>");
    EXPECT_EQ(dois.receber(100ms), "<fechada>");
    EXPECT_TRUE(esperar([&] { return servidor.abertas() == 0; })); // the server side went too

    Cliente tres(proxy);
    tres.enviar("tres\n");
    EXPECT_EQ(tres.receber(), "tres\n");
    EXPECT_TRUE(proxy.algumaConexaoAberta());
}

TEST(ProxyDeTeste, FimDeUmLadoPassaAdianteEOOutroAindaFala)
{
    ServidorDeLinhas servidor;
    ProxyDeTeste proxy("127.0.0.1", servidor.porta());
    Cliente cliente(proxy);
    cliente.enviar("oi\n");
    ASSERT_EQ(cliente.receber(), "oi\n");

    servidor.empurrar("tchau\n");
    servidor.encerrarEnvio();
    EXPECT_EQ(cliente.receber(), "tchau\n");
    EXPECT_EQ(cliente.receber(), "<fechada>");
    cliente.enviar("depois\n");
    ASSERT_TRUE(esperar([&] { return servidor.linhas().size() == 2; }));
    EXPECT_EQ(servidor.linhas(), (std::vector<std::string> {"oi", "depois"}));
    EXPECT_TRUE(proxy.algumaConexaoAberta());
}

// A client dead while held: its last request reaches the server, then its end; asked to, the end waits for the
// server's answer, and so never comes after a request the server cannot answer (sent in part).
struct CasoDeFimDoCliente
{
    const char* caso;
    const char* ultima;
    bool fimDepoisDaResposta;
    bool fimChega;
};

const CasoDeFimDoCliente kCasosDeFimDoCliente[] = {
    {"logo", "meia", false, true},
    {"depois da resposta", "inteira\n", true, true},
    {"sem resposta", "meia", true, false},
};

TEST(ProxyDeTeste, FimDoClienteMortoDepoisDaUltimaRequisicao)
{
    for (const auto& k : kCasosDeFimDoCliente) {
        SCOPED_TRACE(k.caso);
        ServidorDeLinhas servidor;
        ProxyDeTeste proxy("127.0.0.1", servidor.porta());
        {
            Cliente cliente(proxy);
            cliente.enviar("oi\n");
            ASSERT_EQ(cliente.receber(), "oi\n");
            proxy.segurar();
            cliente.enviar(k.ultima);
            ASSERT_TRUE(esperar([&] { return proxy.bytesRetidos() == std::string(k.ultima).size(); }));
        }
        proxy.soltar(k.fimDepoisDaResposta);
        if (k.fimChega) {
            EXPECT_TRUE(esperar([&] { return servidor.abertas() == 0 && !proxy.algumaConexaoAberta(); }));
        } else {
            EXPECT_FALSE(esperar([&] { return servidor.abertas() == 0; }, 300ms));
            EXPECT_TRUE(proxy.algumaConexaoAberta());
        }
        const std::string ultima = k.ultima;
        if (ultima.back() == '\n') {
            EXPECT_EQ(servidor.linhas(), (std::vector<std::string> {"oi", ultima.substr(0, ultima.size() - 1)}));
        }
    }
}

TEST(ProxyDeTeste, RecusarNovasFechaAsQueChegamESoElas)
{
    ServidorDeLinhas servidor;
    ProxyDeTeste proxy("127.0.0.1", servidor.porta());
    Cliente antiga(proxy);
    antiga.enviar("antiga\n");
    ASSERT_EQ(antiga.receber(), "antiga\n");

    proxy.recusarNovas(true);
    // The handshake succeeds even for a refused connection, so the constructor does not throw and
    // the refusal appears at the first read.
    Cliente recusada(proxy);
    EXPECT_EQ(recusada.receber(), "<fechada>");
    antiga.enviar("ainda\n");
    EXPECT_EQ(antiga.receber(), "ainda\n");
    EXPECT_EQ(proxy.conexoes(), 2);

    proxy.recusarNovas(false);
    Cliente aceita(proxy);
    aceita.enviar("aceita\n");
    EXPECT_EQ(aceita.receber(), "aceita\n");
    EXPECT_EQ(servidor.linhas(), (std::vector<std::string> {"antiga", "ainda", "aceita"}));
}

// A hold on the next connection's n-th request: before the server sees it, or with its reply held; released
// with the client alive (it hears the reply) or dead, closed or reset as a program's abort leaves it (the server
// still gets what it had sent, then its end).
struct CasoDeRetencao
{
    const char* caso;
    int n;
    bool depoisDaResposta;
    bool clienteMorto;
    bool resetado = false;
    bool fimDepoisDaResposta = false; // soltar(true): the dead client's end waits for the server's answer
};

const CasoDeRetencao kCasosDeRetencao[] = {
    {"antes, a primeira", 1, false, false},
    {"antes, a terceira, cliente morto", 3, false, true},
    {"antes, a terceira, cliente resetado", 3, false, true, true},
    {"antes, a terceira, cliente resetado, fim depois da resposta", 3, false, true, true, true},
    {"antes, a terceira, cliente morto, fim depois da resposta", 3, false, true, false, true},
    {"depois da resposta, a segunda", 2, true, false},
    {"depois da resposta, a segunda, cliente morto", 2, true, true},
};

TEST(ProxyDeTeste, SegurarNaRequisicaoDaProximaConexaoAteSoltar)
{
    for (const auto& c : kCasosDeRetencao) {
        SCOPED_TRACE(c.caso);
        ServidorDeLinhas servidor;
        ProxyDeTeste proxy("127.0.0.1", servidor.porta());
        Cliente antiga(proxy); // open before arming: never held
        antiga.enviar("antiga\n");
        ASSERT_EQ(antiga.receber(), "antiga\n");

        proxy.segurarNaRequisicao(c.n, c.depoisDaResposta);
        auto cliente = std::make_unique<Cliente>(proxy);
        for (int i = 1; i < c.n; ++i) {
            cliente->enviar("antes\n");
            ASSERT_EQ(cliente->receber(), "antes\n");
        }
        EXPECT_FALSE(proxy.retido());
        cliente->enviar("retida\n");
        ASSERT_TRUE(proxy.esperarRetencao(5s));
        EXPECT_EQ(proxy.requisicaoRetida(), c.n);
        const std::vector<std::string> antes(static_cast<std::size_t>(c.n - 1), "antes");
        std::vector<std::string> vistas {"antiga"};
        vistas.insert(vistas.end(), antes.begin(), antes.end());
        if (c.depoisDaResposta)
            vistas.push_back("retida");
        EXPECT_EQ(servidor.linhas(), vistas);
        EXPECT_EQ(cliente->receber(50ms), "<nada>");

        // Only that connection waits, and only once.
        antiga.enviar("ainda\n");
        EXPECT_EQ(antiga.receber(), "ainda\n");
        {
            Cliente nova(proxy);
            for (int i = 0; i < c.n + 1; ++i) {
                nova.enviar("nova\n");
                EXPECT_EQ(nova.receber(), "nova\n");
            }
        }
        EXPECT_EQ(proxy.requisicaoRetida(), c.n);

        if (c.resetado)
            cliente->resetar();
        if (c.clienteMorto)
            cliente.reset();
        proxy.soltar(c.fimDepoisDaResposta);
        EXPECT_FALSE(proxy.retido());
        if (!c.clienteMorto) {
            EXPECT_EQ(cliente->receber(), "retida\n");
            cliente->enviar("depois\n");
            EXPECT_EQ(cliente->receber(), "depois\n");
            EXPECT_EQ(proxy.requisicaoRetida(), 0);
        } else {
            // The request reaches the server whole, then the end: only the old connection is left open.
            EXPECT_TRUE(esperar([&] { return servidor.abertas() == 1; }));
            const auto linhas = servidor.linhas();
            EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "retida"), 1);
        }
    }
}

TEST(ProxyDeTeste, SegurarCadaRequisicaoAPartirDaEnesimaUmaDeCadaVez)
{
    for (bool depois : {false, true}) {
        SCOPED_TRACE(depois ? "depois da resposta" : "antes");
        ServidorDeLinhas servidor;
        ProxyDeTeste proxy("127.0.0.1", servidor.porta());
        // Armed before the client connects, because the hold belongs to the next connection
        // accepted.
        proxy.segurarNaRequisicao(2, depois, true);
        Cliente cliente(proxy);
        cliente.enviar("1\n");
        ASSERT_EQ(cliente.receber(), "1\n");
        for (int i = 2; i <= 4; ++i) {
            const std::string linha = std::to_string(i);
            cliente.enviar(linha + "\n");
            ASSERT_TRUE(proxy.esperarRetencao(5s));
            EXPECT_EQ(proxy.requisicaoRetida(), i);
            // At i = 2 the server has 1 line when the hold comes before it and 2 when the reply is
            // held. Each release lets a single request through, so the pattern repeats for 3 and
            // 4.
            EXPECT_EQ(servidor.linhas().size(), static_cast<std::size_t>(depois ? i : i - 1));
            proxy.soltar();
            EXPECT_EQ(cliente.receber(), linha + "\n");
        }
    }
}

// Through the real server, with the program's own data layer.
class ProxyComFirebird : public ::testing::Test
{
protected:
    // One database serves the whole suite, so the table is created once and each test only empties
    // it.
    static void SetUpTestSuite()
    {
        s_db = new TestDatabase();
        s_db->runScript("CREATE TABLE PESSOAS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20));\nCOMMIT;\n");
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Tests reuse the same IDs on a primary key, so a row left by an earlier one would make an
    // insert fail for the wrong reason.
    void SetUp() override { s_db->execute("DELETE FROM PESSOAS"); }

    static std::int64_t contar() { return s_db->scalar("SELECT COUNT(*) FROM PESSOAS").asInteger(); }

    static TestDatabase* s_db;
};

TestDatabase* ProxyComFirebird::s_db = nullptr;

// RDB$DATABASE is a system table with exactly one row, so the answer is 1 whatever the test table
// holds.
std::int64_t umDaBase(db::Connection& connection)
{
    db::Query q(connection);
    q.setSql("SELECT 1 AS UM FROM RDB$DATABASE");
    q.open();
    return q.fieldByName("UM").asInteger();
}

// Checks the setup the other Firebird tests rest on. If the address in the parameters were
// ignored, the proxy would count no connection, and the attempt made while it refuses would
// succeed.
TEST_F(ProxyComFirebird, ConsultaPassaPeloProxyENaoPorOutroCaminho)
{
    ProxyDeTeste proxy;
    ConexaoDeTeste c(s_db->params(proxy.endereco()));
    EXPECT_EQ(umDaBase(c.connection), 1);
    EXPECT_EQ(proxy.conexoes(), 1);
    EXPECT_GE(proxy.requisicoes(), 2); // the attachment's own, then the statement's

    proxy.recusarNovas(true);
    EXPECT_THROW(ConexaoDeTeste(s_db->params(proxy.endereco())), db::DbError);
}

TEST_F(ProxyComFirebird, CortarDerrubaAConexaoEUmaNovaFunciona)
{
    ProxyDeTeste proxy;
    ConexaoDeTeste c(s_db->params(proxy.endereco()));
    db::Query q(c.connection);
    q.setTransaction(&c.TransReadWrite);
    q.setSql("INSERT INTO PESSOAS (ID, NOME) VALUES (:ID, 'cortada')");
    q.paramByName("ID").setInteger(1);
    q.execSql();

    proxy.cortar();
    q.paramByName("ID").setInteger(2);
    try {
        q.execSql(); // a write, prepared already: the layer repeats only reads and unsent steps
        ADD_FAILURE() << "gravou numa conexão cortada";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
        EXPECT_NE(std::string(e.what()).find("A conexão com o banco de dados foi perdida"), std::string::npos)
            << e.what();
    }
    // Row 1 was committed with its own statement before the cut; row 2 never reached the table.
    EXPECT_EQ(contar(), 1);

    ConexaoDeTeste nova(s_db->params(proxy.endereco()));
    EXPECT_EQ(umDaBase(nova.connection), 1);
    // The one that was cut and the new one. A silent reconnection by the data layer after the cut
    // would make it 3.
    EXPECT_EQ(proxy.conexoes(), 2);
}

TEST_F(ProxyComFirebird, SegurarPrendeAInstrucaoAteSoltar)
{
    ProxyDeTeste proxy;
    ConexaoDeTeste c(s_db->params(proxy.endereco()));
    proxy.segurar();
    // The call blocks while the proxy holds, so it runs on another thread and this one stays free
    // to watch and release. The future's destructor waits for that thread, so the release must
    // come before leaving the scope.
    auto resultado = std::async(std::launch::async, [&] { return umDaBase(c.connection); });
    // Only non-fatal checks while holding: returning early would leave the connection stuck in its destructor.
    EXPECT_TRUE(esperar([&] { return proxy.bytesRetidos() > 0; }));
    EXPECT_EQ(resultado.wait_for(300ms), std::future_status::timeout);
    proxy.soltar();
    ASSERT_EQ(resultado.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(resultado.get(), 1);
}

// fb_cancel_abort from another thread closes the client's side at once and the stuck call fails as a lost
// connection; the request already sent is not withdrawn: if the network comes back, the server runs it.
struct CasoDeAbort
{
    const char* caso;
    bool cortarAntesDeSoltar;
    std::int64_t linhas;
};

// In both cases the client sees a lost connection; the difference is on the server. Released, the
// waiting INSERT runs and commits, giving 1 row; cut first, its bytes are never forwarded, giving
// 0.
const CasoDeAbort kCasosDeAbort[] = {
    {"a rede volta", false, 1},
    {"a conexão cai antes", true, 0},
};

TEST_F(ProxyComFirebird, AbortDeOutraThreadSoltaAInstrucaoPresaMasNaoARetira)
{
    for (const auto& k : kCasosDeAbort) {
        SCOPED_TRACE(k.caso);
        s_db->execute("DELETE FROM PESSOAS");
        ProxyDeTeste proxy;
        ConexaoDeTeste c(s_db->params(proxy.endereco()));
        db::Query q(c.connection);
        q.setTransaction(&c.TransReadWrite); // the server commits with the statement
        q.setSql("INSERT INTO PESSOAS (ID, NOME) VALUES (7, 'abortada')");
        q.prepare();
        Firebird::IAttachment* attachment = c.connection.attachment();
        const std::string anexo = std::to_string(c.connection.attachmentId());

        proxy.segurar();
        auto inserir = std::async(std::launch::async, [&]() -> std::string {
            try {
                q.execSql();
                return "gravou";
            } catch (const db::DbError& e) {
                return e.isConnectionLost() ? "conexão perdida" : e.what();
            }
        });
        EXPECT_TRUE(esperar([&] { return proxy.bytesRetidos() > 0; })); // the INSERT has left the client
        EXPECT_EQ(inserir.wait_for(300ms), std::future_status::timeout);
        db::Status status;
        attachment->cancelOperation(&status, fb_cancel_abort);
        EXPECT_EQ(inserir.wait_for(2s), std::future_status::ready);
        if (k.cortarAntesDeSoltar)
            proxy.cortar();
        proxy.soltar(true); // the INSERT is one small packet, sent whole
        EXPECT_EQ(inserir.get(), "conexão perdida");

        // The server learns of the end only after running what was waiting: the rows are counted once it has let
        // the attachment go, not when the proxy has (the proxy may be done with both sides before the server is).
        ASSERT_TRUE(esperar(
            [&] {
                return s_db->scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + anexo)
                           .asInteger()
                    == 0;
            },
            60s));
        EXPECT_EQ(contar(), k.linhas);
    }
}

// The recipe for "the server committed, the client never heard of it": prepare the statement first, so that
// the INSERT is request 1 and the COMMIT request 2. Unprepared, the preparation is one request more (the statement's
// allocation travels in the same burst).
struct CasoDeRespostaPerdida
{
    const char* caso;
    bool preparar;
    int n;
    const char* falhou;
    std::int64_t linhas;
};

// Losing the reply to the INSERT leaves a transaction that was never committed, so the server
// rolls it back and 0 rows remain. Without preparing, the requests are preparation 1, INSERT 2 and
// COMMIT 3, hence n = 3.
const CasoDeRespostaPerdida kCasosDeRespostaPerdida[] = {
    {"resposta do INSERT", true, 1, "INSERT", 0},
    {"resposta do COMMIT", true, 2, "COMMIT", 1},
    {"resposta do COMMIT, sem preparar antes", false, 3, "COMMIT", 1},
};

TEST_F(ProxyComFirebird, CommitFeitoNoServidorComARespostaPerdida)
{
    for (const auto& k : kCasosDeRespostaPerdida) {
        SCOPED_TRACE(k.caso);
        s_db->execute("DELETE FROM PESSOAS");
        ProxyDeTeste proxy;
        ConexaoDeTeste c(s_db->params(proxy.endereco()));
        db::Transaction t(c.connection);
        // With automatic commit off, the INSERT and the COMMIT are separate requests, and the
        // table can choose which reply gets lost.
        t.setAutoCommit(false);
        t.start();
        db::Query q(c.connection);
        q.setTransaction(&t);
        q.setSql("INSERT INTO PESSOAS (ID, NOME) VALUES (1, 'confirmada')");
        if (k.preparar)
            q.prepare();

        proxy.cortarNaRespostaDaRequisicao(k.n);
        // Holds the name of the step in progress: each is written before its call, so an exception
        // leaves the one that threw, and "nada" returns only if both succeed.
        std::string falhou = "nada";
        try {
            falhou = "INSERT";
            q.execSql();
            falhou = "COMMIT";
            t.commit();
            falhou = "nada";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.what();
        }
        EXPECT_EQ(falhou, k.falhou);
        EXPECT_EQ(proxy.respostasDescartadas(), 1);
        EXPECT_EQ(contar(), k.linhas); // through a connection of its own, straight to the server
    }
}

} // namespace
