#pragma once
// The run's record: its file, written as the run goes, read back, repaired after a power cut, given up.

#include "generation/ArquivosDoRegistro.h"
#include "generation/EstadoDaGeracao.h"
#include "generation/LeiauteDoRegistro.h"
#include "generation/Percurso.h"
#include "platform/money/Currency.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PosseDoRegistro;

// The record of a run and its continuations, kept in a file of the operator's own (one per database) until every
// product of the run is in a note: it survives the window, a crash, a killed process and a power cut, so that a
// continuation never puts a product into a second note.
//
// It holds the run's state (EstadoDaGeracao: the inputs, never the password; the products in the order walked; each
// note with its products and situation) in checksummed lines (LeiauteDoRegistro). A note is written as under way, and
// forced to disk, before its registration is called; its outcome follows. The run and its products are written as a
// new file, forced to disk and put in the old one's place; a note's lines are appended to it, so that a line cut
// short by a power cut is known and dropped. Any other damage is reported and the file left as it is. Writing errors
// are thrown (std::runtime_error, with the file's path).
//
// One window at a time works on a record: it holds the record's lock file (PosseDoRegistro).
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

    // The record's lock: true when this object holds it now (taken without waiting). Another window holding it is
    // working on the same run. A folder or lock file that cannot be made is thrown.
    bool assumir();
    bool assumido() const;
    void largar() noexcept;
    // After assumir() refused: the machine named by a lock file another machine's program wrote (a data folder on a
    // share, a roaming profile), whose program the system cannot tell dead or alive; none when the lock is this
    // machine's. The lock file's path, for the operator.
    const std::string* maquinaDaTrava() const;
    std::string arquivoDaTrava() const;
    // That lock taken over, once the operator has said that Velmora is not open on that machine.
    bool assumirDeOutraMaquina();

    // The run as the file has it; what can be read of a damaged or replaced one.
    const EstadoDaGeracao& geracao() const { return m_geracao; }
    const EntradasGeracao& entradas() const { return m_geracao.entradas(); }
    const std::string& quando() const { return m_geracao.quando(); }
    const std::vector<ProdutoSemNota>& produtos() const { return m_geracao.produtos(); }
    const std::vector<NotaDoRegistro>& notas() const { return m_geracao.notas(); }
    std::vector<ProdutoSemNota> restantes() const { return m_geracao.restantes(); }
    std::size_t produtosEmNotas() const { return m_geracao.produtosEmNotas(); }
    std::size_t notasCadastradas() const { return m_geracao.notasCadastradas(); }
    Currency totalCadastrado() const { return m_geracao.totalCadastrado(); }
    std::vector<NotaDoRegistro> pendentes() const { return m_geracao.pendentes(); }
    std::vector<ProdutoSemNota> produtosDa(const NotaDoRegistro& nota) const { return m_geracao.produtosDa(nota); }
    int proximaNota() const { return m_geracao.proximaNota(); }
    EntradasGeracao continuacao() const { return m_geracao.continuacao(); }
    bool linhaPerdida() const { return m_geracao.linhaPerdida(); }

    // A new run: replaces whatever the file held. chave: the key of its row in the database, which it writes next;
    // empty: none.
    void iniciar(const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos, const std::string& chave = {});
    // The record made to say what `geracao` says (a run as another source keeps it), replacing whatever the file
    // held, in one step.
    void seguir(EstadoDaGeracao geracao);
    // Forced to disk before it returns: the registration may be called after it.
    void notaEmAndamento(int numero, const std::string& geracao, std::int64_t anexo, std::vector<std::string> produtos,
        std::vector<std::int64_t> itens, Currency total);
    void notaCadastrada(int numero);
    void notaNaoCadastrada(int numero); // its products are left again
    void notaIncerta(int numero);
    void soOperador(int numero);
    // The run's row is gone from the database and the operator said to go on: its notes are decided from their
    // items from now on, as a run without its row.
    void semALinha();
    // Every product is in a note, or the operator gave the run up: the file goes. A damaged file is kept beside,
    // renamed, for whoever looks into it.
    void encerrar();

private:
    // The file written whole with `geracao`, on disk before it takes the old one's place.
    void escrever(EstadoDaGeracao geracao);
    void acrescentar(const std::vector<std::string>& campos, bool forcar);
    void esvaziar();

    std::string m_pasta;
    IdentidadeBanco m_banco;
    std::string m_arquivo;
    EstadoRegistro m_estado = EstadoRegistro::Nenhum;
    std::string m_problema;
    std::string m_copiaDoReparo;
    EstadoDaGeracao m_geracao;
    std::unique_ptr<PosseDoRegistro> m_posse;
    std::unique_ptr<PosseDoRegistro> m_posseDeOutraMaquina; // refused, another machine's
};
