// The generation run: the walk of the products into notes, each note stored, registered and recorded.
#include "generation/Geracao.h"

#include "generation/DadosDaLoja.h"
#include "generation/RegistroGeracao.h"
#include "generation/TravaGeracao.h"
#include "items/Constantes.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// Items sent to the server per round trip: one EXECUTE BLOCK holding this many inserts (see bench/README.md for
// how it was chosen). It divides the 200 items of a note, so a note goes in whole packs.
constexpr std::size_t kItensPorPacote = 40;

// For the run's length the pending items are stored as the notes need them: in a transaction of the run's own,
// sent in packs, and committed once per note, right before its registration (a commit that retains the
// transaction for the next note, saving the round trip of starting another), so that a note is stored whole or
// not at all. Afterwards the query is left as it was found.
class ItensPorNota
{
public:
    ItensPorNota(db::Connection& conexao, db::Query& itens)
        : m_itens(itens)
        , m_transacao(conexao)
        , m_transacaoAntes(itens.ownUpdateTransaction())
        , m_pacotesAntes(itens.cachedUpdates())
    {
        m_transacao.setAutoCommit(false);
        m_itens.setUpdateTransaction(&m_transacao);
        m_itens.setCachedUpdates(true, kItensPorPacote);
    }
    ~ItensPorNota()
    {
        descartar(); // what each note needed was committed with it
        m_itens.setCachedUpdates(m_pacotesAntes);
        m_itens.setUpdateTransaction(m_transacaoAntes);
    }
    ItensPorNota(const ItensPorNota&) = delete;
    ItensPorNota& operator=(const ItensPorNota&) = delete;

    // The note's items are all stored and committed: the registration's transaction sees them.
    void gravar()
    {
        m_itens.applyUpdates();
        // Retained: the next note's items go on in it, one round trip fewer than committing and starting again.
        if (m_transacao.pending())
            m_transacao.commitRetaining();
    }

    // The transaction the note's items go in, committed with them.
    db::Transaction& transacao() { return m_transacao; }

    // Nothing of the note being filled stays: what was sent is rolled back, what waits is dropped. Never throws.
    void descartar() noexcept
    {
        m_itens.cancelUpdates();
        try {
            m_transacao.rollback();
        } catch (const std::exception&) {
            // Its attachment is gone, and the server rolls the transaction back with it.
        }
    }

private:
    db::Query& m_itens;
    db::Transaction m_transacao;
    db::Transaction* m_transacaoAntes;
    bool m_pacotesAntes;
};

// The run's way with each note: its items stored and committed, the note recorded as under way, then registered
// in one commit with the removal of its items (and its proof, where the store has the proof table), and its
// outcome recorded. It also holds what the run answers.
class Cadastro final : public DestinoDasNotas
{
public:
    Cadastro(DadosDaLoja& dados, const EntradasGeracao& entradas, ObservadorGeracao& observador,
        std::chrono::milliseconds espera, RegistroGeracao* registro, std::string estacao)
        : m_dados(dados)
        , m_entradas(entradas)
        , m_observador(observador)
        , m_trava(dados.Connquintavo, espera)
        , m_espera(espera)
        , m_registro(registro)
        , m_estacao(std::move(estacao))
        , m_itens(dados.Connquintavo, dados.TBAuxCadNota)
    {
    }

    ResultadoGeracao r;

    ResultadoGeracao rodar(Percurso& percurso)
    {
        db::Connection& conexao = m_dados.Connquintavo;
        try {
            // The run's one attachment: a fresh one if the window's was lost while it stood idle, kept to the end.
            conexao.ensureAlive();
            m_anexo = conexao.attachmentId();
            conexao.setReattach(false);
            m_trava.setAoMarcar([this] { m_observador.marcada(); });
            switch (m_trava.adquirir()) {
            case TravaGeracao::Resultado::Adquirida:
                break;
            case TravaGeracao::Resultado::OutraGeracao:
                r.fim = FimGeracao::OutraEmCurso;
                return r;
            case TravaGeracao::Resultado::ConexaoPerdidaAberta:
                r.fim = FimGeracao::ConexaoPerdidaAberta;
                return r;
            case TravaGeracao::Resultado::SemDireito:
                semDireito(m_trava.direitos());
                return r;
            }
            // A run over every product writes its row; a continuation goes on with its run's, or, for a run that
            // started without one, carries none.
            m_comLinha = m_trava.temGeracoes() && (!m_entradas.produtos || (!m_entradas.chave.empty() && m_registro));
            m_apagarItens.setPositionalSql(m_comLinha ? TextoNotaCadastrada() : TextoApagarItensDaNota());
            if (m_comLinha) {
                m_gravarGeracao.setPositionalSql(TextoGravarGeracao());
                const std::vector<DireitoQueFalta> faltam
                    = DireitosDaGeracaoQueFaltam(conexao, m_dados.TransReadOnly, {&m_gravarGeracao, &m_apagarItens});
                if (!faltam.empty()) {
                    semDireito(faltam);
                    return r;
                }
                m_chave = m_entradas.chave;
            }
        } catch (const std::exception& erro) {
            interromper(percurso, FimGeracao::Erro, erro.what());
            return r;
        }
        try {
            m_serie = m_dados.LerSerie();
            limparNoInicio();
            switch (percurso.percorrer(*this)) {
            case Percurso::Fim::Concluido:
                r.fim = FimGeracao::Concluida;
                break;
            case Percurso::Fim::SemProdutos:
                r.fim = FimGeracao::SemProdutos;
                break;
            case Percurso::Fim::Parado:
                pararAqui(percurso);
                break;
            case Percurso::Fim::Encerrado:
                break; // how, it said already
            }
        } catch (const std::exception& erro) {
            interromper(percurso, FimGeracao::Erro, erro.what());
        }
        return r;
    }

    void produtosEscolhidos(Percurso& percurso) override
    {
        r.produtos = percurso.produtos();
        r.deixados = percurso.deixados();
        r.foraDaLista = percurso.foraDaLista();
        if (percurso.produtos() == 0)
            return;
        std::vector<ProdutoSemNota> lista;
        bool gravar = false;
        if (m_comLinha && m_chave.empty()) {
            lista = percurso.todos();
            m_chave = NovaChaveDeGeracao();
            gravar = true;
        } else if (m_comLinha) {
            lista = m_registro->produtos(); // the run's list, where its notes' products have their places
            // A row the run never came to write (it stopped between its record and its row) is written now; one gone
            // after a note is no row to go on with.
            if (!GeracaoGravada(m_dados.Connquintavo, m_chave)) {
                if (!m_registro->notas().empty())
                    throw std::runtime_error("A geração de notas não está mais na tabela "
                        + std::string(kTabelaDeGeracoes) + " do banco de dados: nada dela é continuado.");
                gravar = true;
            }
        }
        for (std::size_t i = 0; i < lista.size(); ++i)
            m_posicoes.emplace(lista[i].codigo, i);
        // The record first, naming the row it is about to have: stopped before the row, the record is offered and
        // writes it then; the other way round, a row no record knew of could be continued twice.
        if (m_registro && !m_entradas.produtos)
            m_registro->iniciar(m_entradas, percurso.todos(), m_comLinha ? m_chave : std::string());
        if (gravar) {
            const DadosNota& nota = m_entradas.nota;
            const EntradasGeracao& daGeracao = m_entradas.produtos && m_registro ? m_registro->entradas() : m_entradas;
            const std::vector<db::Value> valores
                = ValoresDaGeracao({m_chave, m_estacao, nota.destinatario, nota.cpfCnpj, nota.perfil,
                    static_cast<int>(nota.codigoTipoNota.isNull() ? 0 : nota.codigoTipoNota.asInteger()),
                    nota.descricaoTipoNota, TextoDasEntradas(daGeracao), TextoDosProdutos(lista)});
            std::vector<const db::Value*> ponteiros;
            for (const auto& v : valores)
                ponteiros.push_back(&v);
            // In the first note's transaction, committed with its items before its registration: no round trip of
            // its own to start or end, and a run stopped before that leaves no row (its record then writes it).
            m_gravarGeracao.execute(m_itens.transacao(), ponteiros);
        }
    }

    void itemLancado(Percurso& percurso) override { r.lancados = percurso.lancados(); }

    bool notaCompleta(Percurso& percurso) override { return registrar(percurso); }

    // The run ends here: the note being filled and every product not yet walked are in no note.
    void interromper(Percurso& percurso, FimGeracao fim, std::string erro = {})
    {
        m_itens.descartar();
        r.fim = fim;
        r.erro = std::move(erro);
        std::vector<ProdutoSemNota> resto = percurso.deixarOResto();
        r.semNota.insert(r.semNota.end(), resto.begin(), resto.end());
    }

private:
    void semDireito(std::vector<DireitoQueFalta> direitos)
    {
        r.fim = FimGeracao::SemDireito;
        r.direitos = std::move(direitos);
        r.usuario = m_trava.usuario();
    }

    // The places of the note's products in the run's list, as its proof keeps them.
    std::vector<std::size_t> posicoesDa(const std::vector<std::string>& codigos) const
    {
        std::vector<std::size_t> posicoes;
        for (const std::string& codigo : codigos)
            if (auto it = m_posicoes.find(codigo); it != m_posicoes.end())
                posicoes.push_back(it->second);
        std::sort(posicoes.begin(), posicoes.end());
        return posicoes;
    }

    void pararAqui(Percurso& percurso)
    {
        try {
            m_itens.descartar();
            m_dados.LimparTabelasAuxiliares(); // the note being filled never reaches the procedure
            interromper(percurso, FimGeracao::Parada);
        } catch (const std::exception& erro) {
            interromper(percurso, FimGeracao::Erro, erro.what());
        }
    }

    // The run's first clearing takes the pending items from whoever held them. Only now do the operator's answers
    // that gave notes' products back take effect: nothing of those notes can land any more. And a note still
    // undecided whose items this clearing removed can be told only by the operator from now on.
    void limparNoInicio()
    {
        // A run over every product starts its record anew.
        const bool continuacao = m_registro && m_entradas.produtos;
        const std::vector<NotaDoRegistro> pendentes
            = continuacao ? m_registro->pendentes() : std::vector<NotaDoRegistro> {};
        // Only a note the database may still decide needs the items as they were before the clearing.
        const bool indecisas = std::any_of(
            pendentes.begin(), pendentes.end(), [](const NotaDoRegistro& nota) { return !nota.soOperador; });
        const std::unordered_set<std::int64_t> presentes
            = indecisas ? m_dados.ItensPendentesAgora() : std::unordered_set<std::int64_t> {};
        m_dados.LimparTabelasAuxiliares();
        for (int numero : SoOperadorDepoisDaLimpeza(
                 pendentes, presentes, m_entradas.devolvidas, m_registro && m_registro->linhaPerdida()))
            m_registro->soOperador(numero);
        if (continuacao)
            for (int numero : m_entradas.devolvidas)
                m_registro->notaNaoCadastrada(numero);
    }

    void anotarNota(Percurso& percurso, int numero, std::vector<std::string> codigos, Currency total)
    {
        r.notas.push_back({numero, std::move(codigos), total});
        percurso.notaEntregue();
        m_observador.notaCadastrada(numero);
    }

    // The ITEM of each pending item of the note, in the order built: the rows the items query holds now.
    std::vector<std::int64_t> itensDaNota() const
    {
        const db::Query& itens = m_dados.TBAuxCadNota;
        const std::size_t coluna = itens.fieldIndex("ITEM");
        std::vector<std::int64_t> v;
        v.reserve(itens.recordCount());
        for (std::size_t i = 0; i < itens.recordCount(); ++i)
            v.push_back(itens.valueAt(i, coluna).asInteger());
        return v;
    }

    // A record that cannot be written after the fact is no reason to hide what the database did: the note's
    // situation is then decided from its items when the record is read again.
    template <typename F>
    void anotarNoRegistro(F f) noexcept
    {
        if (!m_registro)
            return;
        try {
            f();
        } catch (const std::exception&) {
        }
    }

    // Registers the note of the stored items, whose removal goes in the same commit; false when the run ends here.
    bool registrar(Percurso& percurso)
    {
        const int numero = m_entradas.primeiraNota + static_cast<int>(r.notas.size());
        m_itens.gravar();
        m_observador.registrandoNota(numero);
        const TTotaisNota totais = m_dados.Atualizavalores();
        const std::vector<std::int64_t> numeros = itensDaNota();
        std::vector<std::string> codigos = percurso.codigosDaNota();
        // Before the call, and on disk: a run that dies from here on finds this note and decides it.
        if (m_registro)
            m_registro->notaEmAndamento(numero, geracao(), m_anexo, codigos, numeros, totais.TotalNota);
        std::vector<db::Value> prova;
        if (m_comLinha)
            prova = ValoresDaNotaCadastrada(m_chave, numero, numeros.empty() ? 0 : numeros.front(),
                numeros.empty() ? 0 : numeros.back(), numeros.size(), totais.TotalNota, m_estacao, posicoesDa(codigos));
        std::vector<const db::Value*> valoresDaProva;
        for (const auto& v : prova)
            valoresDaProva.push_back(&v);
        auto removerItens = [&] {
            std::vector<db::Value> contada;
            m_apagarItens.execute(m_dados.ProcCadastraNota.transaction(), valoresDaProva, &contada);
            // The run's row gone, given up or continued elsewhere: this note is no note of it, and is rolled back.
            if (m_comLinha && (contada.empty() || contada[0].asInteger() != 1))
                throw std::runtime_error("A geração de notas não está mais em andamento em "
                    + std::string(kTabelaDeGeracoes)
                    + " (a linha dela foi apagada, descartada ou continuada em outra estação): a nota "
                    + std::to_string(numero) + " não foi cadastrada.");
        };
        std::string erro;
        auto mostrar = [this](const std::string& texto) { m_observador.mensagem(texto); };
        DesfechoExecucao desfecho = DesfechoExecucao::Falha;
        db::StoredProc& procedimento = m_dados.ProcCadastraNota;
        try {
            desfecho = CadastrarNota(procedimento, totais, m_entradas.nota, m_serie, mostrar, erro, removerItens);
        } catch (const std::exception&) {
            // Failed before the call went, or rolled back: nothing of the note was committed.
            anotarNoRegistro([&] { m_registro->notaNaoCadastrada(numero); });
            throw;
        }
        switch (desfecho) {
        case DesfechoExecucao::Sucesso:
            anotarNota(percurso, numero, std::move(codigos), totais.TotalNota);
            m_dados.TBAuxCadNota.clearRows(); // its items went with the note
            anotarNoRegistro([&] { m_registro->notaCadastrada(numero); });
            return true;
        case DesfechoExecucao::Falha:
            // The refused note's items stay in the table for support to look at; the next run clears them.
            anotarNoRegistro([&] { m_registro->notaNaoCadastrada(numero); });
            interromper(percurso, FimGeracao::NotaRecusada);
            return false;
        case DesfechoExecucao::ConexaoPerdida:
            decidirPerda(percurso, numero, std::move(codigos), numeros, totais.TotalNota, erro);
            return false;
        }
        return false;
    }

    // The run's attachment went down during the call, the removal of the items or the commit: the server may have
    // registered the note, or may still be doing it. On a fresh attachment the note's own items tell, once nothing
    // of the lost registration can land any more; only what they cannot tell is left for the operator.
    void decidirPerda(Percurso& percurso, int numero, std::vector<std::string> codigos,
        const std::vector<std::int64_t>& numeros, Currency total, const std::string& erro)
    {
        db::Connection& conexao = m_dados.Connquintavo;
        conexao.setReattach(true);
        try {
            // Ended at once where the user may, with whatever it held; otherwise the lock below waits for the server.
            EncerrarAnexoPerdido(conexao, m_anexo);
        } catch (const std::exception&) {
        }
        const DesfechoPerda desfecho
            = DecidirNota(conexao, {geracao(), numero, m_anexo, numeros, m_comLinha}, m_espera);
        r.perda = ResultadoGeracao::Perda {numero, desfecho};
        if (ContaComoCadastrada(desfecho)) {
            anotarNota(percurso, numero, std::move(codigos), total);
        } else if (!DevolveOsProdutos(desfecho)) {
            r.incerta = NotaIncerta {numero, percurso.produtosDaNota(), total};
            percurso.notaEntregue();
        }
        anotarNoRegistro([&] {
            for (const NotaDoRegistro& nota : m_registro->pendentes())
                if (nota.numero == numero)
                    AnotarDesfecho(*m_registro, nota, desfecho);
        });
        interromper(percurso, FimGeracao::Erro, erro);
    }

    DadosDaLoja& m_dados;
    const EntradasGeracao& m_entradas;
    ObservadorGeracao& m_observador;
    TravaGeracao m_trava;
    std::chrono::milliseconds m_espera;
    RegistroGeracao* m_registro;
    std::string m_estacao;
    ItensPorNota m_itens;
    db::Statement m_apagarItens {m_dados.Connquintavo};
    db::Statement m_gravarGeracao {m_dados.Connquintavo};
    std::string m_serie;
    std::int64_t m_anexo = 0; // the run's attachment
    bool m_comLinha = false; // the run carries its row in the database
    std::string m_chave; // that row's key
    std::unordered_map<std::string, std::size_t> m_posicoes; // each product's place in the run's list

    // What names the run in its notes: its row's key, or without a row its ticket.
    const std::string& geracao() const { return m_comLinha ? m_chave : m_trava.bilhete(); }
};

// The codes of every product of the run a continuation goes on with.
std::unordered_set<std::string> ProdutosDaGeracao(const RegistroGeracao* registro)
{
    std::unordered_set<std::string> codigos;
    if (registro)
        for (const auto& p : registro->produtos())
            codigos.insert(p.codigo);
    return codigos;
}

} // namespace

Geracao::Geracao(DadosDaLoja& dados)
    : m_dados(dados)
{
}

ResultadoGeracao Geracao::executar(const EntradasGeracao& entradas, ObservadorGeracao& observador)
{
    // Between runs the window's reads may attach again, as before the run.
    struct Reanexar
    {
        db::Connection& c;
        ~Reanexar() { c.setReattach(true); }
    } reanexar {m_dados.Connquintavo};
    Percurso percurso(m_dados, entradas, observador, m_parar, ProdutosDaGeracao(m_registro));
    Cadastro cadastro(m_dados, entradas, observador, m_espera, m_registro, m_estacao);
    try {
        return cadastro.rodar(percurso);
    } catch (const std::exception& erro) {
        ResultadoGeracao r = cadastro.r;
        r.fim = FimGeracao::Erro;
        r.erro = erro.what();
        return r;
    }
}
