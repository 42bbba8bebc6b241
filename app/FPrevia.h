#pragma once
// The preview dialog: the notes a run would register and its products' warnings, shown for the operator to decide on.

#include "generation/Previa.h"

#include <QDialog>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class Gauge;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;
class QTableWidget;
class ModeloAvisos;

class DadosDaLoja;

// An amount in a column of the preview: always its four decimals ("5.512,5250", "0,0000"), the precision the
// registration procedure receives, so that a column reads one way from top to bottom.
QString ValorNaColuna(Currency v);

// A count as the operator reads it: thousands separated by points ("1.694").
QString ContagemParaOperador(std::size_t n);

// The preview of a run, the screen the operator decides on: every note the run would register with the note's
// total and its main taxes first and a grand total, the items per code, the products the run leaves out, and the
// warnings grouped by kind. It works the preview out when it is shown, on a thread of its own, with a gauge
// meanwhile, and writes nothing to the database. "Lançar Items na Nota" closes it with kLancar: the window then
// runs the same inputs as a press of its own button would.
class TFrmPrevia : public QDialog
{
public:
    static constexpr int kLancar = 2; // the result beside Accepted and Rejected

    TFrmPrevia(DadosDaLoja& dados, EntradasGeracao entradas, std::string tipoDeNota, QWidget* parent = nullptr);
    ~TFrmPrevia() override;

    bool calculando() const { return m_calculando; }
    const std::optional<Previa>& previa() const { return m_previa; }
    // Where "Salvar" writes; a save dialog in the operator's documents unless a test says otherwise. Empty:
    // cancelled.
    std::function<QString()> escolherArquivo;

    QLabel* LblResumo;
    QLabel* LblDecisao; // the grand total and the warnings that matter, in one sentence
    Gauge* GaugePrevia;
    QLabel* LblCasas; // the tables' four decimals, said once above them
    QTabWidget* Abas;
    QTableWidget* GridNotas; // one row per note, then the grand total
    QCheckBox* ChkColunasZeradas;
    QTableWidget* GridCodigos;
    QLabel* LblForaDaGeracao;
    QTableWidget* GridForaDaGeracao;
    QTreeView* GridAvisos; // groups by kind, each openable; a model: a store may have tens of thousands
    QPushButton* BTNSalvar;
    QPushButton* BTNLancar;
    QPushButton* BTNFechar;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void calcular();
    void mostrar(const Previa& previa);
    void mostrarColunasZeradas(bool mostrar);
    void salvar();

    DadosDaLoja& m_dados;
    EntradasGeracao m_entradas;
    std::string m_tipoDeNota;
    Visualizacao m_visualizacao;
    std::optional<Previa> m_previa;
    ModeloAvisos* m_modeloAvisos;
    std::vector<int> m_colunasZeradas;
    bool m_iniciada = false;
    bool m_calculando = false;
    bool m_fecharAoTerminar = false;
};
