#include "generation/Relogio.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

QDateTime Em(const char* quando)
{
    return QDateTime::fromString(QString::fromLatin1(quando), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(Relogio, ParadoAteSerMovidoEAninhado)
{
    const QDateTime antes = QDateTime::currentDateTime();
    {
        RelogioParado parado(Em("2026-03-16 10:15:00"));
        EXPECT_EQ(Agora(), Em("2026-03-16 10:15:00"));
        EXPECT_EQ(AgoraLocal(), "2026-03-16 10:15");
        parado.avancar(std::chrono::hours(24 * 7) + std::chrono::seconds(1));
        EXPECT_EQ(AgoraLocal(), "2026-03-23 10:15");
        {
            const RelogioParado outro(Em("2027-01-01 00:00:59"));
            EXPECT_EQ(AgoraLocal(), "2027-01-01 00:00");
        }
        EXPECT_EQ(Agora(), Em("2026-03-23 10:15:01"));
    }
    // Back to the system's clock.
    const QDateTime agora = Agora();
    EXPECT_GE(agora, antes);
    EXPECT_LE(agora, QDateTime::currentDateTime());
}

} // namespace
