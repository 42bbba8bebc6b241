#pragma once
// The program's clock: the local date and time now, read in one place, which a test can stop.

#include "platform/db/Value.h"

#include <QDateTime>

// The local date and time now.
QDateTime Agora();
// Today's date, as a note is dated.
db::Date Hoje();

// While one exists, the clock stands at `instante` (the local date and time it answers); destroying it gives the
// clock back to the one before it, or to the system's. For tests: set before the work that reads the clock starts.
class RelogioParado
{
public:
    explicit RelogioParado(QDateTime instante);
    ~RelogioParado();
    RelogioParado(const RelogioParado&) = delete;
    RelogioParado& operator=(const RelogioParado&) = delete;

    void setInstante(QDateTime instante) { m_instante = std::move(instante); }

private:
    friend QDateTime Agora();

    QDateTime m_instante;
    RelogioParado* m_anterior;
};
