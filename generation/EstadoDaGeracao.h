#pragma once
// A run's state as its record keeps it: inputs, products, notes, and what follows from them.

#include "generation/Percurso.h"
#include "platform/money/Currency.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

enum class SituacaoNota {
    EmAndamento, // its registration was called, or was about to be, when the record was last written
    Cadastrada,
    Incerta, // its registration's answer was lost and the database could not tell yet
};

struct NotaDoRegistro
{
    int numero = 0; // its place among the notes of the run and its continuations: 1, 2, ...
    SituacaoNota situacao = SituacaoNota::EmAndamento;
    std::string geracao; // the ticket of the run that registered it, as its proof row names it
    std::int64_t anexo = 0; // the attachment that registered it: while the server keeps it, it may land
    std::vector<std::string> produtos; // codes
    std::vector<std::int64_t> itens; // ITEM of its pending items, which tell whether it was registered
    Currency total; // TOTALGERALNOTA as sent
    bool soOperador = false; // a clearing removed its items since: only the operator can tell now
};

// A run and its continuations as far as they went: the run's inputs (without the products' list), when it started,
// its products in the order walked and each note with its products and situation; and what follows from them. It
// knows no file and no database: the record keeps it in a file, and what it says of the database comes from who
// asks.
class EstadoDaGeracao
{
public:
    EstadoDaGeracao() = default;
    EstadoDaGeracao(EntradasGeracao entradas, std::string quando, std::vector<ProdutoSemNota> produtos);

    const EntradasGeracao& entradas() const { return m_entradas; }
    const std::string& quando() const { return m_quando; } // local time the run started, "2026-12-16 20:31"
    const std::vector<ProdutoSemNota>& produtos() const { return m_produtos; }
    const std::vector<NotaDoRegistro>& notas() const { return m_notas; }

    // The products in no note registered, under way or of unknown outcome, in the order walked.
    std::vector<ProdutoSemNota> restantes() const;
    std::size_t produtosEmNotas() const; // in registered notes
    std::size_t notasCadastradas() const;
    Currency totalCadastrado() const; // of the registered notes
    // Notes under way or of unknown outcome, to be decided.
    std::vector<NotaDoRegistro> pendentes() const;
    // The products of a note, as the run listed them.
    std::vector<ProdutoSemNota> produtosDa(const NotaDoRegistro& nota) const;
    int proximaNota() const { return m_notas.empty() ? 1 : m_notas.back().numero + 1; }
    // A continuation over the products left, with the run's inputs.
    EntradasGeracao continuacao() const;

    // What happens to a note. A number that names no note of the run, or a new note numbered below 1 or with no
    // number left after it, is a std::runtime_error.
    void notaEmAndamento(NotaDoRegistro nota);
    void notaCadastrada(int numero);
    void notaNaoCadastrada(int numero); // the note goes, and its products are left again
    void notaIncerta(int numero);
    void soOperador(int numero);
    // The run's row in the database (db/trava.sql): its key, which its continuation goes on with
    // (entradas().chave); or, gone from the database and the operator going on without it, none: its notes are
    // decided from their items from then on (linhaPerdida()).
    void geracaoNoBanco(std::string chave);
    void semALinha();
    bool linhaPerdida() const { return m_linhaPerdida; }

private:
    NotaDoRegistro& nota(int numero);
    // The run's products, in the order walked, whose codes are among `codigos` (dentre) or not.
    std::vector<ProdutoSemNota> produtosCom(const std::unordered_set<std::string>& codigos, bool dentre) const;

    EntradasGeracao m_entradas;
    std::string m_quando;
    std::vector<ProdutoSemNota> m_produtos;
    std::vector<NotaDoRegistro> m_notas;
    bool m_linhaPerdida = false;
};
