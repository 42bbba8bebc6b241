// The generation run: the walk of the products into notes, each note stored, registered and recorded.
#include "generation/Geracao.h"

#include "generation/DadosDaLoja.h"
#include "generation/Previa.h"
#include "generation/RegistroGeracao.h"
#include "generation/TravaGeracao.h"
#include "items/Constantes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/DeclaredTypes.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// Items sent to the server per round trip: one EXECUTE BLOCK holding this many inserts, a whole note (see
// bench/README.md for how it was chosen). A server that cannot take so long a text gets smaller packs.
constexpr std::size_t kItensPorPacote = 200;

// For the run's length the pending items are stored as the notes need them: in a transaction of the run's own,
// sent in packs, and committed once per note, right before its registration. The commit retains the transaction
// and the note goes on in it: its totals read, its registration called and committed, which ends it. Its item
// numbers are drawn in it too. So no transaction of the run outlives its note: an older one would keep the server
// from collecting the items each note removes. Afterwards everything is left as it was found.
class ItensPorNota
{
public:
    ItensPorNota(DadosDaLoja& dados)
        : m_dados(dados)
        , m_itens(dados.TBAuxCadNota)
        , m_transacao(dados.Connquintavo)
        , m_transacaoAntes(m_itens.ownUpdateTransaction())
        , m_pacotesAntes(m_itens.cachedUpdates())
        , m_cadastroAntes(dados.ProcCadastraNota.ownTransaction())
        , m_numerosAntes(dados.gerador.transacao())
    {
        m_transacao.setAutoCommit(false);
        m_itens.setUpdateTransaction(&m_transacao);
        m_itens.setCachedUpdates(true, kItensPorPacote);
        m_dados.ProcCadastraNota.setTransaction(&m_transacao);
        m_dados.gerador.setTransacao(&m_transacao);
        m_totais.setTransaction(&m_transacao);
        m_totais.setSqlLines(TextoCalculaValores());
    }
    ~ItensPorNota()
    {
        descartar(); // what each note needed was committed with it
        m_itens.setCachedUpdates(m_pacotesAntes);
        m_itens.setUpdateTransaction(m_transacaoAntes);
        m_dados.ProcCadastraNota.setTransaction(m_cadastroAntes);
        m_dados.gerador.setTransacao(m_numerosAntes);
    }
    ItensPorNota(const ItensPorNota&) = delete;
    ItensPorNota& operator=(const ItensPorNota&) = delete;

    // The note's items are all stored and committed: the registration sees them, in the same transaction.
    void gravar()
    {
        m_itens.applyUpdates();
        if (m_transacao.pending())
            m_transacao.commitRetaining();
    }

    // The transaction the note's items go in, committed with them.
    db::Transaction& transacao() { return m_transacao; }

    // The registration's frame took the transaction under its own control, and its commit or rollback ended it:
    // the next note's first statement starts it again.
    void cadastroEncerrado() { m_transacao.setAutoStart(true); }

    // The totals of the note's stored items, summed by the server in the note's transaction.
    TTotaisNota totais()
    {
        m_totais.close();
        m_totais.paramByName("CAIXA").setInteger(kNumeroCaixa);
        m_totais.open();
        return MontarTotais(
            [&](std::string_view alias, std::string_view) { return m_totais.fieldByName(alias).asCurrency(); });
    }

    // Nothing of the note being filled stays: what was sent is rolled back, what waits is dropped. Never throws.
    void descartar() noexcept
    {
        m_itens.cancelUpdates();
        try {
            m_transacao.rollback();
        } catch (const std::exception&) {
            // Its attachment is gone, and the server rolls the transaction back with it.
        }
        m_transacao.setAutoStart(true);
    }

private:
    DadosDaLoja& m_dados;
    db::Query& m_itens;
    db::Transaction m_transacao;
    db::Transaction* m_transacaoAntes;
    bool m_pacotesAntes;
    db::Transaction* m_cadastroAntes;
    db::Transaction* m_numerosAntes;
    db::Query m_totais {m_dados.Connquintavo};
};

// A note's registration in one statement, in the transaction of its items: the sums of its stored items, as the
// totals statement takes them, then the procedure called with the parameters the frame filled, then the next note's
// item numbers drawn, each its own step of the generator. One round trip where the totals, the call and the batch
// of numbers took three. The frame's parameters carry the totals the run summed itself (the record holds them
// before the call); the database's sums come back, and the note is rolled back unless they are the same (then the
// run goes on the way before it, whose call takes the database's sums).
class RegistroEmBloco
{
public:
    explicit RegistroEmBloco(db::Connection& conexao)
        : m_bloco(conexao)
        , m_tipos(conexao)
    {
    }

    // False once the block could not be made for this store's procedure (a parameter of a type it does not
    // declare, or a server that refused it): the run then calls the procedure itself, after the totals query.
    bool disponivel() const { return m_disponivel; }
    void desligar() { m_disponivel = false; }

    // After the frame filled and normalized the procedure's parameters; in the procedure's transaction. The
    // database's totals, and the numbers it drew.
    std::optional<TTotaisNota> executar(db::StoredProc& proc, int proximos, std::vector<std::int64_t>& numeros)
    {
        if (!m_bloco.prepared() && !preparar(proc))
            return std::nullopt;
        std::vector<const db::Value*> valores;
        for (const auto& p : proc.params())
            valores.push_back(&p.value());
        const db::Value caixa = db::Value::integer(kNumeroCaixa);
        const db::Value quantos = db::Value::integer(proximos);
        valores.push_back(&caixa);
        valores.push_back(&quantos);
        std::vector<db::Value> saida;
        m_bloco.execute(proc.transaction(), valores, &saida);
        const TTotaisNota totais = MontarTotais([&](std::string_view alias, std::string_view) {
            for (std::size_t i = 0; i < m_aliases.size(); ++i)
                if (m_aliases[i] == alias)
                    return saida.at(i).asCurrency();
            throw std::logic_error("soma sem coluna no bloco do registro");
        });
        numeros.clear();
        const std::string lista
            = saida.at(m_aliases.size()).isNull() ? std::string() : saida.at(m_aliases.size()).asString();
        std::size_t inicio = 0;
        for (std::size_t fim; (fim = lista.find(',', inicio)) != std::string::npos; inicio = fim + 1)
            numeros.push_back(std::stoll(lista.substr(inicio, fim - inicio)));
        return totais;
    }

private:
    bool preparar(db::StoredProc& proc)
    {
        std::string entradas, argumentos;
        const auto& params = proc.params();
        for (std::size_t i = 0; i < params.size(); ++i) {
            // A type the block cannot declare leaves the call to the procedure itself.
            std::string tipo;
            try {
                if (params[i].declared())
                    tipo = m_tipos.text(*params[i].declared(), proc.transaction());
            } catch (const UsageError&) {
            } catch (const db::DbError& falha) {
                if (falha.isConnectionLost())
                    throw;
            }
            if (tipo.empty() || params[i].size() > kMaiorTexto) {
                m_disponivel = false;
                return false;
            }
            // Appended piece by piece: GCC 12 takes a literal put before a temporary for an overlapping copy.
            entradas += 'P';
            entradas += std::to_string(i);
            entradas += ' ';
            entradas += tipo;
            entradas += " = ?,\n";
            argumentos += i ? ", :P" : ":P";
            argumentos += std::to_string(i);
        }
        // The totals statement as it is, its sums taken into the block's outputs of the same names.
        const std::vector<std::string> linhas = TextoCalculaValores();
        std::string somas, saidas, destinos;
        m_aliases.clear();
        for (const std::string& linha : linhas) {
            somas += "  " + linha + "\n";
            const std::size_t as = linha.rfind(" AS ");
            if (linha.rfind("FROM", 0) == 0 || linha.rfind("WHERE", 0) == 0 || as == std::string::npos)
                continue;
            m_aliases.push_back(linha.substr(as + 4));
            saidas += m_aliases.back() + " NUMERIC(18,4), ";
            destinos += (destinos.empty() ? ":" : ", :") + m_aliases.back();
        }
        const std::string sql = "EXECUTE BLOCK (\n" + entradas + "CAIXA INTEGER = ?, QUANTOS INTEGER = ?)\nRETURNS ("
            + saidas + "NUMEROS VARCHAR(" + std::to_string(kTextoDosNumeros)
            + "))\nAS\nDECLARE FEITOS INTEGER = 0;\nBEGIN\n" + somas + "  INTO " + destinos + ";\n  EXECUTE PROCEDURE "
            + proc.procName() + " (" + argumentos
            + ");\n  NUMEROS = '';\n  WHILE (FEITOS < QUANTOS) DO\n  BEGIN\n    NUMEROS = NUMEROS || CAST(GEN_ID("
            + std::string(kGeradorItens)
            + ", 1) AS VARCHAR(20)) || ',';\n    FEITOS = FEITOS + 1;\n  END\n  SUSPEND;\nEND";
        m_bloco.setPositionalSql(sql);
        try {
            m_bloco.prepare(proc.transaction());
        } catch (const db::DbError& falha) {
            if (falha.isConnectionLost())
                throw;
            m_disponivel = false;
            return false;
        }
        return true;
    }

    // A text parameter longer than this is left to the procedure's own call; and room for a note's numbers.
    static constexpr unsigned kMaiorTexto = 32000;
    static constexpr std::size_t kTextoDosNumeros = 21 * static_cast<std::size_t>(kItensPorNota);

    db::Statement m_bloco;
    db::DeclaredTypes m_tipos;
    bool m_disponivel = true;
    std::vector<std::string> m_aliases; // the sums, in the block's outputs' order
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
        , m_itens(dados)
    {
    }

    ResultadoGeracao r;

    // Once per run: what it answers leaves with it, not a copy (a large run's notes list every product).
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
                return std::move(r);
            case TravaGeracao::Resultado::ConexaoPerdidaAberta:
                r.fim = FimGeracao::ConexaoPerdidaAberta;
                return std::move(r);
            case TravaGeracao::Resultado::SemDireito:
                semDireito(m_trava.direitos());
                return std::move(r);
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
                    return std::move(r);
                }
                m_chave = m_entradas.chave;
            }
        } catch (const std::exception& erro) {
            interromper(percurso, FimGeracao::Erro, erro.what());
            return std::move(r);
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
        return std::move(r);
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
        // The first note's item numbers in one draw (in its transaction); each registration draws the next note's.
        const std::size_t primeira = std::min<std::size_t>(percurso.produtos(), kItensPorNota);
        const std::size_t guardados = m_dados.gerador.reservados(kGeradorItens);
        if (primeira > guardados)
            m_dados.gerador.sortear(kGeradorItens, static_cast<int>(primeira - guardados));
        // The lock, the series, the first clearing and the products are read: from here on only each note's own
        // transaction stays open while the note goes.
        m_dados.EncerrarTransacoesOciosas();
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

    // The note's totals from the rows the items query holds now, each as its column stores it.
    TTotaisNota totaisDosItens() const
    {
        const db::Query& itens = m_dados.TBAuxCadNota;
        return TotaisComoOBancoSoma(itens, itens.recordCount(),
            [&](std::size_t linha, std::size_t coluna) -> const db::Value& { return itens.valueAt(linha, coluna); });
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
        for (;;) {
            bool totaisDiferentes = false;
            const std::optional<bool> feito = registrarUmaVez(percurso, numero, totaisDiferentes);
            if (feito)
                return *feito;
            // The store changes its items as they are stored (a trigger of its own): the procedure takes the
            // database's sums, as it did before the registration's statement, for this note and the next ones.
            anotarNoRegistro([&] { m_registro->notaNaoCadastrada(numero); });
            m_registroEmBloco.desligar();
        }
    }

    // One attempt at the note; nothing when the database's sums were not the run's and the note was rolled back.
    std::optional<bool> registrarUmaVez(Percurso& percurso, int numero, bool& totaisDiferentes)
    {
        // With the registration's statement the totals are summed here, as the database sums the stored items, and
        // there once more, in the same statement as the call.
        const bool emBloco = m_registroEmBloco.disponivel();
        const TTotaisNota totais = emBloco ? totaisDosItens() : m_itens.totais();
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
        auto mostrar = [&](const std::string& texto) {
            if (!totaisDiferentes)
                m_observador.mensagem(texto);
        };
        DesfechoExecucao desfecho = DesfechoExecucao::Falha;
        db::StoredProc& procedimento = m_dados.ProcCadastraNota;
        const std::size_t restantes = percurso.produtos() - percurso.lancados();
        const std::size_t guardados = m_dados.gerador.reservados(kGeradorItens);
        const std::size_t proximos = std::min<std::size_t>(restantes, kItensPorNota);
        std::vector<std::int64_t> sorteados;
        auto registrarEApagar = [&] {
            if (emBloco) {
                std::optional<TTotaisNota> doBanco = m_registroEmBloco.executar(
                    procedimento, static_cast<int>(proximos > guardados ? proximos - guardados : 0), sorteados);
                if (!doBanco) { // no statement for this store's procedure: the totals query, then the call itself
                    doBanco = m_itens.totais();
                    procedimento.execProc();
                }
                totaisDiferentes = *doBanco != totais;
                if (totaisDiferentes)
                    throw std::runtime_error("Os totais da nota somados pelo banco de dados não são os que o programa "
                                             "somou dos itens que gravou: a nota não foi cadastrada.");
            }
            removerItens();
        };
        try {
            desfecho = CadastrarNota(
                procedimento, totais, m_entradas.nota, m_serie, mostrar, erro, registrarEApagar, !emBloco);
        } catch (const std::exception&) {
            // Failed before the call went, or rolled back: nothing of the note was committed.
            m_itens.cadastroEncerrado();
            anotarNoRegistro([&] { m_registro->notaNaoCadastrada(numero); });
            throw;
        }
        m_itens.cadastroEncerrado();
        switch (desfecho) {
        case DesfechoExecucao::Sucesso:
            // Only now: a server that stops before the commit may not have kept its generator's steps on disk, and
            // would draw the same numbers again.
            m_dados.gerador.reservar(kGeradorItens, sorteados);
            // The first call read the procedure's declaration in the read-only transaction.
            m_dados.EncerrarTransacoesOciosas();
            anotarNota(percurso, numero, std::move(codigos), totais.TotalNota);
            m_dados.TBAuxCadNota.clearRows(); // its items went with the note
            anotarNoRegistro([&] { m_registro->notaCadastrada(numero); });
            return true;
        case DesfechoExecucao::Falha:
            if (totaisDiferentes)
                return std::nullopt;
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
    RegistroEmBloco m_registroEmBloco {m_dados.Connquintavo};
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
