#pragma once
// The lock file that lets one window at a time work on a run's record.

#include <QLockFile>
#include <QString>

#include <string>

// The lock file beside a run's record: the window holding it is the one that works on the run, and no other window,
// of this process or another, takes it meanwhile. The system ties the lock to the process: a crash leaves a lock that
// the next taker finds stale, even when the system has given the dead process's number to the taker itself.
//
// There is no list of the locks this process holds: a second taker in this process is refused by the system
// itself, which lets nobody remove a lock file that a live holder keeps open (Linux: the holder's flock; Windows: its
// handle shares no deletion), as RegistroGeracaoTest's UmDonoPorVez and TravaDeixadaPorQuemTinhaONumeroDesteProcesso
// show.
class PosseDoRegistro
{
public:
    // The lock of the record `registro` (its file name, UTF-8); not taken yet.
    explicit PosseDoRegistro(const std::string& registro);
    ~PosseDoRegistro(); // lets go
    PosseDoRegistro(const PosseDoRegistro&) = delete;
    PosseDoRegistro& operator=(const PosseDoRegistro&) = delete;

    // Taken without waiting: false when another holds it. A lock file that cannot be made is thrown.
    bool tomar();
    bool tomada() const { return m_arquivoDaPosse.isLocked(); }
    // After tomar() refused: the machine a lock file of another machine names, whose program the system cannot tell
    // alive or dead (its stale time is never reached); none for this machine's.
    const std::string* outraMaquina() const { return m_outraMaquina.empty() ? nullptr : &m_outraMaquina; }
    // That lock taken over, once the operator has said its program is not open there.
    bool tomarDeOutraMaquina();

    // The lock file of the record `registro`.
    static std::string Caminho(const std::string& registro);

private:
    std::string m_registro;
    QString m_caminho;
    QLockFile m_arquivoDaPosse;
    std::string m_outraMaquina;
};
