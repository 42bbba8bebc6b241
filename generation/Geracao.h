#pragma once

#include "generation/CadastrarNota.h"
#include "generation/DecisaoDaNota.h"
#include "generation/Totais.h"
#include "platform/money/Currency.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class DadosDaLoja;
class RegistroGeracao;

// What a run takes, read from the window once when it starts: the note's data (the recipient already checked),
// the "Destacar ICMS" box, and the products to walk.
struct EntradasGeracao
{
    DadosNota nota;
    bool destacarIcms = true;
    // Codes of the products to walk, read again with their stock and prices of now; none: every product with stock.
    std::optional<std::vector<std::string>> produtos;
    // The number the run's first note takes: a continuation numbers its notes after the interrupted run's.
    int primeiraNota = 1;
    // Notes of the record that the operator said were not registered: their products are among those walked, and
    // the answer is written once the run has taken their items.
    std::vector<int> devolvidas;
};

// A product of the run that is in no registered note, as the products query gave it.
struct ProdutoSemNota
{
    std::string codigo;
    std::string nome;
    Currency estoque;
    Currency valorUnitario;
    bool operator==(const ProdutoSemNota&) const = default;
};

struct NotaCadastrada
{
    int numero = 0; // its place in the run: 1, 2, ...
    std::vector<std::string> produtos; // codes
    Currency total; // TOTALGERALNOTA as sent
};

// A note whose registration was under way when the connection went down, and whose items could not tell after.
struct NotaIncerta
{
    int numero = 0;
    std::vector<ProdutoSemNota> produtos;
    Currency total; // TOTALGERALNOTA as sent
};

// A product of the run's list that a continuation left out, and why.
struct ProdutoDeixado
{
    enum class Motivo { ForaDoCadastro, SemEstoque, ValorAbaixoDeUmCentavo };
    std::string codigo;
    std::string nome; // as the register has it now; empty when it is gone
    Motivo motivo = Motivo::ForaDoCadastro;
    bool operator==(const ProdutoDeixado&) const = default;
};

enum class FimGeracao {
    Concluida, // every product walked is in a note
    SemProdutos, // nothing to walk: no note, nothing stored
    OutraEmCurso, // another run holds the database: nothing changed
    ConexaoPerdidaAberta, // the server still keeps this program's own lost attachment: nothing changed
    NotaRecusada, // the database refused a note (its message already given)
    Parada, // the operator stopped it
    Erro, // any other error ended it; its text in `erro`
};

struct ResultadoGeracao
{
    FimGeracao fim = FimGeracao::Concluida;
    std::size_t produtos = 0; // the products the run walked
    std::size_t lancados = 0; // items built so far
    std::vector<NotaCadastrada> notas;
    std::vector<ProdutoSemNota> semNota; // what a continuation takes up
    std::optional<NotaIncerta> incerta;
    // The note whose registration lost its connection, and what the database said of it.
    struct Perda
    {
        int numero = 0;
        DesfechoPerda desfecho = DesfechoPerda::Incerta;
    };
    std::optional<Perda> perda;
    std::string erro;
    // A continuation: the listed products it left out, and how many products with stock were not in its list.
    std::vector<ProdutoDeixado> deixados;
    std::size_t foraDaLista = 0;

    bool interrompida() const
    {
        return fim == FimGeracao::NotaRecusada || fim == FimGeracao::Parada || fim == FimGeracao::Erro;
    }
};

// A note as the run would register it: its place in the run, its items and the totals the registration would send.
struct NotaPrevista
{
    int numero = 0;
    std::size_t itens = 0;
    TTotaisNota totais;
};

// Items per tax situation code (CST or CSOSN) and the sum of their totals.
struct ItensPorCodigo
{
    std::string cst;
    std::size_t itens = 0;
    Currency valor;
    bool operator==(const ItensPorCodigo&) const = default;
};

// A product whose item will reach the tax authority in a shape it may refuse, or carrying data the store should
// mend: which note it falls in, and one sentence on what to fix in the management system.
struct AvisoPrevia
{
    int nota = 0;
    std::string codigo;
    std::string produto;
    std::string aviso;
};

// Everything a run would do, worked out without writing anything.
struct Previa
{
    bool concluida = false; // false: stopped before the end
    std::string serie;
    std::size_t produtos = 0;
    std::vector<NotaPrevista> notas;
    std::vector<ItensPorCodigo> porCodigo; // in code order
    std::size_t semEstoque = 0; // products left out for having no stock: only counted
    std::vector<ProdutoSemNota> semValor; // with stock but a value under one cent (or none): left out, listed
    std::vector<AvisoPrevia> avisos;
};

// What a run tells while it goes. Called on the run's own thread.
class ObservadorGeracao
{
public:
    virtual ~ObservadorGeracao() = default;
    // The run's mark is set; it looks for another run next.
    virtual void marcada() { }
    virtual void produtosLidos(std::size_t /*total*/) { }
    virtual void produtoLancado(std::size_t /*feitos*/) { }
    // A message for the operator that cannot wait for the end of the run (the frame's failure text).
    virtual void mensagem(const std::string& /*texto*/) { }
    // The note's items are stored and committed; its registration starts now: the totals, the record, the call.
    virtual void registrandoNota(int /*numero*/) { }
    virtual void notaCadastrada(int /*numero*/) { }
};

// The generation run: every product with stock becomes a pending item, a note is registered every 200 items and
// once more for the rest, and the pending items of the cash register are cleared before the first item and after
// every note. It knows no window: it works through the objects it is given and reports through the observer.
//
// Whatever ends it, it answers with what was done: the notes registered with their products, and the products
// left in no note, which a later run can take up without repeating a note. No exception leaves it.
//
// From its mark to its end a run works on one attachment: nothing of it is tried again on a fresh one, and a lost
// attachment ends it (a registration under way is decided from its items first).
class Geracao
{
public:
    explicit Geracao(DadosDaLoja& dados);

    ResultadoGeracao executar(const EntradasGeracao& entradas, ObservadorGeracao& observador);

    // The same run with its storing and registration left out: every item built exactly as the run builds it, in
    // memory, and each note's totals summed as the database would sum them. Reads only, in the read-only
    // transaction: no pending item, no item number drawn, no procedure called, no mark taken. Errors propagate.
    Previa visualizar(const EntradasGeracao& entradas, ObservadorGeracao& observador);

    // From any thread: nothing more is registered. The run stops before its next item (a registration under way
    // finishes and counts) and clears the items of the note it was filling.
    void parar() { m_parar = true; }

    // How long a run waits for the server to let go of this program's own lost attachment before it gives up,
    // and for a lost registration's items.
    void setEsperaPelaConexaoPerdida(std::chrono::milliseconds espera) { m_espera = espera; }

    // The record the run keeps of its notes, written before every registration call: a run over every product
    // starts it anew, a continuation goes on in it. None: no record.
    void setRegistro(RegistroGeracao* registro) { m_registro = registro; }

    // The workstation, as the proof of each note names it.
    void setEstacao(std::string estacao) { m_estacao = std::move(estacao); }

private:
    struct Execucao;

    DadosDaLoja& m_dados;
    RegistroGeracao* m_registro = nullptr;
    std::string m_estacao;
    std::atomic<bool> m_parar {false};
    std::chrono::milliseconds m_espera {std::chrono::seconds(20)};
};
