#pragma once

#include "platform/db/UpdateSql.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Query;
}
class Gerador;

// How the program assigns a pending-item column.
enum class TipoColuna {
    Inteiro,
    Texto,
    Valor,         // four-decimal amount, quantity or percentage
    Nula,          // never assigned: inserted as NULL
    DefinidaNoBanco // never assigned and left out of insert and modify: the table's default applies
};

struct ColunaItem {
    std::string_view nome;
    TipoColuna tipo;
};

// The columns of AUXCADASTRANOTA in the order every statement of the pending items names them.
extern const std::array<ColunaItem, 110> kColunasItem;

// The select of TBAuxCadNota, as lines: the pending items of the cash register given in :CAIXA.
std::vector<std::string> TextoTBAuxCadNota();

// The statement of UPAuxCadNota for one kind: insert and modify name every column but SALDO through NEW_
// parameters; delete and fetch-row find the row by its key.
std::string TextoUPAuxCadNota(db::UpdateSql::Kind kind);

// Gives TBAuxCadNota its statement, bound to the program's cash register, UPAuxCadNota its four statements, and
// the hook that completes every row before it is posted. Opening the query is left to the caller.
void ConfigurarItensPendentes(db::Query& TBAuxCadNota, db::UpdateSql& UPAuxCadNota, Gerador& gerador);
