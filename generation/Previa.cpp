// The preview of a run: the same walk, its notes summed up and its products' warnings, with nothing written.
#include "generation/Previa.h"

#include "generation/DadosDaLoja.h"
#include "generation/Destinatario.h"
#include "generation/Planilhas.h"
#include "items/Normalizacao.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

// The items are built and completed as for a run, but never leave the client: posting queues them and nothing ever
// sends the queue, and their numbers are counted here instead of drawn from the database's generator. Afterwards
// the query is left as it was found.
class ItensEmMemoria
{
public:
    explicit ItensEmMemoria(db::Query& itens)
        : m_itens(itens)
        , m_ganchoAntes(itens.beforePost())
        , m_pacotesAntes(itens.cachedUpdates())
    {
        m_itens.setCachedUpdates(true, std::numeric_limits<std::size_t>::max());
        m_itens.setBeforePost(
            [this](db::Query& itensDaNota) { TBAuxCadNotaBeforePost(itensDaNota, [this] { return ++m_numero; }); });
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
    bool semCest = true; // blank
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

// What the warnings look at: a product as the register has it, and as its item carries it to the note (the NCM and
// the unit the item takes; the register only tells where they came from).
struct ProdutoNaPrevia
{
    const CadastroDoProduto& cadastro;
    std::string ncm;
    std::string unidade;
    std::string cst;
    bool destacarIcms = true;
    Currency aliquota;
    std::size_t caracteresDoNome = 0;
    std::size_t largura = 0; // the characters the item's PRODUTO holds
};

using Aviso = std::optional<std::string>;

Aviso SobreONcm(const ProdutoNaPrevia& p)
{
    if (EmBranco(p.ncm))
        return "NCM em branco no cadastro: a nota vai sem NCM e a SEFAZ a recusa; cadastre o NCM do produto.";
    if (p.cadastro.semNcm)
        return "Sem NCM no cadastro: a nota leva " + p.ncm + " (medicamento); cadastre o NCM do produto.";
    if (!OitoDigitos(p.ncm))
        return "NCM \"" + p.ncm + "\" não tem 8 dígitos e a SEFAZ recusa NCM inexistente; corrija o NCM do produto.";
    return std::nullopt;
}

Aviso SobreAUnidade(const ProdutoNaPrevia& p)
{
    if (EmBranco(p.unidade))
        return "Unidade em branco no cadastro: a nota vai sem unidade e a SEFAZ a recusa; cadastre a unidade do "
               "produto.";
    if (p.cadastro.semUnidade)
        return "Sem unidade no cadastro: a nota leva \"" + p.unidade + "\"; cadastre a unidade do produto.";
    return std::nullopt;
}

Aviso SobreOCest(const ProdutoNaPrevia& p)
{
    // Tax substitution, under either regime's code.
    if ((p.cst == "60" || p.cst == "500") && p.cadastro.semCest)
        return "Substituição tributária sem CEST: a SEFAZ recusa a nota (rejeição 806); cadastre o CEST do produto.";
    return std::nullopt;
}

Aviso SobreAAliquota(const ProdutoNaPrevia& p)
{
    if (p.cst == "00" && p.destacarIcms && p.aliquota <= Currency())
        return "Tributado com ICMS destacado e alíquota zero: a nota não leva imposto; cadastre a alíquota de ICMS do "
               "produto.";
    return std::nullopt;
}

Aviso SobreONome(const ProdutoNaPrevia& p)
{
    if (p.caracteresDoNome > p.largura)
        return "Nome com " + std::to_string(p.caracteresDoNome) + " caracteres: a nota leva só os primeiros "
            + std::to_string(p.largura) + "; abrevie o nome do produto.";
    return std::nullopt;
}

// The warnings' rules, each giving at most one sentence for a product, in the order they are listed.
constexpr Aviso (*kRegrasDeAviso[])(const ProdutoNaPrevia&) = {
    SobreONcm,
    SobreAUnidade,
    SobreOCest,
    SobreAAliquota,
    SobreONome,
};

// The preview's way with each note: its totals as the database would sum its items, its items counted by code,
// and each product's warnings.
class Resumo final : public DestinoDasNotas
{
public:
    Resumo(DadosDaLoja& dados, Previa& previa)
        : m_dados(dados)
        , m_previa(previa)
    {
    }

    // What the run would leave out, and the register behind the warnings; read-only, in the products' transaction.
    void lerCadastro()
    {
        auto consulta = [&](const char* sql) {
            auto leitura = std::make_unique<db::Query>(m_dados.Connquintavo);
            leitura->setTransaction(&m_dados.TBProdutos.transaction());
            leitura->setCompactRows(true); // a row per product, only read
            leitura->setSql(sql);
            leitura->open();
            return leitura;
        };
        auto dados = consulta(kCadastroDosProdutos);
        // By code, in a sorted list: a store's every product, with no tree node each.
        m_cadastro.reserve(dados->recordCount());
        for (std::size_t i = 0; i < dados->recordCount(); ++i)
            m_cadastro.emplace_back(dados->valueAt(i, 0).asString(),
                CadastroDoProduto {dados->valueAt(i, 1).isNull(), dados->valueAt(i, 2).isNull(),
                    EmBranco(dados->valueAt(i, 3).asString())});
        dados.reset();
        std::sort(m_cadastro.begin(), m_cadastro.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_previa.semEstoque = static_cast<std::size_t>(consulta(kSemEstoque)->field(0).asInteger());
        auto semValor = consulta(kSemValor);
        for (std::size_t i = 0; i < semValor->recordCount(); ++i)
            m_previa.semValor.push_back({semValor->valueAt(i, 0).asString(), semValor->valueAt(i, 1).asString(),
                semValor->valueAt(i, 2).asCurrency(), semValor->valueAt(i, 3).asCurrency()});
    }

    void itemLancado(Percurso& percurso) override
    {
        const db::Query& itens = m_dados.TBAuxCadNota;
        db::Query& produtos = m_dados.TBProdutos;
        const auto& linha = itens.pendingValues(itens.updatesPending() - 1);
        auto doItem = [&](std::string_view coluna) { return linha[itens.fieldIndex(coluna)].asString(); };
        const std::string codigo = produtos.fieldByName("CODIGO").asString();
        const std::string nome = produtos.fieldByName("PRODUTO").asString();
        const db::ColumnInfo& colunaDoNome = itens.fieldDefs()[itens.fieldIndex("PRODUTO")];
        // The column's length in bytes of its character set: UTF8 takes up to 4, UNICODE_FSS up to 3.
        const std::size_t largura = colunaDoNome.charSet == 4 ? colunaDoNome.length / 4
            : colunaDoNome.charSet == 3                       ? colunaDoNome.length / 3
                                                              : colunaDoNome.length;
        const ProdutoNaPrevia produto {cadastroDe(codigo), doItem("NCM"), doItem("UNIDADE"), doItem("CST"),
            percurso.entradasDoItem().destacarIcms, produtos.fieldByName("ALIQUOTA").asCurrency(), Caracteres(nome),
            largura};
        const int nota = static_cast<int>(m_previa.notas.size()) + 1;
        for (const auto regra : kRegrasDeAviso) {
            Aviso aviso = regra(produto);
            if (!aviso || (m_previa.soRecusados && !TipoDoAviso(*aviso).recusada))
                continue;
            m_previa.avisos.push_back({nota, codigo, nome, std::move(*aviso)});
            if (m_previa.soRecusados)
                break;
        }
    }

    bool notaCompleta(Percurso& percurso) override
    {
        const db::Query& itens = m_dados.TBAuxCadNota;
        const std::size_t itensDaNota = itens.updatesPending();
        NotaPrevista nota;
        nota.numero = static_cast<int>(m_previa.notas.size()) + 1;
        nota.itens = itensDaNota;
        nota.totais
            = TotaisComoOBancoSoma(itens, itensDaNota, [&](std::size_t linha, std::size_t coluna) -> const db::Value& {
                  return itens.pendingValues(linha)[coluna];
              });
        const std::size_t cst = itens.fieldIndex("CST");
        const std::size_t total = itens.fieldIndex("TOTAL");
        const int escalaTotal = itens.fieldDefs()[total].scale;
        for (std::size_t i = 0; i < itensDaNota; ++i) {
            const auto& linha = itens.pendingValues(i);
            ItensPorCodigo& codigo = m_porCodigo[linha[cst].asString()];
            codigo.cst = linha[cst].asString();
            ++codigo.itens;
            codigo.valor += ComoAColunaGuarda(linha[total].asCurrency(), escalaTotal);
        }
        m_previa.notas.push_back(nota);
        m_dados.TBAuxCadNota.cancelUpdates();
        percurso.notaEntregue();
        return true;
    }

    void juntarPorCodigo()
    {
        for (auto& [cst, itensDoCodigo] : m_porCodigo)
            m_previa.porCodigo.push_back(itensDoCodigo);
    }

private:
    // A product the register read did not have (changed since) has none of it.
    const CadastroDoProduto& cadastroDe(const std::string& codigo) const
    {
        static const CadastroDoProduto kNenhum;
        auto it = std::lower_bound(m_cadastro.begin(), m_cadastro.end(), codigo,
            [](const auto& entrada, const std::string& c) { return entrada.first < c; });
        return it != m_cadastro.end() && it->first == codigo ? it->second : kNenhum;
    }

    DadosDaLoja& m_dados;
    Previa& m_previa;
    std::vector<std::pair<std::string, CadastroDoProduto>> m_cadastro;
    std::map<std::string, ItensPorCodigo> m_porCodigo;
};

} // namespace

TTotaisNota TotaisComoOBancoSoma(const db::Query& itens, std::size_t linhas,
    const std::function<const db::Value&(std::size_t linha, std::size_t coluna)>& valor)
{
    return MontarTotais([&](std::string_view, std::string_view coluna) {
        const std::size_t c = itens.fieldIndex(coluna);
        const int escala = itens.fieldDefs()[c].scale;
        Currency soma;
        for (std::size_t i = 0; i < linhas; ++i)
            soma += ComoAColunaGuarda(valor(i, c).asCurrency(), escala);
        return soma;
    });
}

Visualizacao::Visualizacao(DadosDaLoja& dados)
    : m_dados(dados)
{
}

Previa Visualizacao::visualizar(const EntradasGeracao& entradas, ObservadorGeracao& observador)
{
    Previa previa;
    previa.soRecusados = m_soRecusados;
    ItensEmMemoria itens(m_dados.TBAuxCadNota);
    Resumo resumo(m_dados, previa);
    resumo.lerCadastro();
    previa.serie = m_dados.LerSerieSemEscrever();
    Percurso percurso(m_dados, entradas, observador, m_parar);
    const Percurso::Fim fim = percurso.percorrer(resumo);
    previa.concluida = fim == Percurso::Fim::Concluido || fim == Percurso::Fim::SemProdutos;
    previa.produtos = percurso.produtos();
    resumo.juntarPorCodigo();
    return previa;
}
