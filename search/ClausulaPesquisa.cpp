// The search query's WHERE clause, parked while there is nothing to search for.
#include "search/ClausulaPesquisa.h"

#include "platform/db/Query.h"
#include "platform/sql/SqlSplitter.h"

#include <string>

namespace {

char maiuscula(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Replaces every occurrence of `de` (ASCII capitals) in `texto`, whatever its letter case, wherever it stands:
// also inside a string or a comment, which is harmless for a search statement and keeps the rule simple.
std::string substituirTodas(std::string_view texto, std::string_view de, std::string_view por)
{
    std::string resultado;
    std::size_t i = 0;
    while (i < texto.size()) {
        bool igual = texto.size() - i >= de.size();
        for (std::size_t k = 0; igual && k < de.size(); ++k)
            igual = maiuscula(texto[i + k]) == de[k];
        if (igual) {
            resultado += por;
            i += de.size();
        } else {
            resultado += texto[i++];
        }
    }
    return resultado;
}

bool emBranco(std::string_view texto)
{
    return texto.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

} // namespace

void ConfiguraPesquisa(db::Query& Dataset, std::string_view enterParaPesquisar)
{
    if (Dataset.active())
        Dataset.close();

    // Only the exact flag: "y", "Y " or NULL keep the prefix search, which the NOME index serves.
    if (enterParaPesquisar == "Y")
        Dataset.setSql(substituirTodas(Dataset.sqlText(), "STARTING WITH", "CONTAINING"));
    else
        Dataset.setSql(substituirTodas(Dataset.sqlText(), "CONTAINING", "STARTING WITH"));

    SqlSplitter splitter(Dataset.sqlText());
    const std::string clausula = splitter.whereClause();
    if (!emBranco(clausula))
        Dataset.setFilter(clausula);
    splitter.removeWhereClause();
    Dataset.setSql(splitter.statement());
}

void SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro)
{
    FDQuery.close();

    // The clause always comes out first, so a search after a search never stacks a second one.
    SqlSplitter splitter(FDQuery.sqlText());
    splitter.removeWhereClause();
    if (!ValorParametro.empty())
        splitter.setWhereClause(FDQuery.filter());
    FDQuery.setSql(splitter.statement());

    // The value goes only into the parameter, never into the text: a quote in it cannot change the statement.
    if (!ValorParametro.empty())
        FDQuery.paramByName(NomeParametro).setString(std::string(ValorParametro));
    FDQuery.open();
}
