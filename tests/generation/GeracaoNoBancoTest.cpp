// The run kept in the database: its notes' places as the proof keeps them, its inputs and products as its row's
// blobs keep them, its key in the record, a lost note decided by the row's count (never by an absence, and never
// before its own items are looked at), and the history of a database made again at the same path.
#include "generation/GeracaoNoBanco.h"
#include "generation/DecisaoDaNota.h"
#include "generation/RegistroGeracao.h"
#include "tests/generation/ComLojaDeTeste.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/DadosDeTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(Faixas, PosicoesEmFaixasEDeVolta)
{
    struct Caso
    {
        std::vector<std::size_t> posicoes;
        const char* faixas;
    };
    const Caso kCasos[] = {
        {{5}, "5"},
        {{0, 1, 2}, "0-2"},
        {{200, 201, 202, 204, 206, 207}, "200-202,204,206-207"},
        {{9, 11}, "9,11"},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.faixas);
        EXPECT_EQ(Faixas(c.posicoes), c.faixas);
        EXPECT_EQ(LerFaixas(c.faixas), c.posicoes);
    }
    std::vector<std::size_t> nota(200);
    for (std::size_t i = 0; i < nota.size(); ++i)
        nota[i] = 400 + i;
    EXPECT_EQ(Faixas(nota), "400-599");
}

// A proof's places that do not read are never guessed at.
TEST(Faixas, TextoQueNaoSeLeERecusado)
{
    for (const char* texto : {"a", "1-", "-1", "3-1", "1,1", "2,1", "1,", ",1", "1 ", "1--2", "1-2-3"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(LerFaixas(texto), std::invalid_argument);
    }
}

// The run's inputs and products as its row's blobs keep them: the record's own lines, read back whole, accents,
// tabs and line breaks included; a text damaged anywhere is refused.
TEST(TextoDaGeracao, EntradasEProdutosVoltamIguais)
{
    EntradasGeracao e;
    e.nota.destinatario = "Farmácia São João\tLtda";
    e.nota.cpfCnpj = "11.222.333/0001-81";
    e.nota.informacoesAdicionais = "primeira linha\r\nsegunda";
    e.nota.perfil = Perfil::Transferencia;
    e.nota.codigoTipoNota = db::Value::integer(2);
    e.nota.regime = "SN";
    e.nota.descricaoTipoNota = "TRANSFERÊNCIA";
    e.destacarIcms = false;
    const EntradasGeracao lidas = LerEntradas(TextoDasEntradas(e));
    EXPECT_EQ(lidas.nota.destinatario, e.nota.destinatario);
    EXPECT_EQ(lidas.nota.informacoesAdicionais, e.nota.informacoesAdicionais);
    EXPECT_EQ(lidas.nota.perfil, Perfil::Transferencia);
    EXPECT_EQ(lidas.nota.codigoTipoNota.asInteger(), 2);
    EXPECT_TRUE(lidas.nota.cfopMesmoEstado.isNull());
    EXPECT_EQ(lidas.nota.regime, "SN");
    EXPECT_EQ(lidas.nota.descricaoTipoNota, "TRANSFERÊNCIA");
    EXPECT_FALSE(lidas.destacarIcms);

    const std::vector<ProdutoSemNota> produtos {
        {"10", "DIPIRONA 500MG", Currency::parse("2.5"), Currency::parse("1.5")},
        {"11", "XAROPE\tINFANTIL \"SABOR\"", Currency::parse("0.125"), Currency::parse("12.3456")}};
    const std::string texto = TextoDosProdutos(produtos);
    EXPECT_EQ(LerProdutos(texto), produtos);
    EXPECT_TRUE(LerProdutos(TextoDosProdutos({})).empty());

    std::string danificado = texto;
    danificado[danificado.size() / 2] ^= 0x01;
    EXPECT_THROW(LerProdutos(danificado), std::runtime_error);
    EXPECT_THROW(LerProdutos(texto.substr(0, texto.size() - 1)), std::runtime_error);
    EXPECT_THROW(LerEntradas(texto), std::runtime_error);
}

class ChaveNoRegistro : public ::testing::Test
{
protected:
    ChaveNoRegistro()
    {
        static int contador = 0;
        pasta = std::filesystem::temp_directory_path()
            / ("velmora-chave-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    }
    ~ChaveNoRegistro() override { std::filesystem::remove_all(pasta); }

    static IdentidadeBanco Loja() { return {"/dados/LOJA.FDB", "2026-03-01 08:00:00.0000"}; }
    static std::vector<ProdutoSemNota> Produtos()
    {
        std::vector<ProdutoSemNota> v;
        for (const char* codigo : {"1", "2", "3"})
            v.push_back({codigo, std::string("PRODUTO ") + codigo, Currency::parse("2"), Currency::parse("1.5")});
        return v;
    }

    std::filesystem::path pasta;
};

// The record names its run's row, which its continuation goes on with; once the row is gone and the operator goes
// on, the record says so, and its notes are decided from their items; a record written from the row keeps what the
// row says.
TEST_F(ChaveNoRegistro, ORegistroGuardaAChaveDaLinha)
{
    const std::string chave = "7f4a1c2e-0b1d-4c57-9e3a-6d2f8b9a0c11";
    {
        // As a record written from the row: the run with its key, and the note its row counts.
        EstadoDaGeracao geracao(EntradasGeracao {}, "2026-03-01 09:10", Produtos());
        geracao.geracaoNoBanco(chave);
        NotaDoRegistro nota;
        nota.numero = 1;
        nota.geracao = chave;
        nota.produtos = {"1", "2"};
        nota.itens = {0, 0};
        nota.total = Currency::parse("6");
        geracao.notaEmAndamento(nota);
        geracao.notaCadastrada(1);
        RegistroGeracao r(pasta.string(), Loja());
        r.seguir(std::move(geracao));
    }
    RegistroGeracao lido(pasta.string(), Loja());
    ASSERT_TRUE(lido.carregar());
    EXPECT_EQ(lido.entradas().chave, chave);
    EXPECT_EQ(lido.continuacao().chave, chave);
    EXPECT_EQ(lido.quando(), "2026-03-01 09:10");
    EXPECT_EQ(lido.notasCadastradas(), 1u);
    EXPECT_EQ(lido.restantes().size(), 1u);
    EXPECT_EQ(lido.proximaNota(), 2);
    EXPECT_FALSE(lido.linhaPerdida());
    ASSERT_EQ(lido.notas().size(), 1u);
    EXPECT_TRUE(ADecidir(lido, lido.notas()[0]).comLinha);

    lido.semALinha();
    RegistroGeracao semLinha(pasta.string(), Loja());
    ASSERT_TRUE(semLinha.carregar());
    EXPECT_TRUE(semLinha.linhaPerdida());
    EXPECT_TRUE(semLinha.entradas().chave.empty());
    EXPECT_FALSE(ADecidir(semLinha, semLinha.notas()[0]).comLinha);

    // A new run names its row when it has one; without its row it names its notes by its ticket: decided from its
    // items.
    RegistroGeracao comChave(pasta.string(), Loja());
    comChave.iniciar(EntradasGeracao {}, Produtos(), chave);
    RegistroGeracao relido(pasta.string(), Loja());
    ASSERT_TRUE(relido.carregar());
    EXPECT_EQ(relido.entradas().chave, chave);
    RegistroGeracao antigo(pasta.string(), Loja());
    antigo.iniciar(EntradasGeracao {}, Produtos());
    antigo.notaEmAndamento(1, "0000000000000000042", 77, {"1"}, {101}, Currency::parse("3"));
    EXPECT_TRUE(antigo.entradas().chave.empty());
    EXPECT_FALSE(ADecidir(antigo, antigo.notas()[0]).comLinha);
}

// The history of a database made again at the same path is not the old one's: the same file, another creation.
TEST_F(ChaveNoRegistro, HistoricoDeOutroBancoNoMesmoCaminhoNaoAparece)
{
    const GeracaoConcluida g {
        "2026-03-01 09:10", "Farmácia", "11.222.333/0001-81", Perfil::Venda, "VENDA", 3, 450, Currency::parse("1350")};
    HistoricoGeracoes(pasta.string(), Loja()).acrescentar(g);
    EXPECT_EQ(HistoricoGeracoes(pasta.string(), Loja()).ler(), std::vector<GeracaoConcluida> {g});
    const IdentidadeBanco deNovo {Loja().arquivo, "2026-04-02 10:00:00.0000"};
    EXPECT_TRUE(HistoricoGeracoes(pasta.string(), deNovo).ler().empty());
    GeracaoConcluida outra = g;
    outra.quando = "2026-04-02 11:00";
    HistoricoGeracoes(pasta.string(), deNovo).acrescentar(outra);
    EXPECT_EQ(HistoricoGeracoes(pasta.string(), deNovo).ler(), std::vector<GeracaoConcluida> {outra});
    EXPECT_EQ(HistoricoGeracoes(pasta.string(), Loja()).ler(), std::vector<GeracaoConcluida> {g});
}

// A lost note of a run with its row, decided from the database: its items first (all there and ours: not
// registered, whatever the row says), then the row's count once nothing of the registration can land (the lock's row
// free); a row gone is said as such, never read as a note not registered.
class DecisaoPelaLinha : public ComLojaDeTeste
{
protected:
    static void SetUpTestSuite()
    {
        ComLojaDeTeste::SetUpTestSuite();
        s_db->runScript(ScriptDaTrava(s_db));
    }
};

TEST_F(DecisaoPelaLinha, ItensPrimeiroDepoisAContagemDaLinha)
{
    enum class Itens { Todos, Parte, Nenhum };
    struct Caso
    {
        const char* nome;
        std::optional<int> contagem; // the row's NOTAS; none: no row
        Itens itens;
        bool travaPresa; // another attachment holds the lock's row (the registration's, not yet gone)
        DesfechoPerda desfecho;
        bool semAsTabelas = false; // the administrator dropped them since
    };
    const Caso kCasos[] = {
        {"os itens todos lá, a linha já conta a nota", 2, Itens::Todos, false, DesfechoPerda::NaoCadastrada},
        {"os itens todos lá, a linha sem a nota", 1, Itens::Todos, false, DesfechoPerda::NaoCadastrada},
        {"sem os itens, a linha conta a nota", 2, Itens::Nenhum, false, DesfechoPerda::Cadastrada},
        {"parte dos itens, a linha conta a nota", 3, Itens::Parte, false, DesfechoPerda::Cadastrada},
        {"sem os itens, a linha conta a nota, a trava presa", 2, Itens::Nenhum, true, DesfechoPerda::Cadastrada},
        {"sem os itens, a linha sem a nota, a trava livre", 1, Itens::Nenhum, false, DesfechoPerda::Removida},
        {"parte dos itens, a linha sem a nota, a trava livre", 1, Itens::Parte, false, DesfechoPerda::Removida},
        {"sem os itens, a linha sem a nota, a trava presa", 1, Itens::Nenhum, true, DesfechoPerda::Retida},
        {"sem os itens, a linha apagada", std::nullopt, Itens::Nenhum, false, DesfechoPerda::SemLinha},
        {"sem os itens, as tabelas apagadas", std::nullopt, Itens::Nenhum, false, DesfechoPerda::SemLinha, true},
    };
    const std::string chave = NovaChaveDeGeracao();
    const std::vector<std::int64_t> itens {900001, 900002, 900003};
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
        if (c.semAsTabelas)
            s_db->runScript(SemAsTabelasDaTrava());
        else {
            s_db->execute("DELETE FROM VELMORA_GERACOES");
            s_db->execute("DELETE FROM VELMORA_PROVAS");
        }
        if (c.contagem)
            s_db->execute("INSERT INTO VELMORA_GERACOES (GERACAO, NOTAS) VALUES ('" + chave + "', "
                + std::to_string(*c.contagem) + ")");
        const std::size_t presentes = c.itens == Itens::Todos ? 3 : c.itens == Itens::Parte ? 1 : 0;
        for (std::size_t i = 0; i < presentes; ++i)
            s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO, PRODUTO, QUANTIDADE, TOTAL) "
                          "VALUES (888888, "
                + std::to_string(itens[i]) + ", '1', 'PRODUTO', 1, 1)");
        std::optional<testsupport::ConexaoDeTeste> outra;
        std::optional<db::Transaction> daTrava;
        if (c.travaPresa) {
            outra.emplace(s_db->params());
            daTrava.emplace(outra->connection);
            daTrava->setAutoCommit(false);
            daTrava->start();
            db::Query travar(outra->connection);
            travar.setTransaction(&*daTrava);
            travar.setSql("SELECT ID FROM VELMORA_TRAVA WITH LOCK");
            travar.open();
        }
        DadosDeTeste dados(s_db->paramsDoPrograma());
        EXPECT_EQ(DecidirNota(dados.Connquintavo, {chave, 2, 0, itens, true}, 1s), c.desfecho);
        if (daTrava)
            daTrava->rollback();
    }
}

} // namespace
