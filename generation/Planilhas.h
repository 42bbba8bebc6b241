#pragma once
// The spreadsheets (CSV) the operator saves: products left without a note, the preview, the history.

#include "generation/Geracao.h"
#include "generation/HistoricoGeracoes.h"
#include "generation/Previa.h"
#include "generation/RegistroGeracao.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Spreadsheet files as Brazilian spreadsheets read them: UTF-8 with its byte-order mark, a heading line that says
// what the file is, when it was made, for which recipient and from which database, then a header per table, ";"
// between fields, a decimal comma.

struct CabecalhoPlanilha
{
    std::string titulo; // what the file holds: "Produtos sem nota"
    std::string quando; // "17/12/2026 14:05"
    std::string destinatario; // as the operator typed it, with its CNPJ
    std::string banco; // "server:path"
};

// The products an interrupted run left without a note. The products of a note that may have been registered
// come last, marked apart, so that nobody puts them in a second note before checking.
std::string CsvProdutosSemNota(const CabecalhoPlanilha& cabecalho, const std::vector<ProdutoSemNota>& semNota,
    const std::vector<NotaIncerta>& incertas);

// The totals of a note in the order the operator decides by: the note's total and its main taxes first, then the
// bases and the values that are zero in most stores.
const std::vector<std::pair<const char*, Currency TTotaisNota::*>>& ColunasDosTotais();

// An amount as the spreadsheets write it: decimal comma, no trailing zeros ("12,3456", "2", "0,125").
std::string ValorEmPlanilha(Currency valor);

// The kinds of a preview's warnings, the ones the tax authority refuses first: what the operator sees grouped.
struct TipoDeAviso
{
    int ordem; // the groups' order on the screen and in the file
    bool recusada; // the tax authority refuses the note as it goes
    const char* titulo; // the group's name
};
// The kind of one warning, told by how its sentence begins; "Outros avisos" for one of no known kind.
const TipoDeAviso& TipoDoAviso(std::string_view aviso);

// A preview as a file, every tab of it: the notes with their totals and the grand total, the items per code, the
// products left out, the warnings with their kind.
std::string CsvPrevia(const CabecalhoPlanilha& cabecalho, const Previa& previa);

// The completed runs of a database, as the history keeps them (the heading names no recipient: each run has its
// own).
std::string CsvHistorico(const CabecalhoPlanilha& cabecalho, const std::vector<GeracaoConcluida>& geracoes);
