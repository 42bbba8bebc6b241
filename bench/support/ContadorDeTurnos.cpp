/*
 * Runs the proxy tool as a child process for as long as the object lives and asks it for its
 * round-trip count. The constructor first makes sure that nothing answers on the address, then
 * spawns the tool and waits until it accepts connections. Each later reading sends a signal and
 * polls the statistics file, whose name holds this process's id. The destructor stops the child,
 * reaps it and deletes the file.
 */
#include "bench/support/ContadorDeTurnos.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

bool alguemEscuta(const std::string& host, int porta)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

} // namespace

ContadorDeTurnos::ContadorDeTurnos(const std::string& fbproxy, const std::string& escuta, const std::string& atrasoMs)
    : m_stats("/tmp/velmora-fbproxy-" + std::to_string(getpid()) + ".json")
{
    auto doisPontos = escuta.rfind(':');
    m_host = escuta.substr(0, doisPontos);
    if (doisPontos != std::string::npos)
        m_porta = std::stoi(escuta.substr(doisPontos + 1));
    if (alguemEscuta(m_host, m_porta))
        throw std::runtime_error(escuta + " já está em uso: escolha outro endereço");
    std::vector<std::string> args
        = {fbproxy, "--listen", escuta, "--delay-ms", atrasoMs, "--stats", m_stats, "--quiet"};
    // The pointers lead into the strings of args, so args must be complete before this loop and
    // outlive the spawn call. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("não foi possível iniciar " + fbproxy);
    // Up to 200 tries with 50 ms between them, about ten seconds, ending early once a connection
    // succeeds.
    for (int i = 0; i < 200 && !alguemEscuta(m_host, m_porta); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running; any other answer means
    // there is no running child to talk to.
    if (waitpid(m_pid, &status, WNOHANG) != 0) {
        m_pid = 0;
        throw std::runtime_error("fbproxy terminou ao iniciar");
    }
}

ContadorDeTurnos::~ContadorDeTurnos()
{
    if (m_pid > 0) {
        kill(m_pid, SIGINT);
        int status = 0;
        // Waiting after the signal keeps the child from staying behind as a zombie, and lets it
        // finish before its file is removed.
        waitpid(m_pid, &status, 0);
    }
    std::remove(m_stats.c_str());
}

long ContadorDeTurnos::turnos()
{
    // A snapshot on SIGUSR1, written whole (the tool renames it into place).
    std::remove(m_stats.c_str());
    kill(m_pid, SIGUSR1);
    for (int i = 0; i < 400; ++i) {
        // Until the file exists the stream yields nothing, the search fails and the loop tries
        // again, for about four seconds in all.
        std::ifstream in(m_stats);
        std::stringstream s;
        s << in.rdbuf();
        std::string json = s.str();
        auto at = json.find("\"turns\":");
        // The key with its quotes and colon is 8 characters long, so the number starts at at + 8;
        // stol stops at the first character after the digits.
        if (at != std::string::npos)
            return std::stol(json.substr(at + 8));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("fbproxy não escreveu o instantâneo");
}

double CpuDoProcesso()
{
    // Counts the time of all threads of this process, but not time spent asleep or blocked, nor
    // the proxy's. Subtract two readings to measure a stretch of work.
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
