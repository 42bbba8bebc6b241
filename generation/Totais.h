#pragma once
// The note's totals over the pending items of the program's cash register.

#include "platform/money/Currency.h"

#include <functional>
#include <string>
#include <string_view>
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

// The totals record from the sums of the item columns, however they were obtained: `soma` is asked for each summed
// column (by the statement's alias and the item column) and answers its sum. The grand total is added up here,
// the one rule for the run and the preview alike.
TTotaisNota MontarTotais(const std::function<Currency(std::string_view alias, std::string_view coluna)>& soma);

// Runs the totals statement again for the cash register and returns its figures. The query gets the statement
// and the connection's default read transaction the first time; later calls only close and reopen it, so it
// stays prepared. It is left open. Database errors are not caught.
TTotaisNota Atualizavalores(db::Query& TBCalculaValores);
