// The program's clock: the local date and time now, read in one place, which a test can stop.
#include "generation/Relogio.h"

#include <QDate>

#include <chrono>

namespace {

RelogioParado* g_parado = nullptr;

} // namespace

QDateTime Agora()
{
    return g_parado ? g_parado->m_instante : QDateTime::currentDateTime();
}

db::Date Hoje()
{
    const QDate hoje = Agora().date();
    return db::Date(std::chrono::year(hoje.year()), std::chrono::month(static_cast<unsigned>(hoje.month())),
        std::chrono::day(static_cast<unsigned>(hoje.day())));
}

RelogioParado::RelogioParado(QDateTime instante)
    : m_instante(std::move(instante))
    , m_anterior(g_parado)
{
    g_parado = this;
}

RelogioParado::~RelogioParado()
{
    g_parado = m_anterior;
}
