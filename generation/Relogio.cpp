// The local time the record and its rules read, in one place a test can set.

#include "generation/Relogio.h"

#include <mutex>

namespace {

std::mutex g_mutex; // the run's thread writes the record while the window's reads it
RelogioParado* g_parado = nullptr;

} // namespace

QDateTime Agora()
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    return g_parado ? g_parado->m_quando : QDateTime::currentDateTime();
}

std::string AgoraLocal()
{
    return Agora().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

RelogioParado::RelogioParado(QDateTime quando)
    : m_quando(std::move(quando))
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    m_anterior = g_parado;
    g_parado = this;
}

RelogioParado::~RelogioParado()
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    g_parado = m_anterior;
}

void RelogioParado::avancar(std::chrono::seconds quanto)
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    m_quando = m_quando.addSecs(quanto.count());
}
