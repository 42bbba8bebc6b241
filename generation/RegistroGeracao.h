#pragma once

#include "generation/Geracao.h"
#include "platform/money/Currency.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

enum class SituacaoNota {
    EmAndamento, // its registration was called, or was about to be, when the record was last written
    Cadastrada,
    Incerta,     // its registration's answer was lost and its items could not tell
};

struct NotaDoRegistro {
    int numero = 0; // its place among the notes of the run and its continuations: 1, 2, ...
    SituacaoNota situacao = SituacaoNota::EmAndamento;
    std::vector<std::string> produtos; // codes
    std::vector<std::int64_t> itens;   // ITEM of its pending items, which tell whether it was registered
    Currency total;                    // TOTALGERALNOTA as sent
    bool soOperador = false;           // its items were cleared since: only the operator can tell now
};

// The record of a run and its continuations, kept in a file of the operator's own (one per database) until every
// product of the run is in a note: it survives the window, a crash, a killed process and a power cut, so that a
// continuation never puts a product into a second note.
//
// It holds the run's inputs (never the password), its products in the order walked, and each note with its
// products and situation. A note is written as under way, and forced to disk, before its registration is called;
// its outcome follows. The run and its products are written as a new file, forced to disk and renamed over the
// old one; a note's lines are appended to it, each with a checksum, so that a line cut short by a power cut is
// known and dropped. Writing errors are thrown (std::runtime_error, with the file's path).
class RegistroGeracao
{
public:
    // The record of the database `caminho` on `servidor`, kept in the folder `pasta` (created when missing).
    RegistroGeracao(std::string pasta, std::string servidor, std::string caminho);

    const std::string& arquivo() const { return m_arquivo; }

    // Reads the file: true when it holds an unfinished run of this database. A file of another database, or one
    // that cannot be read, counts as none (the latter with its reason in `problema`).
    bool carregar();
    const std::string& problema() const { return m_problema; }
    bool aberto() const { return m_aberto; }

    const EntradasGeracao& entradas() const { return m_entradas; }
    const std::string& quando() const { return m_quando; } // local time the run started, "2026-12-16 20:31"
    const std::vector<ProdutoSemNota>& produtos() const { return m_produtos; }
    const std::vector<NotaDoRegistro>& notas() const { return m_notas; }

    // The run's products that are in no note registered, under way or of unknown outcome, in the order walked.
    std::vector<ProdutoSemNota> restantes() const;
    std::size_t produtosEmNotas() const; // in registered notes
    std::size_t notasCadastradas() const;
    // Notes under way or of unknown outcome, to be decided.
    std::vector<NotaDoRegistro> pendentes() const;
    // The products of a note, as the run listed them.
    std::vector<ProdutoSemNota> produtosDa(const NotaDoRegistro& nota) const;
    int proximaNota() const { return m_notas.empty() ? 1 : m_notas.back().numero + 1; }
    // A continuation over the products left, with the run's inputs.
    EntradasGeracao continuacao() const;

    // A new run: replaces whatever the file held.
    void iniciar(const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos);
    // Forced to disk before it returns: the registration may be called after it.
    void notaEmAndamento(int numero, std::vector<std::string> produtos, std::vector<std::int64_t> itens, Currency total);
    void notaCadastrada(int numero);
    void notaNaoCadastrada(int numero); // its products are left again
    void notaIncerta(int numero);
    void soOperador(int numero);
    // Every product is in a note, or the operator gave the run up: the file goes.
    void encerrar();

private:
    NotaDoRegistro* nota(int numero);
    // The run's products, in the order walked, whose codes are among `codigos` (dentre) or not.
    std::vector<ProdutoSemNota> produtosCom(const std::unordered_set<std::string>& codigos, bool dentre) const;
    void acrescentar(const std::vector<std::string>& campos, bool forcar);
    void aplicar(const std::vector<std::string>& campos);

    std::string m_pasta;
    std::string m_servidor;
    std::string m_caminho;
    std::string m_arquivo;
    std::string m_problema;
    bool m_aberto = false;
    EntradasGeracao m_entradas;
    std::string m_quando;
    std::vector<ProdutoSemNota> m_produtos;
    std::vector<NotaDoRegistro> m_notas;
};

// Where the record of a database lives in `pasta`: one file per server and database path.
std::string ArquivoDoRegistro(const std::string& pasta, const std::string& servidor, const std::string& caminho);

// Notes of the record under way or of unknown outcome decided, where their items can still tell, as a lost
// registration is (DecidirPelosItens, waiting at most `espera` for each), and the record written accordingly; a
// note under way that its items cannot tell becomes of unknown outcome. Answers the notes still undecided.
// The connection may attach again for it. Errors writing the record are thrown.
std::vector<NotaDoRegistro> DecidirNotasPendentes(
    db::Connection& conexao, RegistroGeracao& registro, std::chrono::milliseconds espera);
