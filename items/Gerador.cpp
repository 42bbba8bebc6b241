// Item numbers drawn from the database's generator in batches, one round trip per batch.
#include "items/Gerador.h"

#include "platform/Errors.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace {

// Firebird 3 identifiers hold at most 31 bytes.
constexpr std::size_t kTamanhoMaximoNome = 31;

std::string NomeValidado(std::string_view nome)
{
    auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto resto = [&](char c) { return letra(c) || (c >= '0' && c <= '9') || c == '_' || c == '$'; };
    bool ok = !nome.empty() && nome.size() <= kTamanhoMaximoNome && letra(nome.front())
        && std::all_of(nome.begin(), nome.end(), resto);
    if (!ok)
        throw UsageError("Nome de gerador inválido: '" + std::string(nome) + "'");
    std::string maiusculo(nome);
    for (char& c : maiusculo)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return maiusculo;
}

// One statement for every batch size: the count travels as a parameter, so it is prepared once per generator.
// Each value is its own step of 1, as every other user of the generator steps it; the block's variables are
// referred to without a colon, which the parameter parser would take for a parameter.
std::string TextoLote(const std::string& gerador)
{
    return "EXECUTE BLOCK (QUANTOS INTEGER = :QUANTOS)\n"
           "RETURNS (NUMERO BIGINT)\n"
           "AS\n"
           "DECLARE FEITOS INTEGER = 0;\n"
           "BEGIN\n"
           "  WHILE (FEITOS < QUANTOS) DO\n"
           "  BEGIN\n"
           "    NUMERO = GEN_ID("
        + gerador
        + ", 1);\n"
          "    FEITOS = FEITOS + 1;\n"
          "    SUSPEND;\n"
          "  END\n"
          "END";
}

} // namespace

struct Gerador::Reserva
{
    explicit Reserva(db::Connection& c)
        : lote(c)
    {
    }
    db::Query lote;
    std::deque<std::int64_t> valores; // increasing, in the order drawn
    int proximoLote = kLoteInicial;
};

Gerador::Gerador(db::Connection& connection)
    : m_connection(connection)
{
}

Gerador::~Gerador() = default;

Gerador::Reserva& Gerador::reservaDe(const std::string& nome)
{
    auto it = m_reservas.find(nome);
    if (it == m_reservas.end()) {
        auto reserva = std::make_unique<Reserva>(m_connection);
        reserva->lote.setSql(TextoLote(nome));
        reserva->lote.setTransaction(m_transacao);
        it = m_reservas.emplace(nome, std::move(reserva)).first;
    }
    return *it->second;
}

void Gerador::sortearEm(Reserva& r, const std::string& nome, int quantos)
{
    r.lote.close();
    r.lote.paramByName("QUANTOS").setInteger(quantos);
    r.lote.open();
    ++m_lotes;
    const std::size_t antes = r.valores.size();
    for (r.lote.first(); !r.lote.eof(); r.lote.next())
        r.valores.push_back(r.lote.fieldByName("NUMERO").asInteger());
    r.lote.close();
    if (r.valores.size() == antes)
        throw db::DbError("O gerador " + nome + " não devolveu nenhum valor");
}

void Gerador::sortear(std::string_view gerador, int quantos)
{
    if (quantos < 1)
        return;
    const std::string nome = NomeValidado(gerador);
    sortearEm(reservaDe(nome), nome, quantos);
}

void Gerador::reservar(std::string_view gerador, const std::vector<std::int64_t>& valores)
{
    Reserva& r = reservaDe(NomeValidado(gerador));
    r.valores.insert(r.valores.end(), valores.begin(), valores.end());
}

void Gerador::setTransacao(db::Transaction* transacao)
{
    m_transacao = transacao;
    for (auto& [nome, reserva] : m_reservas)
        reserva->lote.setTransaction(transacao);
}

std::int32_t Gerador::AutoIncremento(std::string_view gerador)
{
    const std::string nome = NomeValidado(gerador);
    Reserva& r = reservaDe(nome);
    if (r.valores.empty()) {
        const int quantos = r.proximoLote;
        sortearEm(r, nome, quantos);
        r.proximoLote = std::min(quantos * 2, kLoteMaximo);
    }
    const std::int64_t valor = r.valores.front();
    r.valores.pop_front(); // handed out or refused, never offered again
    if (valor > std::numeric_limits<std::int32_t>::max() || valor < std::numeric_limits<std::int32_t>::min())
        throw OverflowError("O gerador " + nome + " chegou a " + std::to_string(valor)
            + ", além do maior valor que um número de item comporta (2147483647)");
    return static_cast<std::int32_t>(valor);
}

std::size_t Gerador::reservados(std::string_view gerador) const
{
    auto it = m_reservas.find(NomeValidado(gerador));
    return it == m_reservas.end() ? 0 : it->second->valores.size();
}
