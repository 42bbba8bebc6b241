#pragma once
// The main window: reads the operator's boxes, asks the units that own the rules, and shows what they answer.

#include "app/Diario.h"
#include "generation/Continuacao.h"
#include "generation/DadosDaLoja.h"
#include "generation/Destinatario.h"
#include "generation/Geracao.h"
#include "generation/Previa.h"
#include "generation/RegistroGeracao.h"
#include "items/Classificacao.h"
#include "search/AnfitriaoPesquisa.h"

#include <QWidget>

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CaixaTelefone;
class Gauge;
class MaskedEdit;
class Notice;
class QFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The main window: the note profile, the note type, the recipient and the additional information, and the run
// button that turns the store's stock into notes. It holds the store's data (DadosDaLoja) for the program's whole
// life; it reads its boxes, asks and shows, and the rules live in the units it calls.
class TFrmPrincipal : public QWidget, public AnfitriaoPesquisa, private Interlocutor
{
public:
    // pastaConfiguracao: where Tarvisk.ini is read from, the executable's folder unless a test says otherwise.
    // pastaDados: where the record of an unfinished run is kept, the operator's data folder unless a test says
    // otherwise.
    explicit TFrmPrincipal(std::string pastaConfiguracao = {}, QWidget* parent = nullptr, std::string pastaDados = {});
    ~TFrmPrincipal() override;

    void FormShow();
    // "Lançar Items na Nota": the checks, the questions, the question of what it will register, then the run.
    void BTNLancarClick();
    // Stops the run under way before its next item.
    void BTNPararClick();
    // A run over the products that the interrupted run left without a note, with its data.
    void BTNContinuarClick();
    // Gives the record of the interrupted run up, once the operator confirms.
    void BTNDescartarClick();
    // The completed runs of this database, in a dialog that saves them as a spreadsheet.
    void BTNHistoricoClick();
    // The session ends (the operator logs out, the machine shuts down): the program ends as closing it would, a
    // run under way stopped as by "Parar" and ended first.
    void Encerrar();
    // Saves the products left without a note as a spreadsheet file.
    void BTNSalvarListaClick();
    // The run worked out without writing anything, in a dialog.
    void BTNVisualizarClick();
    void BitBtn7Click();
    // The banner's button after a failed connection: Tarvisk.ini read again and the connection tried again.
    void BTNTentarDeNovoClick();
    // The program's, the toolkit's, the client's and the server's versions and where the log is.
    void BTNSobreClick();
    // The operator's manual, also on F1.
    void BTNManualClick();
    // Opens a document in the system's viewer; QDesktopServices unless a test says otherwise.
    std::function<void(const QString&)> abrirDocumento;
    // The log of this window's runs, in its data folder.
    const Diario& diario() const { return m_diario; }
    bool emExecucao() const { return m_emExecucao; }
    // The start-up (FormShow) has run, connected or not; it runs once the window has been painted.
    bool iniciada() const { return m_iniciada; }
    // Runs once the start-up has tried to connect, before it shows anything: the program takes over the signals of
    // a session that ends only then, since the database client library sets its own up on its first attachment.
    void setDepoisDoInicio(std::function<void()> f) { m_depoisDoInicio = std::move(f); }
    // What ending the program means; the application's quit unless a test says otherwise.
    std::function<void()> aoEncerrar;
    // Told every text the situation line (LblSituacao) takes, as it takes it; nothing unless a test listens.
    std::function<void(const QString&)> aoMudarSituacao;

    // The note's data as the window holds it now: every box read once, for the checks and the run alike.
    DadosNota LerDadosNota();
    // Products the interrupted run left without a note (what "Continuar" takes up), and its notes that may have
    // been registered, as its record holds them.
    std::vector<ProdutoSemNota> produtosSemNota() const;
    std::vector<NotaIncerta> notasIncertas() const;
    // The record of this database's unfinished run, if any; none before the start-up has connected.
    const RegistroGeracao* registro() const { return m_continuacao.registro(); }
    const Continuacao& continuacao() const { return m_continuacao; }
    // Writes that list to `caminho`, headed by the interrupted run's recipient; false (and a message) when the file
    // cannot be written; after a save says where it is and offers to open its folder.
    bool SalvarListaSemNota(const QString& caminho);

    // Where "Salvar lista" writes; a file dialog unless a test says otherwise. Empty: cancelled.
    std::function<QString()> escolherArquivoLista;
    // How long a silent server may keep the run waiting before it is given up for lost.
    void setLimiteDeEspera(std::chrono::milliseconds limite) { m_limiteDeEspera = limite; }
    // How long the server may keep a lost registration's items (or a lost attachment) before the note counts as
    // of unknown outcome.
    void setEsperaPelaConexaoPerdida(std::chrono::milliseconds espera)
    {
        m_esperaPelaPerdida = espera;
        m_continuacao.setEspera(espera);
    }

    // The store's data, under the names of the window's data components (Connquintavo, TBPadrao, ...): the window's
    // for the program's whole life, lent to each run and preview.
    DadosDaLoja& dados() { return m_dados; }

    // What the municipality search borrows from this window.
    db::Connection& conexao() override { return m_dados.Connquintavo; }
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
    QFrame* PainelSemConexao; // the banner a failed connection leaves, with its button
    QLabel* LblSemConexao;
    QPushButton* BTNTentarDeNovo;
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
    QLabel* LblSituacao;
    QPushButton* BTNSalvarLista;
    QPushButton* BTNDescartar;
    QPushButton* BTNHistorico;
    QPushButton* BTNVisualizar;
    QPushButton* BTNContinuar;
    QPushButton* BTNParar;
    QPushButton* BTNSobre;
    QPushButton* BTNManual;
    QPushButton* BTNLancar;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void criarControles();
    // The configuration read (again) and the connection opened: the start-up's steps; `rotulo` heads the log's line.
    bool carregarEConectar(const char* rotulo);
    // The start-up's connection and what follows it, with the parameter lines already loaded; false when the
    // connection failed (already said, and the banner left up).
    bool conectar();
    void IB_LookupCombo1Change(int indice);
    // A failed check shown, and the focus on the box at fault, where there is one.
    void mostrarFalha(const FalhaDestinatario& falha);
    // The run's checks in their order (profile, note type, recipient), each failure shown; the inputs if all pass.
    std::optional<EntradasGeracao> verificarEntradas();
    Perfil perfil() const;
    void permitirEntrada(bool permitir);
    // The run button's way, from the window or the preview (which hands over the notes it worked out).
    void lancar(std::optional<Previa> calculada);
    // The notes a run would register, worked out as the preview does them, the window locked meanwhile; none when
    // the operator stopped it.
    std::optional<Previa> preverGeracao(const EntradasGeracao& entradas);
    // The one question before anything is written; true: the operator said "Sim" (or there is nothing to write).
    bool confirmarGeracao(const EntradasGeracao& entradas, const Previa* calculada);
    void executarGeracao(const EntradasGeracao& entradas);
    // What the last action came to, written in the window until the next action.
    void mostrarDesfecho(const std::string& texto);
    void limparDesfecho();
    void escreverSituacao(const QString& texto);
    void iniciarAndamento(std::size_t total);
    void avancarAndamento(std::size_t feitos);
    void atualizarContinuacao();
    void mostrarSituacao(std::chrono::milliseconds esperandoServidor);
    // After connecting: the record of a run this database did not finish, its note under way decided, the inputs
    // put back and "Continuar" offered.
    void retomarGeracao();
    void restaurarEntradas(const EntradasGeracao& entradas);
    // Work of the run's kind (talking to the server) off the window's thread, the window answering meanwhile.
    void emSegundoPlano(const std::function<void()>& trabalho);
    // Input locked while the window works with the server, given back on every way out.
    struct EntradaBloqueada;

    // What the rules around the record tell and ask.
    void mostrar(const std::string& texto) override;
    Answer perguntar(const std::string& texto, Answer padrao, bool comCancelar) override;
    void trabalhar(const std::function<void()>& trabalho) override;
    bool encerrando() const override { return m_encerrando; }

    DadosDaLoja m_dados;
    std::string m_pastaConfiguracao;
    bool m_mostrada = false;
    bool m_iniciada = false;
    bool m_emExecucao = false;
    std::function<void()> m_pararTrabalho; // stops the run or the working out under way
    std::string m_textoParando;
    bool m_parando = false;
    // The run's progress as it is written: its products, how long it has gone, when the text last changed.
    std::size_t m_totalDoAndamento = 0;
    QElapsedTimer m_desdeOInicio;
    QElapsedTimer m_ultimoAndamento;
    std::size_t m_notaDoAndamento = 0;
    std::string m_andamento;
    bool m_guardarDesfecho = false;
    std::string m_desfecho;
    std::unique_ptr<Notice> m_avisoDeFechamento; // up only while the work it speaks of lasts
    CaixaTelefone* m_telefone = nullptr; // lays EdtTelefone out for a landline or a mobile
    bool m_encerrando = false;
    bool m_perguntando = false; // a question's box is open
    std::function<void()> m_depoisDoInicio;
    std::string m_pastaDados;
    std::chrono::milliseconds m_limiteDeEspera {std::chrono::seconds(40)};
    std::chrono::milliseconds m_esperaPelaPerdida {std::chrono::seconds(20)};
    Continuacao m_continuacao; // this database's record and history, once connected
    Diario m_diario;
};
