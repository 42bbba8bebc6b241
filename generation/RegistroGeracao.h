#pragma once

#include "generation/Percurso.h"
#include "platform/money/Currency.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace db {
class Connection;
}

struct TravaDoRegistro;

// What the server says of the database it serves: the file as the server resolves it, and when the database was
// created. The same whatever name the server is reached by (an address, "localhost", a host name, an alias); a
// database restored from a backup over the same path has a new creation date.
struct IdentidadeBanco
{
    std::string arquivo;
    std::string criacao;
    bool operator==(const IdentidadeBanco&) const = default;
};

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

// What reading the record found.
enum class EstadoRegistro {
    Nenhum, // no unfinished run of this database
    Aberto, // an unfinished run of this database
    Danificado, // a file that cannot be read whole: shown, never continued, never repaired away
    Substituido, // the run of a database that was replaced since (restored from a backup over the same path)
};

// The record of a run and its continuations, kept in a file of the operator's own (one per database) until every
// product of the run is in a note: it survives the window, a crash, a killed process and a power cut, so that a
// continuation never puts a product into a second note.
//
// It holds the run's inputs (never the password), its products in the order walked, and each note with its
// products and situation. A note is written as under way, and forced to disk, before its registration is called;
// its outcome follows. The run and its products are written as a new file, forced to disk and put in the old one's
// place; a note's lines are appended to it, each with a checksum, so that a line cut short by a power cut is known
// and dropped. Any other damage is reported and the file left as it is. Writing errors are thrown
// (std::runtime_error, with the file's path).
//
// One window at a time works on a record: it holds the record's lock file, which the system ties to the process
// (a crash leaves a lock that the next taker finds stale, even when the system has given the dead process's number
// to the taker itself).
class RegistroGeracao
{
public:
    // The record of the database `banco`, kept in the folder `pasta` (UTF-8; created when missing).
    RegistroGeracao(std::string pasta, IdentidadeBanco banco);
    ~RegistroGeracao();
    RegistroGeracao(RegistroGeracao&&) noexcept;
    RegistroGeracao& operator=(RegistroGeracao&&) noexcept;

    const std::string& arquivo() const { return m_arquivo; }
    const IdentidadeBanco& banco() const { return m_banco; }

    // Reads the file: true when it holds an unfinished run of this database (estado() tells the rest). A torn last
    // line is dropped, the file as it was kept beside it first (copiaDoReparo()).
    bool carregar();
    EstadoRegistro estado() const { return m_estado; }
    bool aberto() const { return m_estado == EstadoRegistro::Aberto; }
    // Damaged or replaced: what was found, for the operator.
    const std::string& problema() const { return m_problema; }
    // Where the file was kept before its torn last line was dropped; empty when nothing was dropped.
    const std::string& copiaDoReparo() const { return m_copiaDoReparo; }

    // The record's lock: true when this object holds it now (taken without waiting). Another process on this
    // machine holding it is working on the same run. A folder or lock file that cannot be made is thrown.
    bool assumir();
    bool assumido() const;
    void largar() noexcept;

    const EntradasGeracao& entradas() const { return m_entradas; }
    const std::string& quando() const { return m_quando; } // local time the run started, "2026-12-16 20:31"
    const std::vector<ProdutoSemNota>& produtos() const { return m_produtos; }
    const std::vector<NotaDoRegistro>& notas() const { return m_notas; }

    // The run's products that are in no note registered, under way or of unknown outcome, in the order walked.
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

    // A new run: replaces whatever the file held.
    void iniciar(const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos);
    // Forced to disk before it returns: the registration may be called after it.
    void notaEmAndamento(int numero, const std::string& geracao, std::int64_t anexo, std::vector<std::string> produtos,
        std::vector<std::int64_t> itens, Currency total);
    void notaCadastrada(int numero);
    void notaNaoCadastrada(int numero); // its products are left again
    void notaIncerta(int numero);
    void soOperador(int numero);
    // Every product is in a note, or the operator gave the run up: the file goes. A damaged file is kept beside,
    // renamed, for whoever looks into it.
    void encerrar();

private:
    NotaDoRegistro* nota(int numero);
    // The run's products, in the order walked, whose codes are among `codigos` (dentre) or not.
    std::vector<ProdutoSemNota> produtosCom(const std::unordered_set<std::string>& codigos, bool dentre) const;
    void acrescentar(const std::vector<std::string>& campos, bool forcar);
    void aplicar(const std::vector<std::string>& campos);
    void esvaziar();

    std::string m_pasta;
    IdentidadeBanco m_banco;
    std::string m_arquivo;
    EstadoRegistro m_estado = EstadoRegistro::Nenhum;
    std::string m_problema;
    std::string m_copiaDoReparo;
    EntradasGeracao m_entradas;
    std::string m_quando;
    std::vector<ProdutoSemNota> m_produtos;
    std::vector<NotaDoRegistro> m_notas;
    std::unique_ptr<TravaDoRegistro> m_trava;
};

// Where the record of a database lives in `pasta`: one file per database, named after the file the server serves.
std::string ArquivoDoRegistro(const std::string& pasta, const IdentidadeBanco& banco);

// A run that put every product of its list in a note, continuations included, as the history keeps it.
struct GeracaoConcluida
{
    std::string quando; // local time it was completed, "2026-12-16 20:31"
    std::string destinatario;
    std::string cnpj;
    Perfil perfil = Perfil::Venda;
    std::string tipoNota; // its description
    std::size_t notas = 0;
    std::size_t produtos = 0;
    Currency total;
    bool operator==(const GeracaoConcluida&) const = default;
};

// The completed runs of one database, beside its record, oldest first: what tells the operator that the stock was
// just put into notes. A line that cannot be read is skipped; writing errors are thrown.
class HistoricoGeracoes
{
public:
    HistoricoGeracoes(std::string pasta, const IdentidadeBanco& banco);
    const std::string& arquivo() const { return m_arquivo; }
    std::vector<GeracaoConcluida> ler() const;
    void acrescentar(const GeracaoConcluida& geracao);

private:
    std::string m_pasta;
    std::string m_arquivo;
};

// The local time now, as the record and the history write it: "2026-12-16 20:31".
std::string AgoraLocal();
