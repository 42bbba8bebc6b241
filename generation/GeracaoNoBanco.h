#pragma once
// The run kept in the database, where the store has the tables of db/trava.sql: its row in VELMORA_GERACOES (its
// inputs and products, who started it and when, its state and the count of its notes registered) and the proof of
// each of its notes in VELMORA_PROVAS.

#include "items/Classificacao.h"
#include "platform/money/Currency.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
class DbError;
class Statement;
class Transaction;
class Value;
}

inline constexpr const char* kTabelaDeGeracoes = "VELMORA_GERACOES";
inline constexpr const char* kTabelaDeProvas = "VELMORA_PROVAS";

enum class SituacaoDaGeracao { EmAndamento, Concluida, Descartada };

// A run as its row has it.
struct GeracaoNoBanco
{
    std::string chave; // a UUID: never repeated, whatever is reset or restored
    SituacaoDaGeracao situacao = SituacaoDaGeracao::EmAndamento;
    int notas = 0; // registered: note k is, exactly when this is at least k
    std::size_t produtosEmNotas = 0;
    Currency total; // of its notes registered
    std::string estacao; // the workstation that started it
    std::string usuario; // the database user it started as
    std::string iniciadaEm; // the server's local time, "2026-12-16 20:31"
    std::string encerradaEm; // when it was completed or given up; empty while under way
    std::string destinatario;
    std::string cpfCnpj;
    Perfil perfil = Perfil::Venda;
    std::string descricaoTipo; // the note type, as the list names it
};

// What a new run's row holds besides what the server fills in (the user, the time, the state and the count):
// its inputs and its products in the order walked as texts, the blobs' contents.
struct NovaGeracaoNoBanco
{
    std::string chave;
    std::string estacao;
    std::string destinatario;
    std::string cpfCnpj;
    Perfil perfil = Perfil::Venda;
    int tipoNota = 0;
    std::string descricaoTipo;
    std::string entradas;
    std::string produtos;
};

// A note's proof: its place in the run, and its products as places in its run's list (from 0).
struct ProvaDaNota
{
    int numero = 0;
    std::vector<std::size_t> posicoes;
    Currency total;
};

// A right the program's user lacks on one of the tables, as the administrator grants it.
struct DireitoQueFalta
{
    std::string direito; // SELECT, INSERT, UPDATE
    std::string tabela;
    bool operator==(const DireitoQueFalta&) const = default;
};

// A new run's key.
std::string NovaChaveDeGeracao();

// Whether the store has the tables of the runs and their proofs now. Database errors propagate.
bool TemTabelasDasGeracoes(db::Connection& conexao);

// Places as the proof keeps them: ascending runs in ranges, "0-199", "200-263,270,272-405"; and read back, any
// other text a std::invalid_argument.
std::string Faixas(const std::vector<std::size_t>& posicoes);
std::vector<std::size_t> LerFaixas(std::string_view faixas);

// The statement that writes the row of a new run under way, before its first note; every other run under way is
// given up in it: the operator has confirmed a run over every product, which takes their place. Its positional
// parameters: ValoresDaGeracao.
std::string TextoGravarGeracao();
std::vector<db::Value> ValoresDaGeracao(const NovaGeracaoNoBanco& geracao);

// Where the run carries its row, the registration's own statement after the procedure, in one round trip: the
// note's pending items removed, its run's count advanced from the note before, its proof written. One row, CONTADA:
// 1 when the count moved, 0 when the run's row is gone, given up or at another count, and the registration must then
// be rolled back. Its positional parameters: ValoresDaNotaCadastrada.
std::string TextoNotaCadastrada();
std::vector<db::Value> ValoresDaNotaCadastrada(const std::string& chave, int numero, std::int64_t primeiroItem,
    std::int64_t ultimoItem, std::size_t itens, Currency total, const std::string& estacao,
    const std::vector<std::size_t>& posicoes);

// Whether the run's row is in the database. Database errors propagate.
bool GeracaoGravada(db::Connection& conexao, const std::string& chave);

// One row, NOTAS and SITUACAO, of the run :GERACAO; none when its row is gone.
std::string TextoNotasDaGeracao();

// The run completed or given up, where it is under way; it stays for the history. Database errors propagate.
void EncerrarGeracao(db::Connection& conexao, const std::string& chave, SituacaoDaGeracao situacao);

// The runs under way, and those completed, oldest first. Database errors propagate.
std::vector<GeracaoNoBanco> GeracoesEmAndamento(db::Connection& conexao);
std::vector<GeracaoNoBanco> GeracoesConcluidas(db::Connection& conexao);

// One run with its inputs and products (the blobs' texts), and its notes' proofs in order; none when its row is
// gone. Database errors propagate.
struct GeracaoGuardadaNoBanco
{
    GeracaoNoBanco geracao;
    std::string entradas;
    std::string produtos;
    std::vector<ProvaDaNota> provas;
};
std::optional<GeracaoGuardadaNoBanco> LerGeracao(db::Connection& conexao, const std::string& chave);

// The server refused a statement because the user lacks a right on an object.
bool RecusaPorDireito(const db::DbError& falha);

// Which rights of the tables the program's user lacks (of VELMORA_TRAVA alone without the tables of the runs),
// each found by preparing a statement that needs it alone: the server refuses it then, before anything runs.
// Database errors other than a refusal propagate.
std::vector<DireitoQueFalta> DireitosQueFaltam(db::Connection& conexao, bool comGeracoes);

// At a run's start, before it writes anything: its own statements on the tables (`daGeracao`, left prepared for the
// run) and one that reads them all prepared in `transacao`; the rights its user lacks, none when all prepare.
// Database errors other than a refusal propagate.
std::vector<DireitoQueFalta> DireitosDaGeracaoQueFaltam(
    db::Connection& conexao, db::Transaction& transacao, const std::vector<db::Statement*>& daGeracao);
