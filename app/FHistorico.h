#pragma once
// The history dialog: the completed runs of the database, and their spreadsheet.

#include "generation/HistoricoGeracoes.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
namespace db {
class Connection;
}
class QTableWidget;

// The completed runs of the database, newest first, and "Salvar" to keep them as a spreadsheet.
class TFrmHistorico : public QDialog
{
public:
    // `conexao` names the database in the saved file's heading.
    TFrmHistorico(std::vector<GeracaoConcluida> geracoes, const db::Connection& conexao, QWidget* parent = nullptr);

    // Where "Salvar" writes; a file dialog unless a test says otherwise. Empty: cancelled.
    std::function<QString()> escolherArquivo;
    bool salvar(const QString& caminho);

    QTableWidget* GridHistorico;
    QPushButton* BTNSalvar;
    QPushButton* BTNFechar;

private:
    std::vector<GeracaoConcluida> m_geracoes;
    const db::Connection& m_conexao;
};
