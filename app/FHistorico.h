#pragma once
// The history dialog: the completed runs of the database, and their spreadsheet.

#include "generation/HistoricoGeracoes.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
namespace db {
class Connection;
}
class QTableWidget;

// Why the history cannot be shown in full: no connection (the history is kept per database), or its file there but
// not readable; empty when it could be read. `arquivo`: the history's file, empty while none is known.
QString ProblemaDoHistorico(bool conectado, const std::string& arquivo);

// The completed runs of the database, newest first, and "Salvar" to keep them as a spreadsheet. What kept it from
// reading them is said above the table, never an empty table alone.
class TFrmHistorico : public QDialog
{
public:
    // `conexao` names the database in the saved file's heading; `problema`, what ProblemaDoHistorico said.
    TFrmHistorico(std::vector<GeracaoConcluida> geracoes, const db::Connection& conexao, QWidget* parent = nullptr,
        const QString& problema = {});

    // Where "Salvar" writes; a file dialog unless a test says otherwise. Empty: cancelled.
    std::function<QString()> escolherArquivo;
    bool salvar(const QString& caminho);

    QLabel* LblProblema; // hidden when the history was read
    QTableWidget* GridHistorico;
    QPushButton* BTNSalvar;
    QPushButton* BTNFechar;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<GeracaoConcluida> m_geracoes;
    int m_largura = 900; // what its columns take
    bool m_mostrado = false;
    const db::Connection& m_conexao;
};
