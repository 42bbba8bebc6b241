#pragma once
// Columns that code names by the dozen, found once per layout of a query's rows.

#include "platform/db/Query.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The columns a piece of code names, as a fixed list of names (`Names`, a constant std::array of
// std::string_view): for code that reads or writes many columns of every row, where looking each name up at each
// use costs more than the rest of the work. The query finds the list's columns once per layout of its rows, through
// the same lookup as Query::fieldByName and with the same error; the code picks a column by its name, found in the
// list when the program is built, so a name that is not in the list does not compile.
//
//   inline constexpr std::array<std::string_view, 2> kColunas = {"CODIGO", "VALOR"};
//   const db::Fields<kColunas> campos(query);
//   campos["VALOR"].asCurrency();
template <const auto& Names>
class Fields
{
public:
    // One of the list's names.
    class Name
    {
    public:
        consteval Name(const char* name)
            : m_position(positionOf(name))
        {
        }
        std::size_t position() const { return m_position; } // in the list

    private:
        std::size_t m_position;
    };

    // Where `name` is in the list; in a constant expression, a name that is not there does not compile.
    static constexpr std::size_t positionOf(std::string_view name)
    {
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name)
                return i;
        throw std::invalid_argument("not in the list of columns");
    }

    // The list's columns in `query` as its rows are laid out now; UsageError for a name the query does not have.
    // Holds until the query's columns change: make one where the rows are read.
    explicit Fields(Query& query)
        : m_query(&query)
        , m_columns(&query.positions(list()))
    {
    }

    // The current row's field.
    Field operator[](Name name) const { return m_query->field(column(name)); }
    // The query's column, for any row (Query::valueAt, Query::pendingValues).
    std::size_t column(Name name) const { return (*m_columns)[name.position()]; }
    std::size_t column(std::size_t positionInList) const { return m_columns->at(positionInList); }

private:
    static const FieldList& list()
    {
        static const FieldList names(std::vector<std::string>(Names.begin(), Names.end()));
        return names;
    }

    Query* m_query;
    const std::vector<std::size_t>* m_columns;
};

} // namespace db
