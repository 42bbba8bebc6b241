#pragma once
// The walk of a run's products into notes: each product's pending item built, each note handed to a destination.

#include "generation/CadastrarNota.h"
#include "items/LancarProduto.h"
#include "platform/money/Currency.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class DadosDaLoja;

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
    // The key of the run's row in the database that a continuation goes on with; empty: the run writes a row of its
    // own, where the store has the tables of db/trava.sql.
    std::string chave;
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

// A product of the run's list that a continuation left out, and why.
struct ProdutoDeixado
{
    enum class Motivo { ForaDoCadastro, SemEstoque, ValorAbaixoDeUmCentavo };
    std::string codigo;
    std::string nome; // as the register has it now; empty when it is gone
    Motivo motivo = Motivo::ForaDoCadastro;
    bool operator==(const ProdutoDeixado&) const = default;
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

class Percurso;

// Where the walk's notes go: the run registers them, the preview sums them up. Called on the walk's thread, inside
// the walk; an exception ends the walk and leaves through Percurso::percorrer.
class DestinoDasNotas
{
public:
    virtual ~DestinoDasNotas() = default;
    // The products to walk are read and chosen; no item is built yet.
    virtual void produtosEscolhidos(Percurso& /*percurso*/) { }
    // The item of the product just walked is posted to TBAuxCadNota.
    virtual void itemLancado(Percurso& /*percurso*/) { }
    // The items of a note are all posted: 200, or the rest after the last product. False: the walk ends here.
    virtual bool notaCompleta(Percurso& percurso) = 0;
};

// The walk: the products with stock read again (every one, or a continuation's list of codes), then each one's
// pending item built through TBAuxCadNota in the order walked, and every 200 items and once more for the rest the
// note handed to the destination. It stores nothing itself: how the posted items are kept (sent and committed, or
// held in memory) is the destination's, set up around the walk. It knows the products of the note being filled and
// those not walked yet, so that whoever ends the walk can tell which products are in no note.
class Percurso
{
public:
    // daGeracao: for a continuation, the codes of every product of the interrupted run, so that the products with
    // stock outside it are counted (foraDaLista). `parar` is read before each item.
    Percurso(DadosDaLoja& dados, const EntradasGeracao& entradas, ObservadorGeracao& observador,
        const std::atomic<bool>& parar, std::unordered_set<std::string> daGeracao = {});

    enum class Fim {
        Concluido, // every product is in a note the destination took
        SemProdutos, // nothing to walk
        Parado, // `parar` was set: the note being filled is left to whoever called
        Encerrado, // the destination ended it
    };
    Fim percorrer(DestinoDasNotas& destino);

    const EntradasGeracao& entradas() const { return m_entradas; }
    DadosDaLoja& dados() { return m_dados; }
    ObservadorGeracao& observador() { return m_observador; }

    // Products the walk takes, and those built so far.
    std::size_t produtos() const { return m_linhas.size(); }
    std::size_t lancados() const { return m_lancados; }
    // Every product to walk, in order (once they are chosen).
    std::vector<ProdutoSemNota> todos() const;
    // The products of the note being filled, in the order built, and their codes.
    std::vector<ProdutoSemNota> produtosDaNota() const;
    std::vector<std::string> codigosDaNota() const;
    std::size_t itensDaNota() const { return m_notaAtual.size(); }
    // The note being filled has gone where it goes (registered, or counted): the next one starts empty.
    void notaEntregue() { m_notaAtual.clear(); }
    // The walk ends here: the products of the note being filled and every product not walked yet, which are in no
    // note; a continuation's listed codes alone when its products were never read. Nothing is left to walk.
    std::vector<ProdutoSemNota> deixarOResto();
    // A continuation: its listed products it could not find among those with stock and value, and why; and how many
    // products with stock were in neither its list nor the interrupted run.
    const std::vector<ProdutoDeixado>& deixados() const { return m_deixados; }
    std::size_t foraDaLista() const { return m_foraDaLista; }
    // What every item is built with: the regime, the profile, "Destacar ICMS" and the note type.
    const EntradasItem& entradasDoItem() const { return m_item; }

private:
    void escolherLinhas();
    void explicarDeixados(const std::unordered_set<std::string>& achados);
    ProdutoSemNota produtoDaLinha(std::size_t linha) const;

    DadosDaLoja& m_dados;
    const EntradasGeracao& m_entradas;
    ObservadorGeracao& m_observador;
    const std::atomic<bool>& m_parar;
    std::unordered_set<std::string> m_daGeracao;
    EntradasItem m_item;
    bool m_escolhidos = false;
    std::vector<std::size_t> m_linhas; // rows of the products query to walk, in order
    std::size_t m_proxima = 0; // index in m_linhas of the next product
    std::size_t m_lancados = 0;
    std::vector<std::size_t> m_notaAtual; // rows whose items are posted for the note being filled
    std::vector<ProdutoDeixado> m_deixados;
    std::size_t m_foraDaLista = 0;
};
