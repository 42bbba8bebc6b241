#pragma once

#include "platform/money/Currency.h"

#include <string>
#include <vector>

namespace db {
class Query;
}

// The note's totals over the pending items of the cash register, in this order.
struct TTotaisNota
{
    Currency TotalProdutos {};
    Currency TotalBCICMS {};
    Currency TotalICMS {};
    Currency TotalBCICMSST {};
    Currency TotalICMSST {};
    Currency TotalFCP {};
    Currency TotalFCPST {};
    Currency TotalFCPRet {};
    Currency TotalIPI {};
    Currency TotalDevolIPI {};
    Currency TotalDesoneracao {};
    Currency TotalSeguro {};
    Currency TotalFrete {};
    Currency TotalDespAces {};
    Currency TotalBCPIS {};
    Currency TotalValorPIS {};
    Currency TotalBCCOFINS {};
    Currency TotalValorCOFINS {};
    Currency TotalFCPUFDest {};
    Currency TotalICMSUFDest {};
    Currency TotalFCPUFRemet {};
    Currency TotalNota {};

    bool operator==(const TTotaisNota&) const = default;
};

// The lines of the totals statement: 23 sums over AUXCADASTRANOTA for the parameter CAIXA.
std::vector<std::string> TextoCalculaValores();

// Runs the totals statement again for the cash register and returns its figures. The query gets the statement
// and the connection's default read transaction the first time; later calls only close and reopen it, so it
// stays prepared. It is left open. Database errors are not caught.
TTotaisNota Atualizavalores(db::Query& TBCalculaValores);
