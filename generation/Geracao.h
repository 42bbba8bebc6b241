#pragma once
// The generation run: the walk of the products into notes, each note stored, registered and recorded.

#include "generation/DecisaoDaNota.h"
#include "generation/GeracaoNoBanco.h"
#include "generation/Percurso.h"
#include "platform/money/Currency.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class DadosDaLoja;
class RegistroGeracao;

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

enum class FimGeracao {
    Concluida, // every product walked is in a note
    SemProdutos, // nothing to walk: no note, nothing stored
    OutraEmCurso, // another run holds the database: nothing changed
    ConexaoPerdidaAberta, // the server still keeps this program's own lost attachment: nothing changed
    SemDireito, // the user lacks rights the run needs on the tables of db/trava.sql (`direitos`): nothing written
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
    // SemDireito: the rights missing, and the database user as the server names it.
    std::vector<DireitoQueFalta> direitos;
    std::string usuario;

    bool interrompida() const
    {
        return fim == FimGeracao::NotaRecusada || fim == FimGeracao::Parada || fim == FimGeracao::Erro;
    }
};

// The generation run: every product with stock becomes a pending item, a note is registered every 200 items and
// once more for the rest, and the pending items of the cash register are cleared before the first item and after
// every note. It is the walk (Percurso) with the registration as its notes' destination, inside the run's mark. It
// knows no window: it works through the store's data it is lent and reports through the observer.
//
// Whatever ends it, it answers with what was done: the notes registered with their products, and the products
// left in no note, which a later run can take up without repeating a note. No exception leaves it.
//
// From its mark to its end a run works on one attachment: nothing of it is tried again on a fresh one, and a lost
// attachment ends it (a registration under way is decided first).
//
// Where the store has the tables of the runs (db/trava.sql) when it starts, the run carries its row: every
// statement it will use on them prepared first (a right missing ends it before anything is written), its row
// written with its inputs and products before its first note (a continuation goes on with its run's row), each
// note's registration advancing the row's count in its own commit, and a lost registration decided by that count.
// A run that starts without them carries none, whatever appears later.
class Geracao
{
public:
    explicit Geracao(DadosDaLoja& dados);

    ResultadoGeracao executar(const EntradasGeracao& entradas, ObservadorGeracao& observador);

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
    DadosDaLoja& m_dados;
    RegistroGeracao* m_registro = nullptr;
    std::string m_estacao;
    std::atomic<bool> m_parar {false};
    std::chrono::milliseconds m_espera {std::chrono::seconds(20)};
};
