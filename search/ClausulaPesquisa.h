#pragma once
// The search query's WHERE clause, parked while there is nothing to search for.

#include <string_view>

namespace db {
class Query;
}

// One search query serves both the whole list and a search: its WHERE clause is parked in the query's filter
// text (storage only, never applied) and put back only while there is a search value.

// Prepares `Dataset` before it is first opened and leaves it closed and without its WHERE clause.
// `enterParaPesquisar` is ENTERPARAPESQUISAR of the company defaults row: exactly "Y" makes the clause match
// anywhere in the text ("CONTAINING"), anything else at its start ("STARTING WITH").
// The statement must have a WHERE clause holding the search parameter.
void ConfiguraPesquisa(db::Query& Dataset, std::string_view enterParaPesquisar);

// Runs one search and leaves the query open: an empty value (length 0; blanks are a value) lists every row,
// any other value puts the parked clause back with the value in the parameter `NomeParametro`, as typed.
void SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro);
