#pragma once

#include "generation/Geracao.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class Gauge;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class ModeloAvisos;

namespace db {
class Connection;
}

// Money and quantities as the operator reads them: thousands separated by points, a decimal comma and at least two
// decimals ("12.461.464,4081"). Only on the screen: the spreadsheet gets plain numbers.
QString ValorParaOperador(Currency v);

// The preview of a run: every note the run would register, with its totals, the items per code, the products the
// run leaves out and the warnings per product. It works the preview out when it is shown, on a thread of its own,
// with a gauge meanwhile, and writes nothing to the database.
class TFrmPrevia : public QDialog
{
public:
    TFrmPrevia(ObjetosGeracao objetos, EntradasGeracao entradas, std::string tipoDeNota, QWidget* parent = nullptr);
    ~TFrmPrevia() override;

    bool calculando() const { return m_calculando; }
    const std::optional<Previa>& previa() const { return m_previa; }
    // Where "Salvar" writes; a file dialog unless a test says otherwise. Empty: cancelled.
    std::function<QString()> escolherArquivo;

    QLabel* LblResumo;
    Gauge* GaugePrevia;
    QTabWidget* Abas;
    QTableWidget* GridNotas;
    QTableWidget* GridCodigos;
    QLabel* LblForaDaGeracao;
    QTableWidget* GridForaDaGeracao;
    QTableView* GridAvisos; // a model over the warnings: a store may have tens of thousands
    QPushButton* BTNSalvar;
    QPushButton* BTNFechar;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void calcular();
    void mostrar(const Previa& previa);
    void salvar();

    ObjetosGeracao m_objetos;
    EntradasGeracao m_entradas;
    std::string m_tipoDeNota;
    Geracao m_geracao;
    std::optional<Previa> m_previa;
    ModeloAvisos* m_modeloAvisos;
    bool m_iniciada = false;
    bool m_calculando = false;
    bool m_fecharAoTerminar = false;
};
