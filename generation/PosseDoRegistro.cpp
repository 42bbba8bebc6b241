// The lock file that lets one window at a time work on a run's record.
#include "generation/PosseDoRegistro.h"

#include "generation/ArquivosDoRegistro.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace {

// Whether a lock file's machine name is this machine's. On Windows the lock names it as the environment does
// (upper case), elsewhere as the system's host name; names of machines are read without case.
bool EstaMaquina(const QString& nome)
{
    return nome.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
        || nome.compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive) == 0;
}

} // namespace

PosseDoRegistro::PosseDoRegistro(const std::string& registro)
    : m_registro(registro)
    , m_caminho(QString::fromStdString(Caminho(registro)))
    , m_arquivoDaPosse(m_caminho)
{
    // Only a dead process's lock is stale, however old a live one's is: a window may offer a run for days.
    m_arquivoDaPosse.setStaleLockTime(0);
}

PosseDoRegistro::~PosseDoRegistro()
{
    if (m_arquivoDaPosse.isLocked())
        m_arquivoDaPosse.unlock();
}

bool PosseDoRegistro::tomar()
{
    if (m_arquivoDaPosse.isLocked())
        return true;
    bool tomada = m_arquivoDaPosse.tryLock(0);
    qint64 pid = 0;
    QString maquina;
    QString programa;
    // A lock naming this very process is a dead process's whose number came back to this one: a live holder in
    // this process keeps the system from removing it.
    if (!tomada && m_arquivoDaPosse.error() == QLockFile::LockFailedError
        && m_arquivoDaPosse.getLockInfo(&pid, &maquina, &programa) && pid == QCoreApplication::applicationPid()
        && EstaMaquina(maquina) && m_arquivoDaPosse.removeStaleLockFile())
        tomada = m_arquivoDaPosse.tryLock(0);
    if (!tomada && m_arquivoDaPosse.error() != QLockFile::LockFailedError)
        // Not another window's: the file could not be made at all.
        FalharNoRegistro(m_registro, "travar", QStringLiteral("o sistema recusou criar ") + m_caminho);
    m_outraMaquina.clear();
    if (!tomada && m_arquivoDaPosse.getLockInfo(&pid, &maquina, &programa) && !EstaMaquina(maquina))
        m_outraMaquina = maquina.toStdString();
    return tomada;
}

bool PosseDoRegistro::tomarDeOutraMaquina()
{
    if (m_outraMaquina.empty() || !m_arquivoDaPosse.removeStaleLockFile())
        return false;
    m_outraMaquina.clear();
    return tomar();
}

std::string PosseDoRegistro::Caminho(const std::string& registro)
{
    return QFileInfo(QString::fromStdString(registro) + QStringLiteral(".trava")).absoluteFilePath().toStdString();
}
