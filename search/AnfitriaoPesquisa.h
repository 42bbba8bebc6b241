#pragma once
// What the municipality search borrows from the window that opens it.

#include <string>
#include <string_view>

class ColunaGrid;
class QLineEdit;

namespace db {
class Connection;
class Query;
}

// What the municipality search dialog borrows from the window that opens it (the main window): its connection,
// its search operations and its three recipient boxes. The main window's operations forward to
// search/ClausulaPesquisa.h and search/OrdenarGrid.h (as ::ConfiguraPesquisa and so on: the methods hide the
// free functions of the same name); the dialog reaches them only through here, so search/ never depends on app/.
class AnfitriaoPesquisa
{
public:
    virtual ~AnfitriaoPesquisa() = default;

    virtual db::Connection& conexao() = 0;
    // ENTERPARAPESQUISAR of the company defaults row, as text (NULL reads as empty).
    virtual std::string enterParaPesquisar() = 0;

    // ConfiguraPesquisa(Dataset, enterParaPesquisar()).
    virtual void ConfiguraPesquisa(db::Query& Dataset) = 0;
    virtual void SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro)
        = 0;
    virtual void OrdenarGrid(const ColunaGrid& Column) = 0;

    // EdtCodIBGE, EdtCidade and EdtEstado, which the dialog fills with the chosen municipality. Named apart from
    // the boxes so the main window can keep its members under the boxes' own names.
    virtual QLineEdit* caixaCodIBGE() = 0;
    virtual QLineEdit* caixaCidade() = 0;
    virtual QLineEdit* caixaEstado() = 0;
};
