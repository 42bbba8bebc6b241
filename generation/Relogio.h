// The local time the record and its rules read, in one place a test can set.

#pragma once

#include <QDateTime>

#include <chrono>
#include <string>

// The local time, as the run's record, its history and the rules about recent runs read it: read here only, so that
// a test can set it.
QDateTime Agora();
// The same, as the record and the history write it: "2026-12-16 20:31".
std::string AgoraLocal();

// While one exists, the clock reads its time, which stands still until moved on, instead of the system's. Clocks
// nest; destroying one gives the clock back to the one before it. The clock may be read from any thread.
class RelogioParado
{
public:
    explicit RelogioParado(QDateTime quando);
    ~RelogioParado();
    RelogioParado(const RelogioParado&) = delete;
    RelogioParado& operator=(const RelogioParado&) = delete;

    void avancar(std::chrono::seconds quanto);

private:
    friend QDateTime Agora();

    QDateTime m_quando;
    RelogioParado* m_anterior;
};
