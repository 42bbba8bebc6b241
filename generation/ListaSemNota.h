#pragma once

#include "generation/Geracao.h"

#include <string>
#include <vector>

// The products an interrupted run left without a note, as a spreadsheet reads them: UTF-8 with its byte-order
// mark and a header, ";" between fields, a decimal comma. The products of a note that may have been registered
// come last, marked apart, so that nobody puts them in a second note before checking.
std::string CsvProdutosSemNota(const std::vector<ProdutoSemNota>& semNota, const std::vector<NotaIncerta>& incertas);
