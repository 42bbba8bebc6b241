// The program's clock: the local date and time now, read in one place, which a test can stop.
#include "generation/Relogio.h"

#include <QDate>

#include <mutex>

namespace {

// Guards g_parado and the m_instante of the clock it points to, so one thread can move a stopped
// clock while another reads it.
std::mutex g_mutex;
// Innermost stopped clock, the others chained behind it through m_anterior; null means the
// system's time.
RelogioParado* g_parado = nullptr;

} // namespace

QDateTime Agora()
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    return g_parado ? g_parado->m_instante : QDateTime::currentDateTime();
}

std::string AgoraLocal()
{
    return Agora().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

db::Date Hoje()
{
    // Read once, so year, month and day belong to the same instant even around midnight.
    const QDate hoje = Agora().date();
    return db::Date(std::chrono::year(hoje.year()), std::chrono::month(static_cast<unsigned>(hoje.month())),
        std::chrono::day(static_cast<unsigned>(hoje.day())));
}

RelogioParado::RelogioParado(QDateTime instante)
    : m_instante(std::move(instante))
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    m_anterior = g_parado;
    g_parado = this;
}

RelogioParado::~RelogioParado()
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    // Puts back the clock found at construction, so nested ones must end in reverse order.
    g_parado = m_anterior;
}

void RelogioParado::setInstante(QDateTime instante)
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    m_instante = std::move(instante);
}

void RelogioParado::avancar(std::chrono::seconds quanto)
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    // A negative count moves the clock back.
    m_instante = m_instante.addSecs(quanto.count());
}
