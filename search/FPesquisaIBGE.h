#pragma once
// The municipality search dialog.

#include "platform/db/Query.h"

#include <QDialog>

class AnfitriaoPesquisa;
class ColunaGrid;
class ModeloGrid;
class QGroupBox;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The municipality search: the operator finds a municipality of MUNICIPIOS by name and picks it, which fills the
// IBGE code, city and state boxes of the window that opened it. Made fresh for every opening (AbrirPesquisaIBGE):
// nothing of a search or a sort outlives it.
class TFrmPesquisaIBGE : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPesquisaIBGE(AnfitriaoPesquisa& anfitriao, QWidget* parent = nullptr);
    ~TFrmPesquisaIBGE() override;

    // Every way out passes here, "Selecionar" and the close box alike.
    void done(int resultado) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void IB_SearchEdit1KeyUp(const QKeyEvent& key);
    bool IB_Grid1KeyDown(const QKeyEvent& key);
    bool IB_Grid1Digitado(const QString& texto);
    void IB_Grid1MouseMove(QPoint naGrid);
    void IB_Grid1TitleClick(const ColunaGrid& Column);
    void BitBtn1Click();
    void mostrarLinhaAtual();
    QString textoDoCampo(std::string_view campo);

    AnfitriaoPesquisa& m_anfitriao;
    db::Query TBIBGE;
    ModeloGrid* DSIBGE;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* IB_SearchEdit1;
    QTableView* IB_Grid1;
    QLabel* LblNenhum;
    QPushButton* BitBtn1;
};

// The main window's BitBtn7Click: a fresh dialog, shown modally and destroyed. Whatever it closed with, the focus
// then goes to `focoAoFechar` (the main window's EdtCEP) when one is given. Returns the dialog's result.
int AbrirPesquisaIBGE(AnfitriaoPesquisa& anfitriao, QWidget* parent, QWidget* focoAoFechar = nullptr);
