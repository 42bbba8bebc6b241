// How a note whose registration lost its answer is decided, from what the database shows.
#include "generation/DecisaoDaNota.h"

#include "generation/GeracaoNoBanco.h"
#include "generation/TravaGeracao.h"
#include "items/Constantes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_set>

namespace {

// Held until the transaction ends: a registration still under way keeps them from us until it is over.
const std::string kTomarItens
    = "SELECT ITEM FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa) + " WITH LOCK";
// A user sees its own attachments: the one that lost its answer, while the server keeps it, may still commit.
constexpr const char* kAnexoAberto = "SELECT COUNT(*) AS ANEXOS FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ANEXO";

// Another transaction holds the rows, or did while we waited.
bool ItensComOutro(const db::DbError& falha)
{
    return falha.hasCode(isc_lock_conflict) || falha.hasCode(isc_update_conflict) || falha.hasCode(isc_deadlock)
        || falha.hasCode(isc_lock_timeout);
}

// One look, in a transaction of its own: the note's items locked (waiting for their holder at most `segundos`, or
// not at all), then what tells the rest, as the database has it once the lock is ours. None when the items are
// held by another transaction still.
std::optional<DesfechoPerda> Olhar(db::Connection& conexao, const NotaADecidir& nota, int segundos)
{
    db::Transaction transacao(conexao);
    transacao.setAutoCommit(false);
    if (segundos > 0)
        transacao.setLockTimeout(segundos);
    else
        transacao.setNoWait(true);
    db::Query consulta(conexao);
    consulta.setTransaction(&transacao);
    std::unordered_set<std::int64_t> presentes;
    try {
        transacao.start();
        consulta.setSql(kTomarItens);
        consulta.open();
        for (std::size_t i = 0; i < consulta.recordCount(); ++i)
            presentes.insert(consulta.valueAt(i, 0).asInteger());
        consulta.close();
    } catch (const db::DbError& falha) {
        consulta.close();
        transacao.rollback();
        if (falha.isConnectionLost() || !ItensComOutro(falha))
            throw;
        return std::nullopt;
    }
    std::size_t nossos = 0;
    for (std::int64_t item : nota.itens)
        nossos += presentes.count(item);
    std::optional<DesfechoPerda> desfecho;
    if (nossos == nota.itens.size()) {
        desfecho = DesfechoPerda::NaoCadastrada; // ours now: its commit, sent only after it removed them, never was
    } else if (nota.comLinha) {
        // The lock's row first: free, nothing of the registration can land after this look, and the count read next
        // is final; held, a count that has the note is final all the same, and one that has not may still move.
        const bool livre = TravaGeracao::LinhaLivre(conexao);
        consulta.setSql(TextoNotasDaGeracao());
        consulta.paramByName("GERACAO").setString(nota.geracao);
        consulta.open();
        if (consulta.isEmpty())
            desfecho = DesfechoPerda::SemLinha;
        else if (consulta.field(0).asInteger() >= nota.numero)
            desfecho = DesfechoPerda::Cadastrada;
        else
            desfecho = livre ? DesfechoPerda::Removida : DesfechoPerda::Retida;
        consulta.close();
    } else {
        consulta.setSql(kAnexoAberto);
        consulta.paramByName("ANEXO").setInteger(nota.anexo);
        consulta.open();
        const bool aberto = nota.anexo != 0 && consulta.field(0).asInteger() > 0;
        consulta.close();
        if (aberto)
            desfecho = DesfechoPerda::Retida; // its items gone, but that attachment may still commit the note
        else
            desfecho = nossos == 0 ? DesfechoPerda::Cadastrada : DesfechoPerda::Incerta;
    }
    transacao.rollback();
    return desfecho;
}

} // namespace

bool ComLinhaNoBanco(const std::string& geracao)
{
    // A ticket is digits alone; a key, a UUID with its dashes.
    return geracao.size() == 36 && geracao.find('-') != std::string::npos;
}

NotaADecidir ADecidir(const RegistroGeracao& registro, const NotaDoRegistro& nota)
{
    return {
        nota.geracao, nota.numero, nota.anexo, nota.itens, ComLinhaNoBanco(nota.geracao) && !registro.linhaPerdida()};
}

DesfechoPerda DecidirNota(db::Connection& conexao, const NotaADecidir& nota, std::chrono::milliseconds espera)
{
    if (nota.itens.empty())
        return DesfechoPerda::Incerta;
    const int segundos = static_cast<int>(std::max<std::int64_t>(1, (espera.count() + 999) / 1000));
    try {
        const auto limite = std::chrono::steady_clock::now() + espera;
        for (;;) {
            std::optional<DesfechoPerda> desfecho = Olhar(conexao, nota, segundos);
            // Servers report a wait that ran out as an update conflict, the same as a holder that ended while we
            // waited: a second look that waits for nothing tells them apart.
            if (!desfecho)
                desfecho = Olhar(conexao, nota, 0);
            if (!desfecho)
                return DesfechoPerda::Retida;
            // The items free but the registration's attachment still there: it goes moments after its commit, or
            // keeps the note open; waited for within the same bound.
            if (*desfecho != DesfechoPerda::Retida || std::chrono::steady_clock::now() >= limite)
                return *desfecho;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } catch (const db::DbError& falha) {
        if (RecusaPorDireito(falha))
            return DesfechoPerda::SemDireito;
        // The table of the runs dropped: the run's row is gone with it.
        if (nota.comLinha && falha.hasCode(isc_dsql_relation_err))
            return DesfechoPerda::SemLinha;
        return DesfechoPerda::SemResposta;
    } catch (const std::exception&) {
        return DesfechoPerda::SemResposta;
    }
}

bool ContaComoCadastrada(DesfechoPerda desfecho)
{
    return desfecho == DesfechoPerda::Cadastrada;
}

bool DevolveOsProdutos(DesfechoPerda desfecho)
{
    return desfecho == DesfechoPerda::NaoCadastrada || desfecho == DesfechoPerda::Removida;
}

bool AguardaOBanco(DesfechoPerda desfecho)
{
    return desfecho == DesfechoPerda::Retida || desfecho == DesfechoPerda::SemResposta
        || desfecho == DesfechoPerda::SemDireito;
}

DesfechoPerda DecidirNotaDoRegistro(db::Connection& conexao, const RegistroGeracao& registro,
    const NotaDoRegistro& nota, std::chrono::milliseconds espera)
{
    if (nota.soOperador)
        return DesfechoPerda::Incerta;
    return DecidirNota(conexao, ADecidir(registro, nota), espera);
}

void AnotarDesfecho(RegistroGeracao& registro, const NotaDoRegistro& nota, DesfechoPerda desfecho)
{
    if (ContaComoCadastrada(desfecho))
        registro.notaCadastrada(nota.numero);
    else if (DevolveOsProdutos(desfecho))
        registro.notaNaoCadastrada(nota.numero);
    else if (nota.situacao == SituacaoNota::EmAndamento)
        registro.notaIncerta(nota.numero);
}

DecisaoDasPendentes DecidirNotasPendentes(
    db::Connection& conexao, RegistroGeracao& registro, std::chrono::milliseconds espera)
{
    DecisaoDasPendentes d;
    for (const NotaDoRegistro& nota : registro.pendentes()) {
        const DesfechoPerda desfecho = DecidirNotaDoRegistro(conexao, registro, nota, espera);
        AnotarDesfecho(registro, nota, desfecho);
        if (desfecho == DesfechoPerda::Removida)
            d.removidas.push_back(nota.numero);
        else if (!ContaComoCadastrada(desfecho) && !DevolveOsProdutos(desfecho))
            d.indecisas.push_back({nota, desfecho});
    }
    return d;
}

std::vector<int> SoOperadorDepoisDaLimpeza(const std::vector<NotaDoRegistro>& pendentes,
    const std::unordered_set<std::int64_t>& presentes, const std::vector<int>& devolvidas, bool linhaPerdida)
{
    std::vector<int> numeros;
    for (const NotaDoRegistro& nota : pendentes) {
        // A note of a run with its row is told by the row's count, whatever a clearing did to its items.
        if (nota.soOperador || (ComLinhaNoBanco(nota.geracao) && !linhaPerdida)
            || std::find(devolvidas.begin(), devolvidas.end(), nota.numero) != devolvidas.end())
            continue;
        if (std::any_of(nota.itens.begin(), nota.itens.end(), [&](std::int64_t item) { return presentes.count(item); }))
            numeros.push_back(nota.numero);
    }
    return numeros;
}
