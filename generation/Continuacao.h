#pragma once
// The rules around a database's runs: its record offered at start-up, continued or given up, the history, and what the
// operator is told and asked.

#include "generation/DecisaoDaNota.h"
#include "generation/Geracao.h"
#include "generation/GeracaoNoBanco.h"
#include "generation/HistoricoGeracoes.h"
#include "generation/RegistroGeracao.h"
#include "platform/Answer.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Connection;
}

// From MON$DATABASE, which every user may read. Database errors propagate.
IdentidadeBanco LerIdentidadeBanco(db::Connection& conexao);

// What the rules need of whoever shows them to the operator: the window, or a test.
class Interlocutor
{
public:
    virtual ~Interlocutor() = default;
    virtual void mostrar(const std::string& texto) = 0;
    // Sim and Não, and Cancelar when asked for; `padrao` is the answer Enter gives.
    virtual Answer perguntar(const std::string& texto, Answer padrao, bool comCancelar = false) = 0;
    // Work that talks to the server: the window runs it off its own thread and keeps answering meanwhile.
    virtual void trabalhar(const std::function<void()>& trabalho) { trabalho(); }
    // The session is ending (the operator logs out, the machine shuts down): whatever a question was answered,
    // nothing is decided and nothing goes on.
    virtual bool encerrando() const { return false; }
};

// The rules around a database's runs: its record of an unfinished run (offered at start-up, continued, given up),
// the history of its completed runs, and what the operator is told and asked about them. It knows no window: the
// window reads its inputs, asks through the interlocutor and shows the state this unit gives.
//
// The operator is asked only what the database cannot tell, and only when the answer cannot be contradicted: while
// the server still holds a note's registration, nothing is asked and nothing is continued. Every action reads the
// record again before it acts; a record is worked on by one window at a time.
class Continuacao
{
public:
    // pasta: the operator's data folder (UTF-8). espera: how long a lost registration's items are waited for.
    Continuacao(std::string pasta, db::Connection& conexao, Interlocutor& interlocutor,
        std::chrono::milliseconds espera = std::chrono::seconds(20));

    // After connecting: the record of this database read and its notes under way decided; when a run is offered,
    // the operator is told and its inputs are answered, for the window to put back.
    std::optional<EntradasGeracao> retomar();
    void setEspera(std::chrono::milliseconds espera) { m_espera = espera; }

    // "Lançar Items na Nota", the inputs checked: true when the run may go (asking first where it would repeat
    // notes). The run then writes registroDaGeracao().
    bool podeLancar();
    // "Continuar": the continuation's inputs, or none (the operator has been told why). `agora`: the inputs as the
    // window holds them; `regimeAgora`: the company's regime as the database has it now.
    std::optional<EntradasGeracao> continuar(
        const EntradasGeracao& agora, const std::function<std::string()>& regimeAgora);
    // "Descartar", once confirmed.
    void descartar();
    // After a run: its outcome told in full, the record closed once every product is in a note, the history written.
    void concluir(const EntradasGeracao& entradas, const ResultadoGeracao& r);

    // The record a run of this window writes; none before the start-up connected.
    RegistroGeracao* registroDaGeracao() { return m_registro && m_registro->assumido() ? &*m_registro : nullptr; }
    // The record as last read, whoever works on it.
    const RegistroGeracao* registro() const
    {
        return m_registro && m_registro->estado() != EstadoRegistro::Nenhum ? &*m_registro : nullptr;
    }
    std::vector<GeracaoConcluida> historico() const;
    // The history's file; empty before the start-up connected.
    std::string arquivoDoHistorico() const { return m_historico ? m_historico->arquivo() : std::string(); }

    struct Estado
    {
        std::size_t restantes = 0;
        bool continuar = false;
        bool salvarLista = false;
        bool descartar = false;
        bool outraJanela = false; // another window of this machine works on the record
    };
    Estado estado() const;
    std::vector<ProdutoSemNota> produtosSemNota() const;
    std::vector<NotaIncerta> notasIncertas() const;

    // A completed run younger than this makes "Lançar Items na Nota" ask first.
    static constexpr auto kRecente = std::chrono::hours(24 * 7);

private:
    // The record read again; false (the operator told) when another window now works on it.
    bool reler();
    bool assumirOuDizer();
    // The record's lock taken, or another machine's taken over once the operator says Velmora is not open there (or
    // the database's lock says no copy runs); false (the operator told) otherwise.
    bool assumirOuPerguntar();
    // The record's run carries its row in the database, which the store has.
    bool comALinha() const;
    bool seguirOBanco();
    bool espelhar(const GeracaoGuardadaNoBanco& geracao);
    bool retomarDoBanco();
    // Work on the tables of the runs: false when the database refused it for a right the user lacks, the rights then
    // said as rights. Other errors propagate.
    bool noBanco(const std::function<void()>& trabalho);
    // The latest run under way in the database, where the store has the tables; false when a right refused it.
    bool geracaoDoBancoEmAndamento(std::optional<GeracaoNoBanco>& outra);
    std::optional<EntradasGeracao> oferecer();
    // Notes under way or undecided decided from the database; those it cannot tell are asked about, the operator's
    // "Não" kept in `devolvidas` for the run to write. False while the server still holds one and the operator does
    // not look again (nothing was written then).
    bool decidirPendentes(std::vector<int>& devolvidas);
    void registrarConclusao(const EntradasGeracao& entradas);

    std::string m_pasta;
    db::Connection& m_conexao;
    Interlocutor& m_interlocutor;
    std::chrono::milliseconds m_espera;
    std::optional<RegistroGeracao> m_registro;
    std::optional<HistoricoGeracoes> m_historico;
    bool m_outraJanela = false;
    bool m_comTabelas = false; // the store has the tables of the runs, as last looked at
    bool m_semLinha = false; // the record's run's row is gone from the database
    std::string m_estacaoDaGeracao; // a run continued from the database: the workstation that started it
    DecisaoDasPendentes m_decisao; // the latest, for the messages
};

// The caption of the first input that differs between two runs' data; none when they are the same.
std::optional<std::string> PrimeiraDiferenca(const EntradasGeracao& antes, const EntradasGeracao& agora);
