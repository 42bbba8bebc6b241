#include "tests/support/ProxyDeTeste.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace testsupport {

struct ProxyDeTeste::Par
{
    int cliente = -1;
    int servidor = -1;
    bool conectando = true; // the connection to the target is still being made
    // Bytes read but not yet written; a side is read again only when its bytes are all out.
    std::string paraServidor;
    std::string paraCliente;
    std::size_t enviadosAoServidor = 0;
    std::size_t enviadosAoCliente = 0;
    bool clienteFalando = false; // client bytes arrived since the last server bytes
    bool clienteEncerrou = false; // sent its end: nothing more to read from it
    bool fimAdiado = false; // the client ended with a request unanswered: its end waits for the server's answer
    bool servidorEncerrou = false;
    // The reply-dropping rule: requests counted since it was armed, and which one loses its reply (0: none).
    int regraAlvo = 0;
    int regraContadas = 0;
    bool regraRecemArmada = false;
    // The hold of segurarNaRequisicao(): requests of this connection so far, the first to hold (0: none), how,
    // and the one held now (0: none), during which the pair is left out of poll() altogether.
    int requisicoes = 0;
    int reter = 0;
    bool reterDepois = false;
    bool reterSeguintes = false;
    int retida = 0;
    bool fechado = false;

    bool reterEsta() const { return reter > 0 && (requisicoes == reter || (reterSeguintes && requisicoes > reter)); }
};

namespace {

    std::system_error erroDoSistema(const char* onde)
    {
        return std::system_error(errno, std::generic_category(), std::string("ProxyDeTeste: ") + onde);
    }

    void ligar(int fd, int nivel, int opcao)
    {
        int um = 1;
        setsockopt(fd, nivel, opcao, &um, sizeof um);
    }

    // Closing with a zero linger sends a reset: the peer learns at once, and no TIME_WAIT is left behind.
    void resetar(int fd)
    {
        if (fd < 0)
            return;
        linger l {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close(fd);
    }

    sockaddr_in enderecoIpv4(std::uint32_t ip, std::uint16_t porta)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ip;
        a.sin_port = htons(porta);
        return a;
    }

    // All of 127.0.0.0/8 reaches the loopback interface. 127.a.b.c with a, c in 1..254 keeps clear of 127.0.0.1
    // and of the broadcast-like addresses; the first choice depends on the process and the instance, so parallel test
    // processes rarely collide, and a collision only costs a retry.
    int escutarEmLoopbackProprio(std::string& endereco)
    {
        static std::atomic<std::uint32_t> s_instancias {0};
        constexpr std::uint32_t kPorC = 254;
        constexpr std::uint32_t kPorB = 256 * kPorC;
        constexpr std::uint32_t kEspaco = 254 * kPorB;
        std::uint32_t instancia = s_instancias++;
        std::uint32_t base = (static_cast<std::uint32_t>(getpid()) + (instancia << 22)) % kEspaco;
        for (std::uint32_t tentativa = 0; tentativa < 4096; ++tentativa) {
            std::uint32_t k = (base + tentativa) % kEspaco;
            std::uint32_t ip = (127u << 24) | ((1 + k / kPorB) << 16) | (((k / kPorC) % 256) << 8) | (1 + k % kPorC);
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                throw erroDoSistema("socket");
            ligar(fd, SOL_SOCKET, SO_REUSEADDR);
            sockaddr_in a = enderecoIpv4(htonl(ip), ProxyDeTeste::kPorta);
            // With SO_REUSEADDR a second bind can succeed and only listen() notice the address is taken.
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 64) == 0) {
                char texto[INET_ADDRSTRLEN];
                inet_ntop(AF_INET, &a.sin_addr, texto, sizeof texto);
                endereco = texto;
                return fd;
            }
            int erro = errno;
            close(fd);
            if (erro != EADDRINUSE) {
                errno = erro;
                throw erroDoSistema("bind/listen");
            }
        }
        throw std::runtime_error("ProxyDeTeste: nenhum endereço de loopback livre");
    }

    std::uint32_t resolver(const std::string& host)
    {
        addrinfo dica {};
        dica.ai_family = AF_INET;
        dica.ai_socktype = SOCK_STREAM;
        addrinfo* lista = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &dica, &lista) != 0 || !lista)
            throw std::runtime_error("ProxyDeTeste: destino desconhecido: " + host);
        std::uint32_t ip = reinterpret_cast<sockaddr_in*>(lista->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(lista);
        return ip;
    }

} // namespace

ProxyDeTeste::ProxyDeTeste(std::string destinoHost, int destinoPorta)
    : m_destino(resolver(destinoHost))
    , m_destinoPorta(static_cast<std::uint16_t>(destinoPorta))
{
    m_despertador = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_despertador < 0)
        throw erroDoSistema("eventfd");
    try {
        m_escuta = escutarEmLoopbackProprio(m_endereco);
        m_thread = std::thread([this] { laco(); });
    } catch (...) {
        if (m_escuta >= 0)
            close(m_escuta);
        close(m_despertador);
        throw;
    }
}

ProxyDeTeste::~ProxyDeTeste()
{
    try {
        {
            std::lock_guard lock(m_mutex);
            m_parar = true;
        }
        acordar();
        if (m_thread.joinable())
            m_thread.join();
    } catch (...) {
        // join failing leaves nothing we could do better than closing what we own.
    }
    for (auto& par : m_pares) {
        resetar(par->cliente);
        resetar(par->servidor);
    }
    close(m_escuta);
    close(m_despertador);
}

void ProxyDeTeste::acordar() const
{
    std::uint64_t um = 1;
    ssize_t r = write(m_despertador, &um, sizeof um);
    (void)r; // a full counter already wakes poll()
}

// The control thread holds the lock, so the loop is in poll() or waiting for the lock: its next pass, which sees
// what was just set, is the one that ends with m_voltas past the current value.
void ProxyDeTeste::esperarVolta(std::unique_lock<std::mutex>& lock)
{
    std::uint64_t alvo = m_voltas + 1;
    acordar();
    m_voltaConcluida.wait(lock, [&] { return m_voltas >= alvo || m_parar; });
}

void ProxyDeTeste::segurar()
{
    std::unique_lock lock(m_mutex);
    m_segurando = true;
    m_fimDepoisDaResposta = false;
    esperarVolta(lock);
}

void ProxyDeTeste::soltar(bool fimDepoisDaResposta)
{
    std::unique_lock lock(m_mutex);
    m_segurando = false;
    m_fimDepoisDaResposta = fimDepoisDaResposta;
    for (auto& par : m_pares)
        par->retida = 0;
    esperarVolta(lock);
}

void ProxyDeTeste::segurarNaRequisicao(int n, bool depoisDaResposta, bool eAsSeguintes)
{
    if (n < 1)
        throw std::invalid_argument("ProxyDeTeste: a requisição conta a partir de 1");
    std::unique_lock lock(m_mutex);
    m_reterProxima = n;
    m_reterDepois = depoisDaResposta;
    m_reterSeguintes = eAsSeguintes;
    esperarVolta(lock);
}

bool ProxyDeTeste::retido() const
{
    return requisicaoRetida() > 0;
}

int ProxyDeTeste::requisicaoRetida() const
{
    std::lock_guard lock(m_mutex);
    for (const auto& par : m_pares)
        if (par->retida)
            return par->retida;
    return 0;
}

bool ProxyDeTeste::esperarRetencao(std::chrono::milliseconds limite) const
{
    std::unique_lock lock(m_mutex);
    return m_voltaConcluida.wait_for(lock, limite, [&] {
        for (const auto& par : m_pares)
            if (par->retida)
                return true;
        return m_parar;
    }) && !m_parar;
}

void ProxyDeTeste::cortar()
{
    std::unique_lock lock(m_mutex);
    m_cortarTodos = true;
    esperarVolta(lock);
}

void ProxyDeTeste::cortarNaRespostaDaRequisicao(int n)
{
    if (n < 1)
        throw std::invalid_argument("ProxyDeTeste: a requisição conta a partir de 1");
    std::unique_lock lock(m_mutex);
    for (auto& par : m_pares) {
        par->regraAlvo = n;
        par->regraContadas = 0;
        par->regraRecemArmada = true;
    }
    esperarVolta(lock);
}

void ProxyDeTeste::recusarNovas(bool recusar)
{
    std::unique_lock lock(m_mutex);
    m_recusando = recusar;
    esperarVolta(lock);
}

int ProxyDeTeste::requisicoes() const
{
    std::lock_guard lock(m_mutex);
    return m_requisicoes;
}

int ProxyDeTeste::conexoes() const
{
    std::lock_guard lock(m_mutex);
    return m_conexoes;
}

int ProxyDeTeste::respostasDescartadas() const
{
    std::lock_guard lock(m_mutex);
    return m_descartadas;
}

bool ProxyDeTeste::algumaConexaoAberta() const
{
    std::lock_guard lock(m_mutex);
    return !m_pares.empty();
}

std::size_t ProxyDeTeste::bytesRetidos() const
{
    std::lock_guard lock(m_mutex); // sockets are closed only under the lock
    std::size_t total = 0;
    for (const auto& par : m_pares) {
        int naFila = 0;
        if (ioctl(par->cliente, FIONREAD, &naFila) == 0 && naFila > 0)
            total += static_cast<std::size_t>(naFila);
        total += par->paraServidor.size() - par->enviadosAoServidor;
    }
    return total;
}

void ProxyDeTeste::fechar(Par& par, bool comReset)
{
    if (comReset) {
        resetar(par.cliente);
        resetar(par.servidor);
    } else {
        close(par.cliente);
        close(par.servidor);
    }
    par.cliente = par.servidor = -1;
    par.fechado = true;
}

// An end passes on as an end (the other side may still answer), a reset as a reset. A side is read only when
// nothing it sent is waiting, so no bytes are left behind.
void ProxyDeTeste::encerrar(Par& par, bool peloServidor, bool reset)
{
    if (reset) {
        fechar(par, true);
        return;
    }
    (peloServidor ? par.servidorEncerrou : par.clienteEncerrou) = true;
    if (par.clienteEncerrou && par.servidorEncerrou)
        fechar(par, false);
    else
        shutdown(peloServidor ? par.cliente : par.servidor, SHUT_WR);
}

void ProxyDeTeste::laco()
{
    std::vector<pollfd> fds;
    std::vector<std::pair<Par*, bool>> donos; // for fds[2 + i]: its pair, and whether it is the server side
    std::unique_lock lock(m_mutex);
    for (;;) {
        fds.assign({{m_despertador, POLLIN, 0}, {m_escuta, POLLIN, 0}});
        donos.clear();
        for (auto& par : m_pares) {
            if (par->retida) {
                // Frozen whole: not even a peer's end is looked at until soltar().
                fds.push_back({-1, 0, 0});
                donos.emplace_back(par.get(), false);
                fds.push_back({-1, 0, 0});
                donos.emplace_back(par.get(), true);
                continue;
            }
            short cliente = 0;
            short servidor = 0;
            if (par->conectando) {
                servidor = POLLOUT;
            } else if (!m_segurando) {
                // Back-pressure: a side is read only when what it sent before has been written out.
                if (!par->paraServidor.empty())
                    servidor |= POLLOUT;
                else if (!par->clienteEncerrou && !par->fimAdiado)
                    cliente |= POLLIN;
                if (!par->paraCliente.empty())
                    cliente |= POLLOUT;
                else if (!par->servidorEncerrou)
                    servidor |= POLLIN;
            }
            // A client that has ended is looked at again only to hand it the server's answer.
            const bool clienteFora = par->clienteEncerrou && par->paraCliente.empty();
            fds.push_back({clienteFora ? -1 : par->cliente, cliente, 0});
            donos.emplace_back(par.get(), false);
            fds.push_back({par->servidor, servidor, 0});
            donos.emplace_back(par.get(), true);
        }

        lock.unlock();
        int prontos = poll(fds.data(), fds.size(), -1);
        lock.lock();
        if (m_parar)
            break;
        if (prontos > 0) {
            if (fds[0].revents) {
                std::uint64_t contador;
                ssize_t r = read(m_despertador, &contador, sizeof contador);
                (void)r;
            }
            if (fds[1].revents & POLLIN)
                aceitar();
            for (std::size_t i = 2; i < fds.size(); ++i) {
                auto [par, ladoServidor] = donos[i - 2];
                short ev = fds[i].revents;
                if (par->fechado || ev == 0)
                    continue;
                if (ladoServidor && par->conectando) {
                    concluirConexao(*par);
                    continue;
                }
                if (ev & POLLNVAL) {
                    fechar(*par, true);
                    continue;
                }
                if (m_segurando) {
                    // Nothing is read while holding; a peer that resets meanwhile ends the pair.
                    if (ev & (POLLERR | POLLHUP))
                        fechar(*par, true);
                    continue;
                }
                if ((ev & POLLOUT) && !enviarPendente(*par, ladoServidor))
                    continue;
                bool podeLer = ladoServidor ? par->paraCliente.empty() : par->paraServidor.empty();
                if ((ev & (POLLIN | POLLERR | POLLHUP)) && podeLer)
                    ladoServidor ? lerDoServidor(*par) : lerDoCliente(*par);
                else if ((ev & (POLLERR | POLLHUP)) && ladoServidor)
                    fechar(*par, true); // bytes still waiting for a client that is gone
                else if (ev & (POLLERR | POLLHUP)) {
                    // A client gone with a request on its way: the request still reaches the server, then an end,
                    // as the network delivers what it had before the reset.
                    if (enviarPendente(*par, true) && par->paraServidor.empty() && !par->fechado) {
                        par->clienteEncerrou = true;
                        if (m_fimDepoisDaResposta)
                            par->fimAdiado = true; // lerDoServidor passes it on with the answer
                        else
                            shutdown(par->servidor, SHUT_WR);
                    }
                }
            }
        }
        if (m_cortarTodos) {
            for (auto& par : m_pares)
                if (!par->fechado)
                    fechar(*par, true);
            m_cortarTodos = false;
        }
        std::erase_if(m_pares, [](const auto& par) { return par->fechado; });
        ++m_voltas;
        m_voltaConcluida.notify_all();
    }
    m_voltaConcluida.notify_all();
}

void ProxyDeTeste::aceitar()
{
    for (;;) {
        int cliente = accept4(m_escuta, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (cliente < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: none left
        }
        ++m_conexoes;
        if (m_recusando) {
            resetar(cliente);
            continue;
        }
        int servidor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (servidor < 0) {
            resetar(cliente);
            continue;
        }
        // Small packets go out at once, as they would without the proxy in between.
        ligar(cliente, IPPROTO_TCP, TCP_NODELAY);
        ligar(servidor, IPPROTO_TCP, TCP_NODELAY);
        sockaddr_in destino = enderecoIpv4(m_destino, m_destinoPorta);
        int r = connect(servidor, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
        if (r < 0 && errno != EINPROGRESS) {
            // The target refuses: so does the proxy.
            resetar(cliente);
            close(servidor);
            continue;
        }
        auto par = std::make_unique<Par>();
        par->cliente = cliente;
        par->servidor = servidor;
        par->conectando = r < 0;
        if (m_reterProxima > 0) {
            par->reter = m_reterProxima;
            par->reterDepois = m_reterDepois;
            par->reterSeguintes = m_reterSeguintes;
            m_reterProxima = 0;
        }
        m_pares.push_back(std::move(par));
    }
}

void ProxyDeTeste::concluirConexao(Par& par)
{
    int erro = 0;
    socklen_t tamanho = sizeof erro;
    if (getsockopt(par.servidor, SOL_SOCKET, SO_ERROR, &erro, &tamanho) < 0 || erro != 0)
        fechar(par, true);
    else
        par.conectando = false;
}

void ProxyDeTeste::lerDoCliente(Par& par)
{
    char buffer[65536];
    ssize_t n = recv(par.cliente, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n == 0 && par.clienteFalando && m_fimDepoisDaResposta) {
        par.fimAdiado = true;
        return;
    }
    if (n <= 0) {
        encerrar(par, false, n < 0);
        return;
    }
    bool novaRequisicao = !par.clienteFalando;
    if (novaRequisicao) {
        ++m_requisicoes;
        ++par.requisicoes;
    }
    if (par.regraAlvo > 0 && (novaRequisicao || par.regraRecemArmada))
        ++par.regraContadas;
    par.regraRecemArmada = false;
    par.clienteFalando = true;
    par.paraServidor.assign(buffer, static_cast<std::size_t>(n));
    par.enviadosAoServidor = 0;
    if (novaRequisicao && !par.reterDepois && par.reterEsta()) {
        par.retida = par.requisicoes; // its first bytes wait here, the rest in the kernel
        return;
    }
    enviarPendente(par, true);
}

void ProxyDeTeste::lerDoServidor(Par& par)
{
    char buffer[65536];
    ssize_t n = recv(par.servidor, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (par.fimAdiado) {
        par.fimAdiado = false;
        encerrar(par, false, false);
    }
    if (n <= 0) {
        encerrar(par, true, n < 0);
        return;
    }
    if (par.regraAlvo > 0 && par.regraContadas >= par.regraAlvo) {
        // The reply to the chosen request: the client never sees a byte of it.
        ++m_descartadas;
        fechar(par, true);
        return;
    }
    const bool inicioDaResposta = par.clienteFalando;
    par.clienteFalando = false;
    par.paraCliente.assign(buffer, static_cast<std::size_t>(n));
    par.enviadosAoCliente = 0;
    if (inicioDaResposta && par.reterDepois && par.reterEsta()) {
        par.retida = par.requisicoes; // the server answered: its reply waits here, the rest in the kernel
        return;
    }
    enviarPendente(par, false);
}

bool ProxyDeTeste::enviarPendente(Par& par, bool paraServidor)
{
    std::string& dados = paraServidor ? par.paraServidor : par.paraCliente;
    std::size_t& enviados = paraServidor ? par.enviadosAoServidor : par.enviadosAoCliente;
    int fd = paraServidor ? par.servidor : par.cliente;
    while (enviados < dados.size()) {
        ssize_t n = send(fd, dados.data() + enviados, dados.size() - enviados, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return true;
            fechar(par, true);
            return false;
        }
        enviados += static_cast<std::size_t>(n);
    }
    dados.clear();
    enviados = 0;
    return true;
}

} // namespace testsupport
