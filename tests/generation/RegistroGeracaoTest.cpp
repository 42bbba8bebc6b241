#include "generation/RegistroGeracao.h"
#include "generation/HistoricoGeracoes.h"
#include "generation/Relogio.h"

#include <QCoreApplication>
#include <QLockFile>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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

    static IdentidadeBanco Loja() { return {"/dados/LOJA.FDB", "2026-03-01 08:00:00.0000"}; }
    RegistroGeracao novo() const { return RegistroGeracao(pasta.string(), Loja()); }

    // A run of five products whose first note (products 1 and 2) is registered and whose second (3 and 4) is
    // under way; product 5 is left.
    RegistroGeracao comDuasNotas() const
    {
        RegistroGeracao r = novo();
        EntradasGeracao e;
        e.nota.destinatario = "Farmácia \"Central\"\tfilial";
        e.nota.informacoesAdicionais = "linha 1\r\nlinha 2 \\ fim";
        e.nota.telefone = "(  )    -    ";
        e.nota.perfil = Perfil::Transferencia;
        e.nota.codigoTipoNota = db::Value::integer(7);
        e.nota.regime = "SN";
        e.destacarIcms = false;
        std::vector<ProdutoSemNota> produtos;
        for (int i = 1; i <= 5; ++i)
            produtos.push_back(
                {std::to_string(i), "PRODUTO " + std::to_string(i), Currency::parse("2.5"), Currency::parse("1.2345")});
        r.iniciar(e, produtos);
        r.notaEmAndamento(1, "0000000000000000042", 77, {"1", "2"}, {101, 102}, Currency::parse("4.94"));
        r.notaCadastrada(1);
        r.notaEmAndamento(2, "0000000000000000042", 77, {"3", "4"}, {103, 104}, Currency::parse("4.94"));
        return r;
    }

    // A record of two notes (comDuasNotas), alone in the folder, written over with what `estragar` makes of its
    // text; answers that text.
    std::string comDuasNotasEstragado(const std::function<std::string(const std::string&)>& estragar) const
    {
        std::filesystem::remove_all(pasta);
        const RegistroGeracao r = comDuasNotas();
        const std::string estragado = estragar(conteudo(r.arquivo()));
        escrever(r.arquivo(), estragado);
        return estragado;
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
    EXPECT_EQ(lido.entradas().nota.destinatario, "Farmácia \"Central\"\tfilial");
    EXPECT_EQ(lido.entradas().nota.informacoesAdicionais, "linha 1\r\nlinha 2 \\ fim");
    EXPECT_EQ(lido.entradas().nota.telefone, "(  )    -    ");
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
    EXPECT_EQ(lido.notas()[1].geracao, "0000000000000000042");
    EXPECT_EQ(lido.notas()[1].anexo, 77);
    EXPECT_EQ(lido.produtosEmNotas(), 2u);
    ASSERT_EQ(lido.restantes().size(), 1u);
    EXPECT_EQ(lido.restantes()[0].codigo, "5");
    EXPECT_EQ(lido.continuacao().primeiraNota, 3);
    EXPECT_FALSE(lido.entradas().produtos);
    // The password never reaches it: the record has no place for it.
    EXPECT_EQ(conteudo(escrito.arquivo()).find("Senha"), std::string::npos);
}

// A power cut can leave the last line cut short or garbled: it is dropped, the file as it was kept beside it first,
// and the record reads as it was before that line; a note not registered gives its products back.
TEST_F(RegistroEmArquivo, LinhaCortadaOuEstragadaNoFimEDescartada)
{
    struct Caso
    {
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
        const std::string estragado = comDuasNotasEstragado(c.estragar);
        RegistroGeracao lido = novo();
        ASSERT_TRUE(lido.carregar()) << lido.problema();
        ASSERT_FALSE(lido.copiaDoReparo().empty());
        EXPECT_EQ(conteudo(lido.copiaDoReparo()), estragado);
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
    RegistroGeracao outro(pasta.string(), {"/dados/OUTRA.FDB", Loja().criacao});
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

// Damage that no power cut makes (a bad line with good ones after it, a layout this program does not know) is
// reported with the file's name and never repaired away: the file stays as it was, and what can be read of it
// stays readable for the list.
TEST_F(RegistroEmArquivo, DanoQueNaoEDeQuedaDeEnergiaEMostradoENuncaReparado)
{
    struct Caso
    {
        const char* nome;
        std::function<std::string(const std::string&)> estragar;
        std::size_t restantesLegiveis;
    };
    const Caso kCasos[] = {
        {"um byte trocado na nota 1, com linhas boas depois",
            [](const std::string& t) {
                std::string s = t;
                const std::size_t nota1 = s.find("NOTA\t1\t");
                s[nota1 + 12] ^= 0x01;
                return s;
            },
            3}, // note 2 read; note 1's products look left, which is why such a record is never continued
        {"versão desconhecida",
            [](const std::string& t) {
                std::string s = t;
                s.replace(0, t.find('\n') + 1, "VELMORA-GERACAO\t9\t00000000\n");
                return s;
            },
            0},
        {"linha inteira que não é do registro",
            [](const std::string& t) { return t.substr(0, t.find("PRODUTOS")) + "lixo\n"; }, 0},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const std::string estragado = comDuasNotasEstragado(c.estragar);
        RegistroGeracao lido = novo();
        EXPECT_FALSE(lido.carregar());
        EXPECT_EQ(lido.estado(), EstadoRegistro::Danificado);
        EXPECT_NE(lido.problema().find(lido.arquivo()), std::string::npos) << lido.problema();
        EXPECT_EQ(conteudo(lido.arquivo()), estragado);
        EXPECT_EQ(lido.restantes().size(), c.restantesLegiveis);
        EXPECT_THROW(lido.notaCadastrada(2), std::logic_error);
        // Given up, it is kept aside under another name, never lost.
        lido.encerrar();
        EXPECT_FALSE(std::filesystem::exists(lido.arquivo()));
        std::size_t guardados = 0;
        for (const auto& f : std::filesystem::directory_iterator(pasta))
            guardados += f.path().filename().string().find(".descartado-") != std::string::npos;
        EXPECT_EQ(guardados, 1u);
    }
}

// A record made to say what a run's state says (as another source keeps the run) reads back as that state, whatever
// the file held before, and takes the notes that follow.
TEST_F(RegistroEmArquivo, SegueOEstadoDeUmaGeracao)
{
    const RegistroGeracao antes = comDuasNotas();
    const RegistroGeracao lidoAntes = [&] {
        RegistroGeracao r = novo();
        r.carregar();
        return r;
    }();
    EstadoDaGeracao outra(lidoAntes.entradas(), "2026-03-10 09:00", lidoAntes.produtos());
    NotaDoRegistro n;
    n.numero = 1;
    n.geracao = "0000000000000000077";
    n.produtos = {"5", "1"};
    n.itens = {201, 202};
    n.total = Currency::parse("6.1725");
    outra.notaEmAndamento(n);
    outra.notaIncerta(1);
    outra.soOperador(1);

    RegistroGeracao r = novo();
    r.seguir(outra);
    EXPECT_EQ(r.estado(), EstadoRegistro::Aberto);
    RegistroGeracao lido = novo();
    ASSERT_TRUE(lido.carregar()) << lido.problema();
    EXPECT_EQ(lido.quando(), "2026-03-10 09:00");
    ASSERT_EQ(lido.notas().size(), 1u);
    EXPECT_EQ(lido.notas()[0].situacao, SituacaoNota::Incerta);
    EXPECT_TRUE(lido.notas()[0].soOperador);
    EXPECT_EQ(lido.notas()[0].produtos, (std::vector<std::string> {"5", "1"}));
    EXPECT_EQ(lido.notas()[0].itens, (std::vector<std::int64_t> {201, 202}));
    EXPECT_EQ(lido.notas()[0].geracao, "0000000000000000077");
    EXPECT_EQ(lido.restantes().size(), 3u);

    lido.notaCadastrada(1);
    RegistroGeracao depois = novo();
    ASSERT_TRUE(depois.carregar());
    EXPECT_EQ(depois.notasCadastradas(), 1u);
    EXPECT_EQ(depois.totalCadastrado(), Currency::parse("6.1725"));
}

// The run's start and the copies kept beside the record carry the clock's time.
TEST_F(RegistroEmArquivo, HorasDoRelogioNoRegistroENasCopias)
{
    RelogioParado relogio(QDateTime::fromString(QStringLiteral("2026-03-16 10:15:07"), Qt::ISODate));
    const std::string torto = comDuasNotasEstragado([](const std::string& t) { return t + "CADASTRADA\t2\t"; });
    RegistroGeracao lido = novo();
    ASSERT_TRUE(lido.carregar()) << lido.problema();
    EXPECT_EQ(lido.quando(), "2026-03-16 10:15");
    EXPECT_EQ(lido.copiaDoReparo(), lido.arquivo() + ".antes-do-reparo-20260316-101507");
    EXPECT_EQ(conteudo(lido.copiaDoReparo()), torto);

    relogio.avancar(std::chrono::minutes(2));
    escrever(lido.arquivo(), "lixo\n" + conteudo(lido.arquivo())); // damage no power cut makes
    RegistroGeracao danificado = novo();
    ASSERT_FALSE(danificado.carregar());
    ASSERT_EQ(danificado.estado(), EstadoRegistro::Danificado);
    danificado.encerrar();
    EXPECT_TRUE(std::filesystem::exists(danificado.arquivo() + ".descartado-20260316-101707"));
    EXPECT_FALSE(std::filesystem::exists(danificado.arquivo()));
}

// A database created anew since the run (restored from a backup over the same path) is the same file to the
// server, but not the same database: the record says so and is never continued into.
TEST_F(RegistroEmArquivo, BancoRestauradoDesdeAGeracao)
{
    const RegistroGeracao r = comDuasNotas();
    RegistroGeracao restaurado(pasta.string(), {Loja().arquivo, "2026-03-09 17:45:10.0000"});
    EXPECT_EQ(restaurado.arquivo(), r.arquivo());
    EXPECT_FALSE(restaurado.carregar());
    EXPECT_EQ(restaurado.estado(), EstadoRegistro::Substituido);
    EXPECT_NE(restaurado.problema().find("restaurado"), std::string::npos) << restaurado.problema();
    EXPECT_EQ(restaurado.restantes().size(), 1u); // still listed, for the operator to save
}

// `dono`, holding the record's lock, keeps it; `outro` is refused until `dono` lets go, then holds it in turn.
void UmDonoDepoisOOutro(RegistroGeracao& dono, RegistroGeracao& outro)
{
    EXPECT_TRUE(dono.assumir());
    EXPECT_FALSE(outro.assumir());
    dono.largar();
    EXPECT_TRUE(outro.assumir());
    EXPECT_FALSE(dono.assumir());
}

// One window at a time: the record's lock is held by the one that offers or runs it, and a second taker, in this
// process or another, is refused until the first lets go.
TEST_F(RegistroEmArquivo, UmDonoPorVez)
{
    RegistroGeracao a = comDuasNotas();
    RegistroGeracao b = novo();
    ASSERT_TRUE(a.assumir());
    UmDonoDepoisOOutro(a, b);
}

// A lock left by a dead process whose number this process has now is stale: Windows hands a dead process's number
// to the next one soon (after a restart above all), and a lock read as held by a live window would keep the
// interrupted run from "Continuar" for good. A lock this process holds, through another window, still refuses.
TEST_F(RegistroEmArquivo, TravaDeixadaPorQuemTinhaONumeroDesteProcesso)
{
    // The lock file names the program as the window writes it.
    int argc = 1;
    char nome[] = "velmora";
    char* argv[] = {nome, nullptr};
    const bool semAplicacao = QCoreApplication::instance() == nullptr;
    std::optional<QCoreApplication> aplicacao;
    if (semAplicacao)
        aplicacao.emplace(argc, argv);

    RegistroGeracao r = comDuasNotas();
    const std::string trava = r.arquivo() + ".trava";
    std::string deixada;
    {
        QLockFile q(QString::fromStdString(trava));
        ASSERT_TRUE(q.tryLock(0));
        deixada = conteudo(trava);
        q.unlock();
    }
    escrever(trava, deixada); // as the dead process left it, with this process's number
    RegistroGeracao depois = novo();
    EXPECT_TRUE(depois.assumir());
    UmDonoDepoisOOutro(depois, r);
}

// A record whose folder cannot be made says so, with the folder, instead of reading as held by another window.
TEST_F(RegistroEmArquivo, PastaQueNaoSePodeCriarEDita)
{
    std::filesystem::create_directories(pasta.parent_path());
    escrever(pasta.string(), "um arquivo onde a pasta deveria estar");
    RegistroGeracao r = novo();
    try {
        r.assumir();
        ADD_FAILURE() << "assumir() did not say it could not make the folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(pasta.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(r.assumido());
}

// The history keeps every completed run in order, and a damaged line hides neither the others nor the ones added
// after it.
TEST_F(RegistroEmArquivo, HistoricoDasGeracoesConcluidas)
{
    HistoricoGeracoes h(pasta.string(), Loja());
    EXPECT_TRUE(h.ler().empty());
    const GeracaoConcluida primeira {"2026-03-01 09:10", "Farmácia; \"Destino\"", "11.222.333/0001-81", Perfil::Venda,
        "Venda de mercadoria", 9, 1694, Currency::parse("12461464.4081")};
    GeracaoConcluida segunda = primeira;
    segunda.quando = "2026-03-02 10:00";
    segunda.perfil = Perfil::Transferencia;
    h.acrescentar(primeira);
    escrever(h.arquivo(), conteudo(h.arquivo()) + "CONCLUIDA\tcortada");
    h.acrescentar(segunda);
    EXPECT_EQ(h.ler(), (std::vector<GeracaoConcluida> {primeira, segunda}));
    EXPECT_NE(h.arquivo(), novo().arquivo());
}

} // namespace
