/*
 * Runs a private Firebird server as a child process, with its own loopback address, data folder
 * and clock offset. The constructor clears abandoned folders, makes a new one, picks an address
 * and password, then has iniciar() fork the script and poll until port 3050 accepts a connection.
 * m_pid holds the child while there is one to kill and reap and is not positive otherwise, which
 * lets derrubar() and parar() be called in either state. The folder outlives derrubar(), so
 * religar() finds the same databases, and it goes only in parar(). The clock is stepped through a
 * file in that folder, without a restart.
 */
#include "tests/support/ServidorComRelogio.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

    constexpr std::uint16_t kPorta = 3050;
    // The script makes a security database before the server starts: seconds on a busy machine.
    constexpr auto kEsperaPorEscuta = std::chrono::seconds(90);
    constexpr const char* kVariavelDaSenha = "VELMORA_SYSDBA_INSTANCIA";
    constexpr const char* kTmp = "/tmp";
    constexpr const char* kPrefixo = "velmora-relogio-";

    sockaddr_in enderecoIpv4(const std::string& endereco)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(kPorta);
        if (inet_pton(AF_INET, endereco.c_str(), &a.sin_addr) != 1)
            throw std::runtime_error("not an IPv4 address: " + endereco);
        return a;
    }

    // Nothing listens on the address yet: binding it works.
    bool livre(const std::string& endereco)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Connections left in TIME_WAIT by an earlier server would otherwise make bind fail; an
        // address with a live listener is still refused.
        const int um = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
        const sockaddr_in a = enderecoIpv4(endereco);
        const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }

    bool escutando(const std::string& endereco)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const sockaddr_in a = enderecoIpv4(endereco);
        const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }

    // 127.a.b.c from the process id: parallel test processes, and the proxies of other tests, each get their own.
    std::string escolherEndereco()
    {
        const auto pid = static_cast<unsigned>(getpid());
        for (unsigned tentativa = 0; tentativa < 40; ++tentativa) {
            const std::string e = "127." + std::to_string(77 + tentativa) + "." + std::to_string((pid / 254) % 254 + 1)
                + "." + std::to_string(pid % 254 + 1);
            if (livre(e))
                return e;
        }
        throw std::runtime_error("no free loopback address for port 3050");
    }

    std::string senhaNova()
    {
        const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        std::random_device random;
        std::string s;
        // The array's size counts its terminating NUL; taking one off keeps that byte out of the
        // password.
        for (int i = 0; i < 24; ++i)
            s += kLetras[random() % (sizeof kLetras - 1)];
        return s;
    }

    std::string comoTerminou(int status)
    {
        if (WIFEXITED(status))
            return "exit status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status))
            return "signal " + std::to_string(WTERMSIG(status));
        return "status " + std::to_string(status);
    }

    // The folders of servers whose test process ended without stopping them: their servers died with it.
    void removerSobras()
    {
        std::error_code erro;
        for (const auto& entrada : std::filesystem::directory_iterator(kTmp, erro)) {
            const std::string nome = entrada.path().filename().string();
            if (nome.rfind(kPrefixo, 0) != 0)
                continue;
            std::ifstream in(entrada.path() / "dono");
            long dono = 0;
            // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH
            // proves it gone: EPERM means it runs under another user. A folder whose owner file is
            // missing or unreadable is left alone, as it may have just been made.
            if (in >> dono && dono > 0 && kill(static_cast<pid_t>(dono), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entrada.path(), erro);
        }
    }

} // namespace

ServidorComRelogio::ServidorComRelogio()
{
    removerSobras();
    std::string modelo = std::string(kTmp) + "/" + kPrefixo + "XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so the string itself becomes the path.
    if (!mkdtemp(modelo.data()))
        throw std::runtime_error(std::string("mkdtemp failed: ") + std::strerror(errno));
    m_pasta = modelo;
    std::ofstream(m_pasta + "/dono") << getpid() << "\n";
    try {
        m_servidor.endereco = escolherEndereco();
        m_servidor.senhaSysdba = senhaNova();
        m_servidor.pastaDeDados = m_pasta + "/dados";
        iniciar();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the child and the folder are
        // cleaned up here.
        parar();
        throw;
    }
}

ServidorComRelogio::~ServidorComRelogio()
{
    parar();
}

void ServidorComRelogio::iniciar()
{
    const std::string script = sourceDir() + "/tests/support/servidor-com-relogio.sh";
    if (access(script.c_str(), R_OK) != 0)
        throw std::runtime_error("cannot read " + script);

    // Everything the child needs is made before fork: after it, only calls safe in a child of a threaded process.
    std::vector<std::string> ambiente;
    // The equals sign makes the match cover the whole variable name. An inherited entry is
    // dropped, so the child sees just the password added below.
    const std::string prefixo = std::string(kVariavelDaSenha) + "=";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, prefixo.c_str(), prefixo.size()) != 0)
            ambiente.emplace_back(*e);
    ambiente.push_back(prefixo + m_servidor.senhaSysdba);
    std::vector<char*> envp;
    // These pointers reach into the strings of ambiente, which must not grow or change from here
    // until execve.
    for (auto& e : ambiente)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bash = "/bin/bash";
    std::vector<std::string> args = {bash, script, m_pasta, m_servidor.endereco};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string log = m_pasta + "/saida.log";
    // Truncated at each start: after religar(), the output quoted in an error is that of the
    // latest run alone.
    const int saidaFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nadaFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (saidaFd < 0 || nadaFd < 0) {
        close(saidaFd);
        close(nadaFd);
        throw std::runtime_error("cannot open " + log + " or /dev/null");
    }
    const pid_t pai = getpid();

    m_pid = fork();
    if (m_pid == 0) {
        // Gone with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no signal would ever come; a
        // changed parent id reveals it.
        if (getppid() != pai)
            _exit(127);
        // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execve while the
        // originals do not.
        dup2(nadaFd, 0);
        dup2(saidaFd, 1);
        dup2(saidaFd, 2);
        close_range(3, ~0U, 0);
        execve(bash.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(saidaFd);
    close(nadaFd);
    if (m_pid < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));

    const auto limite = std::chrono::steady_clock::now() + kEsperaPorEscuta;
    for (;;) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is already reaped and its number may be reused, so a later kill must not
            // reach it.
            m_pid = -1;
            throw std::runtime_error("the Firebird server with its own clock ended before listening on "
                + m_servidor.endereco + ":3050 (" + comoTerminou(status) + "):\n" + saida());
        }
        if (escutando(m_servidor.endereco))
            return;
        // The child is still running here and m_pid still names it: the constructor's handler
        // stops it, or after religar() the next derrubar() or the destructor.
        if (std::chrono::steady_clock::now() > limite)
            throw std::runtime_error("the Firebird server with its own clock did not listen on " + m_servidor.endereco
                + ":3050 in "
                + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kEsperaPorEscuta).count()) + " s:\n"
                + saida());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void ServidorComRelogio::derrubar() noexcept
{
    // kill with -1 would signal every process this user may signal.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    // Waiting for the death to complete frees the address and ends writes to the files before
    // religar() starts another server on them.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void ServidorComRelogio::religar()
{
    derrubar();
    iniciar();
}

void ServidorComRelogio::parar() noexcept
{
    if (m_pid > 0) {
        // Killed outright: nothing of this server is kept, and its own shutdown often waits for its listener's
        // next minute.
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    if (!m_pasta.empty()) {
        std::error_code ignorado;
        std::filesystem::remove_all(m_pasta, ignorado);
        // An empty name marks the folder as gone, so a second call does nothing.
        m_pasta.clear();
    }
}

// Gives an empty string when the log cannot be opened, so building an error message does not
// itself fail.
std::string ServidorComRelogio::saida() const
{
    std::ifstream in(m_pasta + "/saida.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ServidorComRelogio::ajustarRelogio(std::chrono::seconds deslocamento)
{
    // Written beside and renamed over: the server reads the file at any moment and never sees half of it.
    const std::string arquivo = m_pasta + "/relogio";
    const std::string novo = arquivo + ".novo";
    {
        std::ofstream out(novo, std::ios::trunc);
        // The sign is always written: 90 gives +90, 0 gives +0, and -90 brings its own minus.
        out << (deslocamento.count() < 0 ? "" : "+") << deslocamento.count() << "\n";
        // The stream buffers, so a full disk may show only at the flush. Throwing before the
        // rename leaves the previous offset in force.
        if (!out.flush())
            throw std::runtime_error("cannot write " + novo);
    }
    if (std::rename(novo.c_str(), arquivo.c_str()) != 0)
        throw std::runtime_error("cannot rename " + novo + ": " + std::strerror(errno));
}

} // namespace testsupport
