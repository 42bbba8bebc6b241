#pragma once
// The preview of a run: the same walk, its notes summed up and its products' warnings, with nothing written.

#include "generation/Percurso.h"
#include "generation/Totais.h"
#include "platform/money/Currency.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class DadosDaLoja;

namespace db {
class Query;
class Value;
}

// The totals of `linhas` rows of the pending items query `itens` (row i's value of column c given by `valor`), each
// value as its column stores it and summed as the database sums them: a preview's notes, and the count a run keeps
// of the note it is about to register.
TTotaisNota TotaisComoOBancoSoma(const db::Query& itens, std::size_t linhas,
    const std::function<const db::Value&(std::size_t linha, std::size_t coluna)>& valor);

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
    // Only each product's first warning the SEFAZ refuses its note for is kept (Visualizacao::setSoRecusados).
    bool soRecusados = false;
    // One or more per product, tens of thousands in a large store: kept in blocks, never moved to grow.
    std::deque<AvisoPrevia> avisos;
};

// The run's walk with its storing and registration left out: every item built exactly as the run builds it, in
// memory, and each note's totals summed as the database would sum them. Reads only, in the read-only transaction:
// no pending item, no item number drawn, no procedure called, no mark taken. It works through the store's data it
// is lent and reports its progress through the observer; errors propagate.
class Visualizacao
{
public:
    explicit Visualizacao(DadosDaLoja& dados);

    Previa visualizar(const EntradasGeracao& entradas, ObservadorGeracao& observador);

    // From any thread: the preview stops before its next item, unfinished.
    void parar() { m_parar = true; }

    // What the question before a run asks needs no more of the warnings than which products the SEFAZ would
    // refuse: of each product only its first warning of that kind is kept, the others not at all. A store's every
    // product may carry one.
    void setSoRecusados(bool on) { m_soRecusados = on; }

private:
    DadosDaLoja& m_dados;
    bool m_soRecusados = false;
    std::atomic<bool> m_parar {false};
};
