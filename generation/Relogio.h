#pragma once
// The program's clock: the local date and time now, read in one place, which a test can stop.

#include "platform/db/Value.h"

#include <QDateTime>

#include <chrono>
#include <string>

// The local date and time now.
QDateTime Agora();
// The same, as the run's record and its history write it: "2026-12-16 20:31".
std::string AgoraLocal();
// Today's date, as a note is dated.
db::Date Hoje();

// While one exists, the clock stands at `instante` (the local date and time it answers) until it is set or moved
// on; destroying it gives the clock back to the one before it, or to the system's. The clock may be read from any
// thread (the run's writes the record while the window's reads it).
class RelogioParado
{
public:
    explicit RelogioParado(QDateTime instante);
    ~RelogioParado();
    RelogioParado(const RelogioParado&) = delete;
    RelogioParado& operator=(const RelogioParado&) = delete;

    void setInstante(QDateTime instante);
    void avancar(std::chrono::seconds quanto);

private:
    friend QDateTime Agora();

    QDateTime m_instante;
    RelogioParado* m_anterior;
};
