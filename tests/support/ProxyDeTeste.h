#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A TCP proxy for fault tests. The program always connects to port 3050 of the configured host, so the proxy
// listens on port 3050 of a loopback address of its own (127.a.b.c) and forwards every connection it accepts to
// a target. It sees only bytes and their order, never the protocol (the Firebird wire is encrypted).
//
// A request is a burst of client bytes: the first client bytes of a connection, or client bytes that follow server
// bytes. Client bytes with no server bytes since the previous ones belong to the same request.
//
// Control calls are safe from any thread and have taken effect when they return.
class ProxyDeTeste
{
public:
    static constexpr int kPorta = 3050;

    explicit ProxyDeTeste(std::string destinoHost = "127.0.0.1", int destinoPorta = 3050); // throws if it cannot listen
    ~ProxyDeTeste();
    ProxyDeTeste(const ProxyDeTeste&) = delete;
    ProxyDeTeste& operator=(const ProxyDeTeste&) = delete;

    // The loopback address it listens on, port kPorta: "127.0.7.3".
    const std::string& endereco() const { return m_endereco; }

    // A silent network: nothing more is read or forwarded in either direction until soltar(). Connections stay
    // open and bytes wait in the kernel; new connections are accepted and wait as well.
    void segurar();
    // Ends segurar() and any request or reply held by segurarNaRequisicao(): what waited goes on, in order (a
    // dead client's last request reaches the server, then its end). An end that comes right behind a request may
    // reach the server before it has taken the request up, and the server then drops the request or runs it as its
    // threads happen to go (seen under load). With fimDepoisDaResposta, until the next segurar(), a dead client's
    // end waits for the server's answer to its last request, which then always runs: only for a request known to
    // have been sent whole, since the server never answers part of one.
    void soltar(bool fimDepoisDaResposta = false);

    // One shot, on the next connection accepted: its n-th request (n >= 1, counted from its first) is held whole.
    // Without depoisDaResposta it waits before the server sees a byte of it; with it, the server gets it and its
    // reply waits, the client hearing nothing. Until soltar() that connection is frozen: nothing is read or
    // forwarded on either side, and a client that dies meanwhile is noticed only after. With eAsSeguintes every
    // later request of that connection is held the same way, each until its own soltar().
    void segurarNaRequisicao(int n, bool depoisDaResposta, bool eAsSeguintes = false);
    // A request or reply held by segurarNaRequisicao() now.
    bool retido() const;
    // Its number on its connection; 0 when none is held.
    int requisicaoRetida() const;
    // Waits until one is held or the time is up; says whether one is.
    bool esperarRetencao(std::chrono::milliseconds limite) const;

    // Resets every open connection on both sides at once; new connections are forwarded as usual.
    void cortar();

    // One shot, on each connection open now: the n-th request from now on (n >= 1) reaches the server in full,
    // and when its reply arrives the reply is dropped and the connection reset. The server did the work; the
    // client never hears of it.
    void cortarNaRespostaDaRequisicao(int n);

    // While on, every new connection is reset as soon as it is accepted.
    void recusarNovas(bool recusar);

    int requisicoes() const; // requests forwarded so far, all connections together
    int conexoes() const; // connections accepted so far, refused ones included
    int respostasDescartadas() const; // replies dropped by cortarNaRespostaDaRequisicao
    bool algumaConexaoAberta() const;
    // Client bytes the proxy has not passed on yet, most of them waiting in the kernel while holding: a test
    // knows by it that a held call has really sent its request.
    std::size_t bytesRetidos() const;

private:
    struct Par;

    void laco();
    void aceitar();
    void concluirConexao(Par& par);
    void lerDoCliente(Par& par);
    void lerDoServidor(Par& par);
    bool enviarPendente(Par& par, bool paraServidor);
    static void fechar(Par& par, bool comReset);
    static void encerrar(Par& par, bool peloServidor, bool reset);
    void esperarVolta(std::unique_lock<std::mutex>& lock);
    void acordar() const;

    std::string m_endereco;
    std::uint32_t m_destino = 0; // IPv4, network order
    std::uint16_t m_destinoPorta = 0;
    int m_escuta = -1;
    int m_despertador = -1; // eventfd that wakes poll() for control calls

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_voltaConcluida;
    std::vector<std::unique_ptr<Par>> m_pares;
    bool m_segurando = false;
    bool m_fimDepoisDaResposta = false;
    bool m_recusando = false;
    bool m_cortarTodos = false;
    bool m_parar = false;
    std::uint64_t m_voltas = 0; // poll loop iterations finished, for control calls that wait for one
    // The hold armed for the next connection accepted: which request (0: none), and how.
    int m_reterProxima = 0;
    bool m_reterDepois = false;
    bool m_reterSeguintes = false;
    int m_requisicoes = 0;
    int m_conexoes = 0;
    int m_descartadas = 0;

    std::thread m_thread;
};

} // namespace testsupport
