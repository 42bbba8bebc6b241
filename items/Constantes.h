#pragma once

#include <cstdint>
#include <string_view>

// The cash register under which every note is composed: the CAIXA of each pending item the program writes and
// the only one whose rows it reads, totals or deletes. Named apart from other subsystems' copies so that one
// translation unit can include both.
inline constexpr std::int32_t kNumeroCaixa = 888888;

// A note is registered every time this many pending items have gathered.
inline constexpr int kItensPorNota = 200;

// The generator that numbers pending items; every cash register of the store draws from it.
inline constexpr std::string_view kGeradorItens = "GEN_AUXCADASTRANOTA_ID";
