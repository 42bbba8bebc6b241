#include "generation/Geracao.h"

#include "generation/DadosDaLoja.h"
#include "generation/Destinatario.h"
#include "generation/RegistroGeracao.h"
#include "generation/TravaGeracao.h"
#include "items/Constantes.h"
#include "items/LancarProduto.h"
#include "items/Normalizacao.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>

namespace {

// In the registration's own transaction, after the procedure: the note and the removal of its items are one commit,
// so that the items left in the table tell whether a registration whose answer was lost took place.
const std::string kApagarItens = "DELETE FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa);
// Where the store has the proof table, the same removal writes the note's proof in the same statement: one round
// trip, as without it, and the row lands exactly when the note does.
const std::string kApagarItensEProvar
    = "EXECUTE BLOCK (GERACAO VARCHAR(19) = ?, NOTA INTEGER = ?, PRIMEIRO INTEGER = ?,\n"
      "ULTIMO INTEGER = ?, ITENS INTEGER = ?, TOTAL NUMERIC(18,4) = ?, ESTACAO VARCHAR(63) = ?)\n"
      "AS\nBEGIN\n  "
    + kApagarItens + ";\n  INSERT INTO " + TravaGeracao::kTabelaDeProva
    + " (GERACAO, NOTA, PRIMEIRO_ITEM, ULTIMO_ITEM, ITENS, TOTAL, ESTACAO)\n"
      "  VALUES (:GERACAO, :NOTA, :PRIMEIRO, :ULTIMO, :ITENS, :TOTAL, :ESTACAO);\nEND";
const std::string kItensAgora = "SELECT ITEM FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa);
// What the register holds now of products a continuation did not find among those with stock and value.
constexpr const char* kCadastroAgora = "SELECT CODIGO, TRIM(PRODUTO || ' ' || COALESCE(APRESENTACAO, '')) AS PRODUTO,\n"
                                       "COALESCE(ESTOQUEATUAL, 0.000) AS ESTOQUEATUAL FROM PRODUTOS";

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

// For a preview the items are built and completed as for a run, but never leave the client: posting queues them
// and nothing ever sends the queue, and their numbers are counted here instead of drawn from the database's
// generator. Afterwards the query is left as it was found.
class ItensEmMemoria
{
public:
    explicit ItensEmMemoria(db::Query& itens)
        : m_itens(itens)
        , m_ganchoAntes(itens.beforePost())
        , m_pacotesAntes(itens.cachedUpdates())
    {
        m_itens.setCachedUpdates(true, std::numeric_limits<std::size_t>::max());
        m_itens.setBeforePost([this](db::Query& q) { TBAuxCadNotaBeforePost(q, [this] { return ++m_numero; }); });
    }
    ~ItensEmMemoria()
    {
        m_itens.cancelUpdates();
        m_itens.setCachedUpdates(m_pacotesAntes);
        m_itens.setBeforePost(m_ganchoAntes);
    }
    ItensEmMemoria(const ItensEmMemoria&) = delete;
    ItensEmMemoria& operator=(const ItensEmMemoria&) = delete;

private:
    db::Query& m_itens;
    std::function<void(db::Query&)> m_ganchoAntes;
    bool m_pacotesAntes;
    std::int32_t m_numero = 0;
};

// A value as a column of the given scale stores it: the server rounds half away from zero when it drops decimals.
Currency ComoAColunaGuarda(Currency valor, int escala)
{
    const int casas = -escala;
    if (casas >= Currency::kDecimals)
        return valor;
    std::int64_t passo = 1;
    for (int i = casas; i < Currency::kDecimals; ++i)
        passo *= 10;
    const std::int64_t unidades = valor.units();
    const std::int64_t resto = unidades % passo;
    std::int64_t base = unidades - resto;
    if (2 * (resto < 0 ? -resto : resto) >= passo)
        base += unidades < 0 ? -passo : passo;
    return Currency::fromUnits(base);
}

// What the preview needs of a product that the products query does not give as stored (it puts defaults in).
struct CadastroDoProduto
{
    bool semNcm = false; // NULL: the item takes the query's default
    bool semUnidade = false; // likewise
    std::string cest;
};

constexpr const char* kCadastroDosProdutos
    = "SELECT CODIGO, NCM, UNIDADE, CEST FROM PRODUTOS\n"
      "WHERE COALESCE(ESTOQUEATUAL, 0.000) > 0.000\n"
      "AND COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01";
constexpr const char* kSemEstoque
    = "SELECT COUNT(*) AS PRODUTOS FROM PRODUTOS WHERE COALESCE(ESTOQUEATUAL, 0.000) <= 0.000";
constexpr const char* kSemValor
    = "SELECT CODIGO, TRIM(PRODUTO || ' ' || COALESCE(APRESENTACAO, '')) AS PRODUTO, ESTOQUEATUAL,\n"
      "COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) AS VALOR FROM PRODUTOS\n"
      "WHERE COALESCE(ESTOQUEATUAL, 0.000) > 0.000\n"
      "AND COALESCE(COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))), 0) < 0.01";

bool OitoDigitos(const std::string& ncm)
{
    return ncm.size() == 8 && std::all_of(ncm.begin(), ncm.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t Caracteres(const std::string& utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

struct Geracao::Execucao
{
    DadosDaLoja& o;
    const EntradasGeracao& e;
    ObservadorGeracao& observador;
    std::atomic<bool>& parar;

    ResultadoGeracao r;
    EntradasItem item;
    std::string serie;
    std::vector<std::size_t> linhas; // rows of the products query to walk, in order
    std::size_t proxima = 0; // index in linhas of the next product
    std::vector<std::size_t> notaAtual; // rows whose items are stored for the note being filled
    TravaGeracao trava;
    std::chrono::milliseconds espera;
    RegistroGeracao* registro;
    std::string estacao;
    std::int64_t anexo = 0; // the run's attachment
    bool produtosLidos = false;
    Previa* previa; // a preview: nothing stored, nothing registered
    std::optional<ItensPorNota> itens;
    std::optional<ItensEmMemoria> itensEmMemoria;
    db::Statement apagarItens {o.Connquintavo};
    std::map<std::string, CadastroDoProduto> cadastro;
    std::map<std::string, ItensPorCodigo> porCodigo;

    Execucao(DadosDaLoja& objetos, const EntradasGeracao& entradas, ObservadorGeracao& obs, std::atomic<bool>& p,
        std::chrono::milliseconds esperaPelaPerdida, RegistroGeracao* registroDaGeracao, std::string estacaoDaGeracao,
        Previa* destinoDaPrevia = nullptr)
        : o(objetos)
        , e(entradas)
        , observador(obs)
        , parar(p)
        , trava(objetos.Connquintavo, esperaPelaPerdida)
        , espera(esperaPelaPerdida)
        , registro(destinoDaPrevia ? nullptr : registroDaGeracao)
        , estacao(std::move(estacaoDaGeracao))
        , previa(destinoDaPrevia)
    {
        if (previa)
            itensEmMemoria.emplace(o.TBAuxCadNota);
        else
            itens.emplace(o.Connquintavo, o.TBAuxCadNota);
        item.regime = e.nota.regime;
        item.perfil = e.nota.perfil;
        item.destacarIcms = e.destacarIcms;
        item.tipoNota = e.nota.codigoTipoNota.asInteger();
    }

    ResultadoGeracao rodar()
    {
        if (!previa) {
            try {
                // The run's one attachment: a fresh one if the window's was lost while it stood idle, kept to the end.
                o.Connquintavo.ensureAlive();
                anexo = o.Connquintavo.attachmentId();
                o.Connquintavo.setReattach(false);
                trava.setAoMarcar([this] { observador.marcada(); });
                switch (trava.adquirir()) {
                case TravaGeracao::Resultado::Adquirida:
                    break;
                case TravaGeracao::Resultado::OutraGeracao:
                    r.fim = FimGeracao::OutraEmCurso;
                    return r;
                case TravaGeracao::Resultado::ConexaoPerdidaAberta:
                    r.fim = FimGeracao::ConexaoPerdidaAberta;
                    return r;
                }
            } catch (const std::exception& erro) {
                interromper(FimGeracao::Erro, erro.what());
                return r;
            }
        }
        try {
            if (previa) {
                serie = o.LerSerieSemEscrever();
            } else {
                apagarItens.setPositionalSql(trava.temProva() ? kApagarItensEProvar : kApagarItens);
                serie = o.LerSerie();
                limparNoInicio();
            }
            // Stock and prices as they are now: every run reads the products again.
            o.TBProdutos.close();
            o.TBProdutos.open();
            escolherLinhas();
            produtosLidos = true;
            r.produtos = linhas.size();
            if (registro && !e.produtos && !linhas.empty()) {
                std::vector<ProdutoSemNota> todos;
                todos.reserve(linhas.size());
                for (std::size_t linha : linhas)
                    todos.push_back(produto(linha));
                registro->iniciar(e, std::move(todos));
            }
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
                if (previa)
                    avisar();
                if (notaAtual.size() == static_cast<std::size_t>(kItensPorNota) && !fecharNota())
                    return r;
                observador.produtoLancado(proxima);
            }
            if (!notaAtual.empty()) {
                if (parar)
                    return pararAqui();
                if (!fecharNota())
                    return r;
            }
            r.fim = FimGeracao::Concluida;
        } catch (const std::exception& erro) {
            if (previa)
                throw;
            interromper(FimGeracao::Erro, erro.what());
        }
        return r;
    }

    bool fecharNota() { return previa ? preverNota() : registrar(); }

    // The note's totals as the database would sum its stored items, and its items counted by code.
    bool preverNota()
    {
        const db::Query& q = o.TBAuxCadNota;
        const std::size_t itensDaNota = q.updatesPending();
        auto somaDe = [&](std::string_view coluna) {
            const std::size_t c = q.fieldIndex(coluna).value();
            const int escala = q.fieldDefs()[c].scale;
            Currency soma;
            for (std::size_t i = 0; i < itensDaNota; ++i)
                soma += ComoAColunaGuarda(q.pendingValues(i)[c].asCurrency(), escala);
            return soma;
        };
        NotaPrevista nota;
        nota.numero = static_cast<int>(previa->notas.size()) + 1;
        nota.itens = itensDaNota;
        nota.totais = MontarTotais([&](std::string_view, std::string_view coluna) { return somaDe(coluna); });
        const std::size_t cst = q.fieldIndex("CST").value();
        const std::size_t total = q.fieldIndex("TOTAL").value();
        const int escalaTotal = q.fieldDefs()[total].scale;
        for (std::size_t i = 0; i < itensDaNota; ++i) {
            const auto& linha = q.pendingValues(i);
            ItensPorCodigo& codigo = porCodigo[linha[cst].asString()];
            codigo.cst = linha[cst].asString();
            ++codigo.itens;
            codigo.valor += ComoAColunaGuarda(linha[total].asCurrency(), escalaTotal);
        }
        previa->notas.push_back(nota);
        o.TBAuxCadNota.cancelUpdates();
        notaAtual.clear();
        return true;
    }

    // The warnings of the product just built, from its register and its item.
    void avisar()
    {
        const db::Query& q = o.TBAuxCadNota;
        const auto& linha = q.pendingValues(q.updatesPending() - 1);
        const std::string codigo = o.TBProdutos.fieldByName("CODIGO").asString();
        const std::string nome = o.TBProdutos.fieldByName("PRODUTO").asString();
        const int nota = static_cast<int>(previa->notas.size()) + 1;
        auto aviso = [&](std::string texto) { previa->avisos.push_back({nota, codigo, nome, std::move(texto)}); };
        const CadastroDoProduto& c = cadastro[codigo];
        // The NCM and the unit as the item carries them to the note; the register only tells where they came from.
        const std::string ncm = linha[q.fieldIndex("NCM").value()].asString();
        const std::string unidade = linha[q.fieldIndex("UNIDADE").value()].asString();
        if (EmBranco(ncm))
            aviso("NCM em branco no cadastro: a nota vai sem NCM e a SEFAZ a recusa; cadastre o NCM do produto.");
        else if (c.semNcm)
            aviso("Sem NCM no cadastro: a nota leva " + ncm + " (medicamento); cadastre o NCM do produto.");
        else if (!OitoDigitos(ncm))
            aviso("NCM \"" + ncm + "\" não tem 8 dígitos e a SEFAZ recusa NCM inexistente; corrija o NCM do produto.");
        if (EmBranco(unidade))
            aviso("Unidade em branco no cadastro: a nota vai sem unidade e a SEFAZ a recusa; cadastre a unidade do "
                  "produto.");
        else if (c.semUnidade)
            aviso("Sem unidade no cadastro: a nota leva \"" + unidade + "\"; cadastre a unidade do produto.");
        const std::string cst = linha[q.fieldIndex("CST").value()].asString();
        if ((cst == "60" || cst == "500") && EmBranco(c.cest))
            aviso(
                "Substituição tributária sem CEST: a SEFAZ recusa a nota (rejeição 806); cadastre o CEST do produto.");
        if (cst == "00" && item.destacarIcms && o.TBProdutos.fieldByName("ALIQUOTA").asCurrency() <= Currency())
            aviso("Tributado com ICMS destacado e alíquota zero: a nota não leva imposto; cadastre a alíquota de ICMS "
                  "do produto.");
        const db::ColumnInfo& coluna = q.fieldDefs()[q.fieldIndex("PRODUTO").value()];
        const std::size_t largura = coluna.charSet == 4 ? coluna.length / 4
            : coluna.charSet == 3                       ? coluna.length / 3
                                                        : coluna.length;
        const std::size_t tamanho = Caracteres(nome);
        if (tamanho > largura)
            aviso("Nome com " + std::to_string(tamanho) + " caracteres: a nota leva só os primeiros "
                + std::to_string(largura) + "; abrevie o nome do produto.");
    }

    // What the run would leave out, and the register behind the warnings; read-only, in the products' transaction.
    void lerCadastro()
    {
        auto consulta = [&](const char* sql) {
            auto q = std::make_unique<db::Query>(o.Connquintavo);
            q->setTransaction(&o.TBProdutos.transaction());
            q->setSql(sql);
            q->open();
            return q;
        };
        auto dados = consulta(kCadastroDosProdutos);
        for (std::size_t i = 0; i < dados->recordCount(); ++i)
            cadastro[dados->valueAt(i, 0).asString()]
                = {dados->valueAt(i, 1).isNull(), dados->valueAt(i, 2).isNull(), dados->valueAt(i, 3).asString()};
        previa->semEstoque = static_cast<std::size_t>(consulta(kSemEstoque)->field(0).asInteger());
        auto semValor = consulta(kSemValor);
        for (std::size_t i = 0; i < semValor->recordCount(); ++i)
            previa->semValor.push_back({semValor->valueAt(i, 0).asString(), semValor->valueAt(i, 1).asString(),
                semValor->valueAt(i, 2).asCurrency(), semValor->valueAt(i, 3).asCurrency()});
    }

    Previa prever()
    {
        lerCadastro();
        ResultadoGeracao feito = rodar();
        previa->concluida = feito.fim == FimGeracao::Concluida || feito.fim == FimGeracao::SemProdutos;
        previa->serie = serie;
        previa->produtos = feito.produtos;
        for (auto& [cst, itensDoCodigo] : porCodigo)
            previa->porCodigo.push_back(itensDoCodigo);
        return *previa;
    }

    // The products to walk: every row, or the rows of the given codes. A continuation also finds out which of its
    // products are no longer among those with stock and value, and why, and how many with stock were not in the
    // interrupted run.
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
        std::unordered_set<std::string> daGeracao = codigos;
        if (registro)
            for (const auto& p : registro->produtos())
                daGeracao.insert(p.codigo);
        std::unordered_set<std::string> achados;
        const std::size_t colunaCodigo = o.TBProdutos.positions(camposDoProduto())[0];
        for (std::size_t i = 0; i < total; ++i) {
            std::string codigo = o.TBProdutos.valueAt(i, colunaCodigo).asString();
            if (codigos.count(codigo)) {
                linhas.push_back(i);
                achados.insert(std::move(codigo));
            } else if (!daGeracao.count(codigo)) {
                ++r.foraDaLista;
            }
        }
        if (achados.size() < codigos.size())
            explicarDeixados(achados);
    }

    void explicarDeixados(const std::unordered_set<std::string>& achados)
    {
        struct Agora
        {
            std::string nome;
            Currency estoque;
        };
        std::map<std::string, Agora> cadastroAgora;
        db::Query consulta(o.Connquintavo);
        consulta.setTransaction(&o.TBProdutos.transaction());
        consulta.setSql(kCadastroAgora);
        consulta.open();
        for (std::size_t i = 0; i < consulta.recordCount(); ++i)
            cadastroAgora[consulta.valueAt(i, 0).asString()]
                = {consulta.valueAt(i, 1).asString(), consulta.valueAt(i, 2).asCurrency()};
        for (const std::string& codigo : *e.produtos) {
            if (achados.count(codigo))
                continue;
            auto it = cadastroAgora.find(codigo);
            if (it == cadastroAgora.end())
                r.deixados.push_back({codigo, {}, ProdutoDeixado::Motivo::ForaDoCadastro});
            else if (it->second.estoque <= Currency())
                r.deixados.push_back({codigo, it->second.nome, ProdutoDeixado::Motivo::SemEstoque});
            else
                r.deixados.push_back({codigo, it->second.nome, ProdutoDeixado::Motivo::ValorAbaixoDeUmCentavo});
        }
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

    // The run ends here: the note being filled and every product not yet walked are in no note. A continuation that
    // ends before it has read its products leaves all of them.
    void interromper(FimGeracao fim, std::string erro = {})
    {
        if (itens)
            itens->descartar();
        r.fim = fim;
        r.erro = std::move(erro);
        if (!produtosLidos && e.produtos) {
            for (const std::string& codigo : *e.produtos)
                r.semNota.push_back({codigo, {}, {}, {}});
            return;
        }
        for (std::size_t linha : notaAtual)
            r.semNota.push_back(produto(linha));
        for (std::size_t i = proxima; i < linhas.size(); ++i)
            r.semNota.push_back(produto(linhas[i]));
        notaAtual.clear();
        proxima = linhas.size();
    }

    ResultadoGeracao pararAqui()
    {
        if (previa) {
            r.fim = FimGeracao::Parada;
            return r;
        }
        try {
            itens->descartar();
            limpar(); // the note being filled never reaches the procedure
            interromper(FimGeracao::Parada);
        } catch (const std::exception& erro) {
            interromper(FimGeracao::Erro, erro.what());
        }
        return r;
    }

    void limpar() { o.LimparTabelasAuxiliares(); }

    // The run's first clearing takes the pending items from whoever held them. Only now do the operator's answers
    // that gave notes' products back take effect: nothing of those notes can land any more. And a note still
    // undecided whose items this clearing removed can be told only by the operator from now on.
    void limparNoInicio()
    {
        std::vector<NotaDoRegistro> indecisas;
        if (registro && e.produtos) // a run over every product starts its record anew
            for (const auto& nota : registro->pendentes())
                if (!nota.soOperador)
                    indecisas.push_back(nota);
        std::unordered_set<std::int64_t> presentes;
        if (!indecisas.empty()) {
            o.QExec.setSql(kItensAgora);
            o.QExec.open();
            for (std::size_t i = 0; i < o.QExec.recordCount(); ++i)
                presentes.insert(o.QExec.valueAt(i, 0).asInteger());
        }
        limpar();
        for (const auto& nota : indecisas) {
            if (std::find(e.devolvidas.begin(), e.devolvidas.end(), nota.numero) != e.devolvidas.end())
                continue;
            if (std::any_of(nota.itens.begin(), nota.itens.end(), [&](std::int64_t i) { return presentes.count(i); }))
                registro->soOperador(nota.numero);
        }
        if (registro && e.produtos)
            for (int numero : e.devolvidas)
                registro->notaNaoCadastrada(numero);
    }

    void anotarNota(int numero, std::vector<std::string> codigos, Currency total)
    {
        r.notas.push_back({numero, std::move(codigos), total});
        notaAtual.clear();
        observador.notaCadastrada(numero);
    }

    std::vector<std::string> codigosDaNota() const
    {
        const std::size_t colunaCodigo = o.TBProdutos.positions(camposDoProduto())[0];
        std::vector<std::string> v;
        v.reserve(notaAtual.size());
        for (std::size_t linha : notaAtual)
            v.push_back(o.TBProdutos.valueAt(linha, colunaCodigo).asString());
        return v;
    }

    // The ITEM of each pending item of the note, in the order built: the rows the items query holds now.
    std::vector<std::int64_t> itensDaNota() const
    {
        const db::Query& q = o.TBAuxCadNota;
        const std::size_t coluna = q.fieldIndex("ITEM").value();
        std::vector<std::int64_t> v;
        v.reserve(q.recordCount());
        for (std::size_t i = 0; i < q.recordCount(); ++i)
            v.push_back(q.valueAt(i, coluna).asInteger());
        return v;
    }

    // A record that cannot be written after the fact is no reason to hide what the database did: the note's
    // situation is then decided from its items when the record is read again.
    template <typename F>
    void anotarNoRegistro(F f) noexcept
    {
        if (!registro)
            return;
        try {
            f();
        } catch (const std::exception&) {
        }
    }

    // Registers the note of the stored items, whose removal goes in the same commit; false when the run ends here.
    bool registrar()
    {
        const int numero = e.primeiraNota + static_cast<int>(r.notas.size());
        itens->gravar();
        observador.registrandoNota(numero);
        const TTotaisNota totais = o.Atualizavalores();
        const std::vector<std::int64_t> numeros = itensDaNota();
        std::vector<std::string> codigos = codigosDaNota();
        // Before the call, and on disk: a run that dies from here on finds this note and decides it by its items.
        if (registro)
            registro->notaEmAndamento(numero, trava.bilhete(), anexo, codigos, numeros, totais.TotalNota);
        std::vector<db::Value> prova;
        if (trava.temProva())
            prova = {db::Value::text(trava.bilhete()), db::Value::integer(numero),
                db::Value::integer(numeros.empty() ? 0 : numeros.front()),
                db::Value::integer(numeros.empty() ? 0 : numeros.back()),
                db::Value::integer(static_cast<std::int64_t>(numeros.size())), db::Value::amount(totais.TotalNota),
                db::Value::text(estacao)};
        std::vector<const db::Value*> valoresDaProva;
        for (const auto& v : prova)
            valoresDaProva.push_back(&v);
        std::string erro;
        auto mostrar = [this](const std::string& texto) { observador.mensagem(texto); };
        DesfechoExecucao desfecho = DesfechoExecucao::Falha;
        try {
            desfecho = CadastrarNota(o.ProcCadastraNota, totais, e.nota, serie, mostrar, erro,
                [&] { apagarItens.execute(o.ProcCadastraNota.transaction(), valoresDaProva); });
        } catch (const std::exception&) {
            // Failed before the call went, or rolled back: nothing of the note was committed.
            anotarNoRegistro([&] { registro->notaNaoCadastrada(numero); });
            throw;
        }
        switch (desfecho) {
        case DesfechoExecucao::Sucesso:
            anotarNota(numero, std::move(codigos), totais.TotalNota);
            o.TBAuxCadNota.clearRows(); // its items went with the note
            anotarNoRegistro([&] { registro->notaCadastrada(numero); });
            return true;
        case DesfechoExecucao::Falha:
            // The refused note's items stay in the table for support to look at; the next run clears them.
            anotarNoRegistro([&] { registro->notaNaoCadastrada(numero); });
            interromper(FimGeracao::NotaRecusada);
            return false;
        case DesfechoExecucao::ConexaoPerdida:
            decidirPerda(numero, std::move(codigos), numeros, totais.TotalNota, erro);
            return false;
        }
        return false;
    }

    // The run's attachment went down during the call, the removal of the items or the commit: the server may have
    // registered the note, or may still be doing it. On a fresh attachment the note's own items tell, once nothing
    // of the lost registration can land any more; only what they cannot tell is left for the operator.
    void decidirPerda(int numero, std::vector<std::string> codigos, const std::vector<std::int64_t>& numeros,
        Currency total, const std::string& erro)
    {
        o.Connquintavo.setReattach(true);
        try {
            // Ended at once where the user may, with whatever it held; otherwise the lock below waits for the server.
            EncerrarAnexoPerdido(o.Connquintavo, anexo);
        } catch (const std::exception&) {
        }
        const DesfechoPerda desfecho = DecidirNota(o.Connquintavo, {trava.bilhete(), numero, anexo, numeros}, espera);
        r.perda = ResultadoGeracao::Perda {numero, desfecho};
        switch (desfecho) {
        case DesfechoPerda::Cadastrada:
            anotarNota(numero, std::move(codigos), total);
            anotarNoRegistro([&] { registro->notaCadastrada(numero); });
            break;
        case DesfechoPerda::NaoCadastrada:
        case DesfechoPerda::Removida:
            anotarNoRegistro([&] { registro->notaNaoCadastrada(numero); });
            break;
        case DesfechoPerda::Retida:
        case DesfechoPerda::SemResposta:
        case DesfechoPerda::Incerta: {
            NotaIncerta incerta {numero, {}, total};
            for (std::size_t linha : notaAtual)
                incerta.produtos.push_back(produto(linha));
            r.incerta = std::move(incerta);
            notaAtual.clear();
            anotarNoRegistro([&] { registro->notaIncerta(numero); });
            break;
        }
        }
        interromper(FimGeracao::Erro, erro);
    }
};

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
    Execucao execucao(m_dados, entradas, observador, m_parar, m_espera, m_registro, m_estacao);
    try {
        return execucao.rodar();
    } catch (const std::exception& erro) {
        ResultadoGeracao r = execucao.r;
        r.fim = FimGeracao::Erro;
        r.erro = erro.what();
        return r;
    }
}

Previa Geracao::visualizar(const EntradasGeracao& entradas, ObservadorGeracao& observador)
{
    Previa previa;
    Execucao execucao(m_dados, entradas, observador, m_parar, m_espera, nullptr, {}, &previa);
    return execucao.prever();
}
