#pragma once

#include "generation/Planilhas.h"

#include <QDate>
#include <QString>

#include <string>

class QWidget;

namespace db {
class Connection;
}

// Where the operator's files go and what is said about them: a clerk must find a saved list again.

// The operator's documents folder; the home folder where there is none.
QString PastaDosDocumentos();

// "<nome>-2026-12-17.csv" in the documents folder: the date tells one day's file from another's.
QString ArquivoSugerido(const QString& nome, QDate dia);

// A save dialog opened in the documents folder with that name suggested, for CSV spreadsheets. Empty: cancelled.
QString EscolherArquivoParaSalvar(QWidget* pai, const QString& titulo, const QString& nome);

// The heading of a file: what it holds, now, the recipient as typed (with the CNPJ) and the database.
CabecalhoPlanilha CabecalhoDoArquivo(
    const std::string& titulo, const std::string& destinatario, const std::string& cnpj, const db::Connection& conexao);

// Writes `conteudo` to `caminho`. A failure is said and gives false; after a save it says where the file is and
// offers to open its folder.
bool SalvarArquivoDoOperador(const QString& caminho, const std::string& conteudo);
