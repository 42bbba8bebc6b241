#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "generation/Totais.h"
#include "items/Classificacao.h"
#include "items/Gerador.h"
#include "search/AnfitriaoPesquisa.h"

#include <QWidget>

#include <string>

class Gauge;
class MaskedEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The main window: the note profile, the note type, the recipient and the additional information, and the run
// button that turns the store's stock into notes. It owns the connection, its transactions and every query for
// the program's whole life; the rules live in the units it calls.
class TFrmPrincipal : public QWidget, public AnfitriaoPesquisa
{
public:
    // pastaConfiguracao: where Tarvisk.ini is read from, the executable's folder unless a test says otherwise.
    explicit TFrmPrincipal(std::string pastaConfiguracao = {}, QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    void FormShow();
    void BTNLancarClick();
    void BitBtn7Click();
    void LimparTabelasAuxiliares();
    void LancarProduto();
    // Registers one note from the stored pending items; false when the registration failed (already reported).
    bool CadastrarNota(const std::string& NumeroSerie);
    TTotaisNota Atualizavalores();
    std::int32_t AutoIncremento(std::string_view Generator) { return m_gerador.AutoIncremento(Generator); }
    std::string ExtraiNumero(std::string_view texto) const;
    bool emExecucao() const { return m_emExecucao; }
    // The start-up (FormShow) has run, connected or not; it runs once the window has been painted.
    bool iniciada() const { return m_iniciada; }

    // What the municipality search borrows from this window.
    db::Connection& conexao() override { return Connquintavo; }
    std::string enterParaPesquisar() override;
    void ConfiguraPesquisa(db::Query& Dataset) override;
    void SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro) override;
    void OrdenarGrid(const ColunaGrid& Column) override;
    QLineEdit* caixaCodIBGE() override { return EdtCodIBGE; }
    QLineEdit* caixaCidade() override { return EdtCidade; }
    QLineEdit* caixaEstado() override { return EdtEstado; }

    // The selected note type's CODIGO; 0 when none is selected.
    int IB_LookupCombo1KeyValue() const;

    // Controls, named as the window's components (each widget's objectName is the same).
    QGroupBox* GroupBox2;
    QRadioButton* RBVenda;
    QRadioButton* RBTransferencia;
    QGroupBox* GroupBox3;
    QLabel* IB_Label1;
    QComboBox* IB_LookupCombo1;
    QCheckBox* ChkDestacarICMS;
    QGroupBox* GroupBox1;
    QLineEdit* EdtDestinatario;
    QLineEdit* EdtEndereco;
    QLineEdit* EdtNumero;
    QLineEdit* EdtComplemento;
    QLineEdit* EdtBairro;
    QLineEdit* EdtCodIBGE;
    QLineEdit* EdtCidade;
    QLineEdit* EdtEstado;
    MaskedEdit* EdtCEP;
    MaskedEdit* EdtCPFCNPJ;
    QLineEdit* EdtIE;
    MaskedEdit* EdtTelefone;
    QLineEdit* EdtEmail;
    QPushButton* BitBtn7;
    QGroupBox* GroupBox4;
    QPlainTextEdit* Memo1;
    Gauge* Gauge1;
    QPushButton* BTNLancar;

    // Data, named as the window's components.
    db::Connection Connquintavo;
    db::Transaction TransReadOnly {Connquintavo};
    db::Transaction TransReadWrite {Connquintavo};
    db::Transaction TransQExec {Connquintavo};
    db::Transaction TransCadastraNota {Connquintavo};
    db::Query TBPadrao {Connquintavo};
    db::Query TBTipoNota {Connquintavo};
    db::Query TBAuxCadNota {Connquintavo};
    db::UpdateSql UPAuxCadNota {Connquintavo};
    db::Query TBProdutos {Connquintavo};
    db::Query TBCalculaValores {Connquintavo};
    db::Query QExec {Connquintavo};
    db::StoredProc ProcCadastraNota {Connquintavo};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void criarControles();
    void configurarDados();
    // The start-up's connection and what follows it, with the parameter lines already loaded; false when the
    // connection failed (already said).
    bool conectar();
    void IB_LookupCombo1Change(int indice);
    bool verificarDestinatario();
    // The company's tax regime and the note profile, read anew at every use: the run reads them per item.
    std::string regime();
    Perfil perfil() const;
    std::string lerSerie();
    void permitirEntrada(bool permitir);

    Gerador m_gerador {Connquintavo};
    std::string m_pastaConfiguracao;
    bool m_mostrada = false;
    bool m_iniciada = false;
    bool m_emExecucao = false;
};
