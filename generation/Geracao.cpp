#include "generation/Geracao.h"

#include "generation/Destinatario.h"
#include "generation/TravaGeracao.h"
#include "items/Constantes.h"
#include "items/LancarProduto.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <exception>
#include <limits>
#include <unordered_set>

namespace {

constexpr const char* kOutraGeracao = "Outra geração de notas está em andamento neste banco de dados.";

// The latest own model-55 note before a registration, and a note of the run's series above it afterwards: how a
// registration whose answer was lost is told apart from one that never happened.
constexpr const char* kUltimaNota = "SELECT FIRST 1 SEQUENCIAL FROM NOTASENTRADASESAIDAS\n"
                                    "WHERE MODELONOTAFISCAL = '55' AND EMISSAO = 'P'\n"
                                    "ORDER BY SEQUENCIAL DESC";
constexpr const char* kNotaDepois = "SELECT COUNT(*) AS NOTAS FROM NOTASENTRADASESAIDAS\n"
                                    "WHERE MODELONOTAFISCAL = '55' AND EMISSAO = 'P'\n"
                                    "AND SEQUENCIAL > :ANTES AND SERIENOTAFISCAL = :SERIE";
constexpr std::int64_t kAntesDeTodas = std::numeric_limits<std::int32_t>::min();

// Items sent to the server per round trip: one EXECUTE BLOCK holding this many inserts (see bench/README.md for
// how it was chosen). It divides the 200 items of a note, so a note goes in whole packs.
constexpr std::size_t kItensPorPacote = 50;

// For the run's length the pending items are stored as the notes need them: the items of one note in a
// transaction of their own, sent in packs and committed once, right before the note's registration, so that a note
// is stored whole or not at all. Afterwards the query is left as it was found.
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
        descartar();
        m_itens.setCachedUpdates(m_pacotesAntes);
        m_itens.setUpdateTransaction(m_transacaoAntes);
    }
    ItensPorNota(const ItensPorNota&) = delete;
    ItensPorNota& operator=(const ItensPorNota&) = delete;

    // The note's items are all stored and committed: the registration's transaction sees them.
    void gravar()
    {
        m_itens.applyUpdates();
        if (m_transacao.pending())
            m_transacao.commit();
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
    }

private:
    db::Query& m_itens;
    db::Transaction m_transacao;
    db::Transaction* m_transacaoAntes;
    bool m_pacotesAntes;
};

} // namespace

std::string LerSerie(db::Query& QExec)
{
    QExec.setSqlLines({"SELECT FIRST 1 SERIENOTAFISCAL FROM NOTASENTRADASESAIDAS",
        "WHERE MODELONOTAFISCAL = '55' AND EMISSAO = 'P'", "ORDER BY SEQUENCIAL DESC"});
    QExec.open();
    std::string serie = QExec.fieldByName("SERIENOTAFISCAL").asString();
    // A blank series counts as none; any other is used exactly as read.
    return EmBranco(serie) ? std::string("1") : serie;
}

void LimparTabelasAuxiliares(db::Query& QExec, db::Query& TBAuxCadNota)
{
    QExec.setSqlLines({"DELETE FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa)});
    QExec.execSql();
    TBAuxCadNota.refresh();
}

struct Geracao::Execucao {
    ObjetosGeracao& o;
    const EntradasGeracao& e;
    ObservadorGeracao& observador;
    std::atomic<bool>& parar;

    ResultadoGeracao r;
    EntradasItem item;
    std::string serie;
    std::vector<std::size_t> linhas;    // rows of the products query to walk, in order
    std::size_t proxima = 0;            // index in linhas of the next product
    std::vector<std::size_t> notaAtual; // rows whose items are stored for the note being filled
    TravaGeracao trava {o.conexao};
    unsigned epocaDaTrava = 0;
    ItensPorNota itens {o.conexao, o.TBAuxCadNota};
    db::Query ultimaNota {o.conexao};
    db::Query notaDepois {o.conexao};

    Execucao(ObjetosGeracao& objetos, const EntradasGeracao& entradas, ObservadorGeracao& obs, std::atomic<bool>& p)
        : o(objetos)
        , e(entradas)
        , observador(obs)
        , parar(p)
    {
        item.regime = e.nota.regime;
        item.perfil = e.nota.perfil;
        item.destacarIcms = e.destacarIcms;
        item.tipoNota = e.nota.codigoTipoNota.asInteger();
        ultimaNota.setSql(kUltimaNota);
        notaDepois.setSql(kNotaDepois);
    }

    ResultadoGeracao rodar()
    {
        if (!trava.adquirir()) {
            r.fim = FimGeracao::OutraEmCurso;
            return r;
        }
        epocaDaTrava = o.conexao.epoch();
        try {
            serie = LerSerie(o.QExec);
            limpar();
            // Stock and prices as they are now: every run reads the products again.
            o.TBProdutos.close();
            o.TBProdutos.open();
            escolherLinhas();
            r.produtos = linhas.size();
            observador.produtosLidos(r.produtos);
            if (linhas.empty()) {
                r.fim = FimGeracao::SemProdutos;
                return r;
            }
            while (proxima < linhas.size()) {
                if (parar)
                    return pararAqui();
                o.TBProdutos.setRecNo(linhas[proxima]);
                LancarProduto(o.TBProdutos, o.TBAuxCadNota, item);
                notaAtual.push_back(linhas[proxima]);
                r.lancados = ++proxima;
                if (notaAtual.size() == static_cast<std::size_t>(kItensPorNota) && !registrar())
                    return r;
                observador.produtoLancado(proxima);
            }
            if (!notaAtual.empty()) {
                if (parar)
                    return pararAqui();
                if (!registrar())
                    return r;
            }
            r.fim = FimGeracao::Concluida;
        } catch (const std::exception& erro) {
            interromper(FimGeracao::Erro, erro.what());
        }
        return r;
    }

    // The products to walk: every row, or the rows of the given codes.
    void escolherLinhas()
    {
        const std::size_t total = o.TBProdutos.recordCount();
        if (!e.produtos) {
            linhas.resize(total);
            for (std::size_t i = 0; i < total; ++i)
                linhas[i] = i;
            return;
        }
        std::unordered_set<std::string> codigos(e.produtos->begin(), e.produtos->end());
        const std::size_t colunaCodigo = o.TBProdutos.positions(camposDoProduto())[0];
        for (std::size_t i = 0; i < total; ++i)
            if (codigos.count(o.TBProdutos.valueAt(i, colunaCodigo).asString()))
                linhas.push_back(i);
    }

    static const db::FieldList& camposDoProduto()
    {
        static const db::FieldList campos({"CODIGO", "PRODUTO", "ESTOQUEATUAL", "VALOR"});
        return campos;
    }

    ProdutoSemNota produto(std::size_t linha) const
    {
        const auto& p = o.TBProdutos.positions(camposDoProduto());
        auto valor = [&](std::size_t i) { return o.TBProdutos.valueAt(linha, p[i]); };
        return {valor(0).asString(), valor(1).asString(), valor(2).asCurrency(), valor(3).asCurrency()};
    }

    // The run ends here: the note being filled and every product not yet walked are in no note.
    void interromper(FimGeracao fim, std::string erro = {})
    {
        itens.descartar();
        r.fim = fim;
        r.erro = std::move(erro);
        for (std::size_t linha : notaAtual)
            r.semNota.push_back(produto(linha));
        for (std::size_t i = proxima; i < linhas.size(); ++i)
            r.semNota.push_back(produto(linhas[i]));
        notaAtual.clear();
        proxima = linhas.size();
    }

    ResultadoGeracao pararAqui()
    {
        try {
            itens.descartar();
            limpar(); // the note being filled never reaches the procedure
            interromper(FimGeracao::Parada);
        } catch (const std::exception& erro) {
            interromper(FimGeracao::Erro, erro.what());
        }
        return r;
    }

    void limpar() { LimparTabelasAuxiliares(o.QExec, o.TBAuxCadNota); }

    // A run that had to attach again lost its mark with the old attachment: it takes it again before it writes
    // a note, or stops.
    void garantirTrava()
    {
        if (o.conexao.epoch() == epocaDaTrava)
            return;
        if (!trava.adquirir())
            throw db::DbError(kOutraGeracao);
        epocaDaTrava = o.conexao.epoch();
    }

    std::int64_t ultimoSequencial()
    {
        ultimaNota.close();
        ultimaNota.open();
        return ultimaNota.isEmpty() ? kAntesDeTodas : ultimaNota.field(0).asInteger();
    }

    void anotarNota(int numero)
    {
        NotaCadastrada nota {numero, {}};
        nota.produtos.reserve(notaAtual.size());
        for (std::size_t linha : notaAtual)
            nota.produtos.push_back(produto(linha).codigo);
        r.notas.push_back(std::move(nota));
        notaAtual.clear();
        observador.notaCadastrada(numero);
    }

    // Registers the note of the stored items and clears them; false when the run ends here.
    bool registrar()
    {
        const int numero = static_cast<int>(r.notas.size()) + 1;
        observador.registrandoNota(numero);
        itens.gravar();
        const std::int64_t antes = ultimoSequencial(); // a read: a lost attachment is replaced here
        garantirTrava();
        std::string erro;
        auto mostrar = [this](const std::string& texto) { observador.mensagem(texto); };
        switch (CadastrarNota(o.ProcCadastraNota, o.TBCalculaValores, e.nota, serie, mostrar, erro)) {
        case DesfechoExecucao::Sucesso:
            anotarNota(numero);
            limpar();
            return true;
        case DesfechoExecucao::Falha:
            // The refused note's items stay in the table for support to look at; the next run clears them.
            interromper(FimGeracao::NotaRecusada);
            return false;
        case DesfechoExecucao::ConexaoPerdida:
            verificarNotaPerdida(numero, antes, erro);
            return false;
        }
        return false;
    }

    // The connection went down during the call or its commit: the server may have registered the note. Attach
    // again and look; only what cannot be told is left for the operator to check.
    void verificarNotaPerdida(int numero, std::int64_t antes, const std::string& erro)
    {
        bool cadastrada = false;
        try {
            notaDepois.close();
            notaDepois.paramByName("ANTES").setInteger(antes);
            notaDepois.paramByName("SERIE").setString(serie);
            notaDepois.open();
            cadastrada = notaDepois.field(0).asInteger() > 0;
        } catch (const std::exception&) {
            NotaIncerta incerta {numero, {}};
            for (std::size_t linha : notaAtual)
                incerta.produtos.push_back(produto(linha));
            r.incerta = std::move(incerta);
            notaAtual.clear();
            interromper(FimGeracao::Erro, erro);
            return;
        }
        if (!cadastrada) {
            observador.mensagem(MensagemFalhaOperacao(erro));
            interromper(FimGeracao::NotaRecusada);
            return;
        }
        anotarNota(numero);
        try {
            limpar();
        } catch (const std::exception&) {
            // Its items stay pending; the next run clears them before anything else.
        }
        interromper(FimGeracao::Erro, erro);
    }
};

Geracao::Geracao(ObjetosGeracao objetos)
    : m_objetos(objetos)
{
}

ResultadoGeracao Geracao::executar(const EntradasGeracao& entradas, ObservadorGeracao& observador)
{
    Execucao execucao(m_objetos, entradas, observador, m_parar);
    return execucao.rodar();
}
