#pragma once

#include <string>
#include <sys/types.h>

// The round-trip counter (the project's fbproxy), started and stopped by a benchmark: clients that name its
// address reach the server through it, and turnos() reads how many round trips they have made so far.
class ContadorDeTurnos
{
public:
    // fbproxy: path of the tool; escuta: "HOST:PORT" it listens on; atrasoMs: delay added each way.
    ContadorDeTurnos(const std::string& fbproxy, const std::string& escuta, const std::string& atrasoMs);
    ~ContadorDeTurnos();
    ContadorDeTurnos(const ContadorDeTurnos&) = delete;
    ContadorDeTurnos& operator=(const ContadorDeTurnos&) = delete;

    const std::string& host() const { return m_host; }
    int porta() const { return m_porta; }
    long turnos();

private:
    std::string m_host;
    int m_porta = 3050;
    std::string m_stats;
    pid_t m_pid = 0;
};

// The client's own processor time so far.
double CpuDoProcesso();
