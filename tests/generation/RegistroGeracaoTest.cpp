#include "generation/RegistroGeracao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

class RegistroEmArquivo : public ::testing::Test
{
protected:
    RegistroEmArquivo()
    {
        static int contador = 0;
        pasta = std::filesystem::temp_directory_path()
            / ("velmora-registro-" + std::to_string(::getpid()) + "-" + std::to_string(contador++)) / "dados";
    }
    ~RegistroEmArquivo() override { std::filesystem::remove_all(pasta.parent_path()); }

    RegistroGeracao novo() const { return RegistroGeracao(pasta.string(), "192.168.0.10", "/dados/LOJA.FDB"); }

    // A run of five products whose first note (products 1 and 2) is registered and whose second (3 and 4) is
    // under way; product 5 is left.
    RegistroGeracao comDuasNotas() const
    {
        RegistroGeracao r = novo();
        EntradasGeracao e;
        e.nota.EdtDestinatario = "Farmácia \"Central\"\tfilial";
        e.nota.Memo1 = "linha 1\r\nlinha 2 \\ fim";
        e.nota.EdtTelefone = "(  )    -    ";
        e.nota.perfil = Perfil::Transferencia;
        e.nota.codigoTipoNota = db::Value::integer(7);
        e.nota.regime = "SN";
        e.destacarIcms = false;
        std::vector<ProdutoSemNota> produtos;
        for (int i = 1; i <= 5; ++i)
            produtos.push_back({std::to_string(i), "PRODUTO " + std::to_string(i), Currency::parse("2.5"),
                Currency::parse("1.2345")});
        r.iniciar(e, produtos);
        r.notaEmAndamento(1, {"1", "2"}, {101, 102}, Currency::parse("4.94"));
        r.notaCadastrada(1);
        r.notaEmAndamento(2, {"3", "4"}, {103, 104}, Currency::parse("4.94"));
        return r;
    }

    std::string conteudo(const std::string& arquivo) const
    {
        std::ifstream in(arquivo, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void escrever(const std::string& arquivo, const std::string& texto) const
    {
        std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
        out << texto;
    }

    std::filesystem::path pasta;
};

TEST_F(RegistroEmArquivo, LidoDeNovoComoFoiEscrito)
{
    const RegistroGeracao escrito = comDuasNotas();
    RegistroGeracao lido = novo();
    ASSERT_TRUE(lido.carregar()) << lido.problema();
    EXPECT_EQ(lido.entradas().nota.EdtDestinatario, "Farmácia \"Central\"\tfilial");
    EXPECT_EQ(lido.entradas().nota.Memo1, "linha 1\r\nlinha 2 \\ fim");
    EXPECT_EQ(lido.entradas().nota.EdtTelefone, "(  )    -    ");
    EXPECT_EQ(lido.entradas().nota.perfil, Perfil::Transferencia);
    EXPECT_EQ(lido.entradas().nota.codigoTipoNota.asInteger(), 7);
    EXPECT_TRUE(lido.entradas().nota.cfopMesmoEstado.isNull());
    EXPECT_EQ(lido.entradas().nota.regime, "SN");
    EXPECT_FALSE(lido.entradas().destacarIcms);
    EXPECT_EQ(lido.quando(), escrito.quando());
    EXPECT_EQ(lido.produtos(), escrito.produtos());
    ASSERT_EQ(lido.notas().size(), 2u);
    EXPECT_EQ(lido.notas()[0].situacao, SituacaoNota::Cadastrada);
    EXPECT_EQ(lido.notas()[1].situacao, SituacaoNota::EmAndamento);
    EXPECT_EQ(lido.notas()[1].itens, (std::vector<std::int64_t> {103, 104}));
    EXPECT_EQ(lido.notas()[1].total, Currency::parse("4.94"));
    EXPECT_EQ(lido.produtosEmNotas(), 2u);
    ASSERT_EQ(lido.restantes().size(), 1u);
    EXPECT_EQ(lido.restantes()[0].codigo, "5");
    EXPECT_EQ(lido.continuacao().primeiraNota, 3);
    EXPECT_FALSE(lido.entradas().produtos);
    // The password never reaches it: the record has no place for it.
    EXPECT_EQ(conteudo(escrito.arquivo()).find("Senha"), std::string::npos);
}

// A power cut can leave the last line cut short or garbled: it is dropped, and the record reads as it was before
// that line; a note not registered gives its products back.
TEST_F(RegistroEmArquivo, LinhaCortadaOuEstragadaNoFimEDescartada)
{
    struct Caso {
        const char* nome;
        std::function<std::string(const std::string&)> estragar;
    };
    const Caso kCasos[] = {
        {"linha pela metade", [](const std::string& t) { return t + "CADASTRADA\t2\t"; }},
        {"linha com um byte trocado",
            [](const std::string& t) {
                std::string s = t;
                s[s.size() - 20] ^= 0x01; // inside the last line, note 2 under way
                return s;
            }},
        {"zeros depois do fim", [](const std::string& t) { return t + std::string(512, '\0'); }},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const RegistroGeracao r = comDuasNotas();
        escrever(r.arquivo(), c.estragar(conteudo(r.arquivo())));
        RegistroGeracao lido = novo();
        ASSERT_TRUE(lido.carregar()) << lido.problema();
        const bool perdeuANota2 = std::string(c.nome) == "linha com um byte trocado";
        ASSERT_EQ(lido.notas().size(), perdeuANota2 ? 1u : 2u);
        if (!perdeuANota2) {
            EXPECT_EQ(lido.notas()[1].situacao, SituacaoNota::EmAndamento);
        }
        EXPECT_EQ(lido.restantes().size(), perdeuANota2 ? 3u : 1u);
        // Written on, it reads whole: a new line never hides behind a damaged one.
        lido.notaNaoCadastrada(perdeuANota2 ? 1 : 2);
        RegistroGeracao depois = novo();
        ASSERT_TRUE(depois.carregar());
        EXPECT_EQ(depois.notas().size(), perdeuANota2 ? 0u : 1u);
        EXPECT_EQ(depois.restantes().size(), perdeuANota2 ? 5u : 3u);
    }
}

TEST_F(RegistroEmArquivo, OutroBancoNovoRegistroEEncerramento)
{
    const RegistroGeracao r = comDuasNotas();
    // Each database has a file of its own, and a file that names another database is not taken for this one's.
    RegistroGeracao outro(pasta.string(), "192.168.0.10", "/dados/OUTRA.FDB");
    EXPECT_NE(outro.arquivo(), r.arquivo());
    EXPECT_FALSE(outro.carregar());
    std::filesystem::copy_file(r.arquivo(), outro.arquivo());
    EXPECT_FALSE(outro.carregar());
    EXPECT_TRUE(outro.problema().empty());

    // A new run replaces the record whole, leaving no file of its own behind.
    RegistroGeracao novaGeracao = novo();
    novaGeracao.iniciar(EntradasGeracao {}, {{"9", "NOVO", Currency::parse("1"), Currency::parse("1")}});
    RegistroGeracao lido = novo();
    ASSERT_TRUE(lido.carregar());
    EXPECT_TRUE(lido.notas().empty());
    ASSERT_EQ(lido.produtos().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(r.arquivo() + ".novo"));

    lido.encerrar();
    EXPECT_FALSE(std::filesystem::exists(r.arquivo()));
    RegistroGeracao depois = novo();
    EXPECT_FALSE(depois.carregar());
}

TEST_F(RegistroEmArquivo, ArquivoIlegivelDizPorque)
{
    const RegistroGeracao r = comDuasNotas();
    const std::string texto = conteudo(r.arquivo());
    escrever(r.arquivo(), texto.substr(0, texto.find("PRODUTOS")) + "lixo\n");
    RegistroGeracao lido = novo();
    EXPECT_FALSE(lido.carregar());
    EXPECT_NE(lido.problema().find(r.arquivo()), std::string::npos) << lido.problema();
}

} // namespace
