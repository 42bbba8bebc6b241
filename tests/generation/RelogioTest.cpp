#include "generation/Relogio.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

QDateTime Instante(int ano, int mes, int dia, int hora, int minuto)
{
    return QDateTime(QDate(ano, mes, dia), QTime(hora, minuto));
}

// A note is dated with the day the clock stands at, to the last minute of it.
TEST(Relogio, HojeEODiaDoRelogio)
{
    struct Caso
    {
        QDateTime instante;
        db::Date hoje;
    };
    const Caso kCasos[] = {
        {Instante(2026, 12, 16, 20, 31), std::chrono::year(2026) / 12 / 16},
        {Instante(2026, 12, 31, 23, 59), std::chrono::year(2026) / 12 / 31},
        {Instante(2027, 1, 1, 0, 0), std::chrono::year(2027) / 1 / 1},
        {Instante(2028, 2, 29, 12, 0), std::chrono::year(2028) / 2 / 29},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.instante.toString(Qt::ISODate).toStdString());
        RelogioParado parado(c.instante);
        EXPECT_EQ(Agora(), c.instante);
        EXPECT_EQ(Hoje(), c.hoje);
    }
}

TEST(Relogio, ParadosSeEncaixamEDevolvemORelogio)
{
    const QDateTime antes = QDateTime::currentDateTime();
    {
        RelogioParado fora(Instante(2026, 3, 1, 8, 0));
        {
            RelogioParado dentro(Instante(2027, 1, 1, 0, 0));
            EXPECT_EQ(Agora(), Instante(2027, 1, 1, 0, 0));
        }
        EXPECT_EQ(Agora(), Instante(2026, 3, 1, 8, 0));
    }
    // The system's clock again: between the two readings around it.
    const QDateTime agora = Agora();
    EXPECT_LE(antes, agora);
    EXPECT_LE(agora, QDateTime::currentDateTime());
}

// The record and the history write the minute the clock stands at; the clock moves only when told.
TEST(Relogio, MovidoQuandoMandadoEEscritoAteOMinuto)
{
    RelogioParado parado(Instante(2026, 3, 16, 10, 15).addSecs(59));
    EXPECT_EQ(AgoraLocal(), "2026-03-16 10:15");
    parado.avancar(std::chrono::hours(24 * 7) + std::chrono::seconds(1));
    EXPECT_EQ(Agora(), Instante(2026, 3, 23, 10, 16));
    EXPECT_EQ(AgoraLocal(), "2026-03-23 10:16");
    parado.setInstante(Instante(2026, 12, 31, 23, 59));
    EXPECT_EQ(AgoraLocal(), "2026-12-31 23:59");
    EXPECT_EQ(Hoje(), std::chrono::year(2026) / 12 / 31);
}

} // namespace
