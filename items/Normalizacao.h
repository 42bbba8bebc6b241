#pragma once

#include "platform/money/Currency.h"

#include <array>
#include <string_view>

namespace db {
class Query;
}
class Gerador;

// An NF-e tag, the situation codes (CST or CSOSN) under which the layout lets a value stand in it, and the
// pending-item column that carries the value. The code list starts and ends with a hyphen, so that a code can
// be looked up as "-code-" without matching a part of a longer one.
struct RegraTag {
    std::string_view tag;
    std::string_view codigos;
    std::string_view coluna;
};

// In the order the hook applies them.
extern const std::array<RegraTag, 19> kRegrasTag;

// Amount columns that no tag rule guards; the hook only turns their NULL into 0, so that the note totals and
// the registration procedure never meet a NULL.
extern const std::array<std::string_view, 11> kColunasRepassadas;

// valor when the rule of tag (compared exactly, case included) lists cst, else 0. A tag without a rule and an
// empty cst always give 0.
Currency ValidaValorTagNFE(std::string_view tag, std::string_view cst, Currency valor);

// Completes a pending item just before it is stored: its item number when it is new and has none, the fixed
// flags and defaults, the cost price in cents, and only the tax values its CST allows.
void TBAuxCadNotaBeforePost(db::Query& TBAuxCadNota, Gerador& gerador);
