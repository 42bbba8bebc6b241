// The walk of a run's products into notes: each product's pending item built, each note handed to a destination.
#include "generation/Percurso.h"

#include "generation/DadosDaLoja.h"
#include "items/Constantes.h"
#include "platform/db/Query.h"

#include <map>

namespace {

// What the register holds now of products a continuation did not find among those with stock and value.
constexpr const char* kCadastroAgora = "SELECT CODIGO, TRIM(PRODUTO || ' ' || COALESCE(APRESENTACAO, '')) AS PRODUTO,\n"
                                       "COALESCE(ESTOQUEATUAL, 0.000) AS ESTOQUEATUAL FROM PRODUTOS";

} // namespace

// The data, the inputs, the observer and the stop flag are kept by reference, so the caller must
// keep all four alive as long as the walk; only the set of codes is moved in.
Percurso::Percurso(DadosDaLoja& dados, const EntradasGeracao& entradas, ObservadorGeracao& observador,
    const std::atomic<bool>& parar, std::unordered_set<std::string> daGeracao)
    : m_dados(dados)
    , m_entradas(entradas)
    , m_observador(observador)
    , m_parar(parar)
    , m_daGeracao(std::move(daGeracao))
{
    // Filled once here, so every item of the run is built with the same settings.
    m_item.regime = entradas.nota.regime;
    m_item.perfil = entradas.nota.perfil;
    m_item.destacarIcms = entradas.destacarIcms;
    m_item.tipoNota = entradas.nota.codigoTipoNota.asInteger();
}

// Meant for one call per object: m_proxima, m_linhas and m_notaAtual carry over and are not reset
// here.
Percurso::Fim Percurso::percorrer(DestinoDasNotas& destino)
{
    db::Query& produtos = m_dados.TBProdutos;
    // Stock and prices as they are now: every run reads the products again.
    produtos.close();
    produtos.open();
    escolherLinhas();
    // Set only after the query has opened and the rows are chosen. If either throws, deixarOResto
    // still sees false and answers with the listed codes alone; from here on it answers with rows,
    // even when the destination throws in the next call.
    m_escolhidos = true;
    destino.produtosEscolhidos(*this);
    m_observador.produtosLidos(m_linhas.size());
    if (m_linhas.empty())
        return Fim::SemProdutos;
    while (m_proxima < m_linhas.size()) {
        // Read between products, so a stop never leaves an item half built. The items already
        // posted stay in m_notaAtual for deixarOResto.
        if (m_parar)
            return Fim::Parado;
        produtos.setRecNo(m_linhas[m_proxima]);
        LancarProduto(produtos, m_dados.TBAuxCadNota, m_item);
        // Recorded only once the item is posted: if LancarProduto throws, the product still counts
        // as not walked. Both this and the advance of m_proxima come before itemLancado, so that a
        // throw there leaves the product in the note being filled and nowhere else.
        m_notaAtual.push_back(m_linhas[m_proxima]);
        m_lancados = ++m_proxima;
        destino.itemLancado(*this);
        // The destination has to call notaEntregue once it has taken the note: the count is
        // compared for equality, so a list that is not emptied would go past 200 and never match
        // again. With 450 products, notes of 200 and 200 go out here and the last 50 after the
        // loop.
        if (m_notaAtual.size() == static_cast<std::size_t>(kItensPorNota) && !destino.notaCompleta(*this))
            return Fim::Encerrado;
        m_observador.produtoLancado(m_proxima);
    }
    if (!m_notaAtual.empty()) {
        // A stop set during the last product is honoured before the shorter last note is handed
        // over.
        if (m_parar)
            return Fim::Parado;
        if (!destino.notaCompleta(*this))
            return Fim::Encerrado;
    }
    return Fim::Concluido;
}

// The products to walk: every row, or the rows of the given codes. A continuation also finds out which of its
// products are no longer among those with stock and value, and why, and how many with stock were not in the
// interrupted run.
void Percurso::escolherLinhas()
{
    db::Query& produtos = m_dados.TBProdutos;
    const std::size_t total = produtos.recordCount();
    if (!m_entradas.produtos) {
        m_linhas.resize(total);
        for (std::size_t i = 0; i < total; ++i)
            m_linhas[i] = i;
        return;
    }
    // A set, so a code listed twice counts once, both in the search and in the size comparison
    // below.
    std::unordered_set<std::string> codigos(m_entradas.produtos->begin(), m_entradas.produtos->end());
    // The list joined with the interrupted run's codes. With list {A, B}, interrupted run {A, B,
    // C} and rows A, C, D: A is walked, C is passed over, D adds to m_foraDaLista, and B is left
    // for explicarDeixados.
    std::unordered_set<std::string> daGeracao = codigos;
    daGeracao.insert(m_daGeracao.begin(), m_daGeracao.end());
    std::unordered_set<std::string> achados;
    const std::size_t colunaCodigo = CamposDoProduto(produtos).column("CODIGO");
    for (std::size_t i = 0; i < total; ++i) {
        std::string codigo = produtos.valueAt(i, colunaCodigo).asString();
        if (codigos.count(codigo)) {
            m_linhas.push_back(i);
            achados.insert(std::move(codigo));
        } else if (!daGeracao.count(codigo)) {
            ++m_foraDaLista;
        }
    }
    if (achados.size() < codigos.size())
        explicarDeixados(achados);
}

void Percurso::explicarDeixados(const std::unordered_set<std::string>& achados)
{
    struct Agora
    {
        std::string nome;
        Currency estoque;
    };
    std::map<std::string, Agora> cadastroAgora;
    db::Query consulta(m_dados.Connquintavo);
    // Shares the products query's transaction instead of opening one of its own.
    consulta.setTransaction(&m_dados.TBProdutos.transaction());
    consulta.setSql(kCadastroAgora);
    consulta.open();
    // Columns are read by position, so 0, 1 and 2 must follow the order of the SELECT in
    // kCadastroAgora.
    for (std::size_t i = 0; i < consulta.recordCount(); ++i)
        cadastroAgora[consulta.valueAt(i, 0).asString()]
            = {consulta.valueAt(i, 1).asString(), consulta.valueAt(i, 2).asCurrency()};
    for (const std::string& codigo : *m_entradas.produtos) {
        if (achados.count(codigo))
            continue;
        // The reason is found by elimination: absent from the register, else without stock, else
        // the value must be what kept it out. No price is read here.
        auto it = cadastroAgora.find(codigo);
        if (it == cadastroAgora.end())
            m_deixados.push_back({codigo, {}, ProdutoDeixado::Motivo::ForaDoCadastro});
        else if (it->second.estoque <= Currency())
            m_deixados.push_back({codigo, it->second.nome, ProdutoDeixado::Motivo::SemEstoque});
        else
            m_deixados.push_back({codigo, it->second.nome, ProdutoDeixado::Motivo::ValorAbaixoDeUmCentavo});
    }
}

// Rows are positions in TBProdutos, not codes, so they mean something only while that query stays
// open with the rows percorrer read.
ProdutoSemNota Percurso::produtoDaLinha(std::size_t linha) const
{
    db::Query& produtos = m_dados.TBProdutos;
    const CamposDoProduto campos(produtos);
    auto valor = [&](CamposDoProduto::Name c) { return produtos.valueAt(linha, campos.column(c)); };
    return {valor("CODIGO").asString(), valor("PRODUTO").asString(), valor("ESTOQUEATUAL").asCurrency(),
        valor("VALOR").asCurrency()};
}

std::vector<ProdutoSemNota> Percurso::todos() const
{
    std::vector<ProdutoSemNota> v;
    v.reserve(m_linhas.size());
    for (std::size_t linha : m_linhas)
        v.push_back(produtoDaLinha(linha));
    return v;
}

std::vector<ProdutoSemNota> Percurso::produtosDaNota() const
{
    std::vector<ProdutoSemNota> v;
    v.reserve(m_notaAtual.size());
    for (std::size_t linha : m_notaAtual)
        v.push_back(produtoDaLinha(linha));
    return v;
}

std::vector<std::string> Percurso::codigosDaNota() const
{
    db::Query& produtos = m_dados.TBProdutos;
    const std::size_t colunaCodigo = CamposDoProduto(produtos).column("CODIGO");
    std::vector<std::string> v;
    v.reserve(m_notaAtual.size());
    for (std::size_t linha : m_notaAtual)
        v.push_back(produtos.valueAt(linha, colunaCodigo).asString());
    return v;
}

// Safe to call before, during or after the walk, and it empties what it reports.
std::vector<ProdutoSemNota> Percurso::deixarOResto()
{
    std::vector<ProdutoSemNota> resto;
    // The rows were never chosen, so names and amounts are unknown and stay empty or zero. Without
    // a list of codes there is nothing to name and the result is empty.
    if (!m_escolhidos) {
        if (m_entradas.produtos)
            for (const std::string& codigo : *m_entradas.produtos)
                resto.push_back({codigo, {}, {}, {}});
        m_escolhidos = true; // once: whoever asks again finds nothing left
        return resto;
    }
    resto = produtosDaNota();
    for (std::size_t i = m_proxima; i < m_linhas.size(); ++i)
        resto.push_back(produtoDaLinha(m_linhas[i]));
    m_notaAtual.clear();
    // Moves the walk to its end but leaves m_lancados alone, so the count of items built stays
    // true. With 450 rows stopped after 230, the first note delivered, the result is 30 + 220 =
    // 250 products and lancados() still says 230.
    m_proxima = m_linhas.size();
    return resto;
}
