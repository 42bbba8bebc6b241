#pragma once

#include "generation/Geracao.h"
#include "generation/RegistroGeracao.h"

#include <string>
#include <utility>
#include <vector>

// Spreadsheet files as Brazilian spreadsheets read them: UTF-8 with its byte-order mark and a header, ";" between
// fields, a decimal comma.

// The products an interrupted run left without a note. The products of a note that may have been registered
// come last, marked apart, so that nobody puts them in a second note before checking.
std::string CsvProdutosSemNota(const std::vector<ProdutoSemNota>& semNota, const std::vector<NotaIncerta>& incertas);

// The totals of a note in the order a reader expects them, with their captions.
const std::vector<std::pair<const char*, Currency TTotaisNota::*>>& ColunasDosTotais();

// An amount as the spreadsheets write it: decimal comma, no trailing zeros ("12,3456", "2", "0,125").
std::string ValorEmPlanilha(Currency valor);

// A preview: its notes with every total the registration would send, then its warnings.
std::string CsvPrevia(const Previa& previa);

// The completed runs of a database, as the history keeps them.
std::string CsvHistorico(const std::vector<GeracaoConcluida>& geracoes);
