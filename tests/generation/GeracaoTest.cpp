#include "generation/Geracao.h"

#include "generation/Planilhas.h"
#include "generation/RegistroGeracao.h"
#include "tests/generation/ComLojaDeTeste.h"
#include "tests/support/ProxyDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <unistd.h>

using testsupport::TestDatabase;

namespace {

std::vector<std::size_t> Tamanhos(const ResultadoGeracao& r)
{
    std::vector<std::size_t> v;
    for (const auto& n : r.notas)
        v.push_back(n.produtos.size());
    return v;
}

class GeracaoNoBanco : public ComLojaDeTeste
{
protected:
    std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }

    // A continuation of r over the products it left without a note.
    ResultadoGeracao continuar(DadosDeTeste& base, const ResultadoGeracao& r, Observador& obs)
    {
        EntradasGeracao e = EntradasDeTeste();
        e.produtos = Codigos(r.semNota);
        Geracao g(base);
        return g.executar(e, obs);
    }

    void derrubar(std::int64_t anexo)
    {
        s_db->execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(anexo));
    }
};

TEST_F(GeracaoNoBanco, NotasDeDuzentosEUmaParaOResto)
{
    struct Caso
    {
        int produtos;
        std::vector<std::int64_t> notas;
    };
    const Caso kCasos[] = {{0, {}}, {1, {1}}, {200, {200}}, {201, {200, 1}}, {450, {200, 200, 50}}};
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.produtos);
        LojaComProdutos(*s_db, c.produtos);
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, 1, 'SOBRA')");
        s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (5, 1, 'OUTRO CAIXA')");
        DadosDeTeste base(s_db->params());
        Observador obs;
        Geracao g(base);
        ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
        EXPECT_EQ(r.fim, c.produtos ? FimGeracao::Concluida : FimGeracao::SemProdutos);
        EXPECT_EQ(r.produtos, static_cast<std::size_t>(c.produtos));
        EXPECT_EQ(obs.total, static_cast<std::size_t>(c.produtos));
        EXPECT_EQ(obs.ultimo, static_cast<std::size_t>(c.produtos));
        EXPECT_EQ(ItensPorNota(*s_db), c.notas);
        std::vector<std::size_t> tamanhos(c.notas.begin(), c.notas.end());
        EXPECT_EQ(Tamanhos(r), tamanhos);
        EXPECT_TRUE(r.semNota.empty());
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(c.produtos));
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 5"), 1);
        s_db->execute("DELETE FROM AUXCADASTRANOTA");
    }
}

TEST_F(GeracaoNoBanco, NotaRecusadaEContinuacaoSemRepetir)
{
    LojaComProdutos(*s_db, 450);
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
    DadosDeTeste base(s_db->params());
    Observador obs;
    Geracao g(base);
    ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
    EXPECT_EQ(r.fim, FimGeracao::NotaRecusada);
    ASSERT_EQ(obs.mensagens.size(), 1u);
    EXPECT_NE(obs.mensagens[0].find("falha de teste na nota"), std::string::npos);
    ASSERT_EQ(r.notas.size(), 1u);
    ASSERT_EQ(r.semNota.size(), 250u);
    // Notes 2 and 3 of the run: the products after the first 200, in the order walked.
    std::vector<std::string> restantes;
    for (const auto& n : r.notas)
        EXPECT_EQ(n.produtos.size(), 200u);
    for (std::size_t i = 0; i < r.semNota.size(); ++i)
        EXPECT_TRUE(std::find(r.notas[0].produtos.begin(), r.notas[0].produtos.end(), r.semNota[i].codigo)
            == r.notas[0].produtos.end());
    EXPECT_EQ(r.semNota[0].nome.rfind("PRODUTO ", 0), 0u);
    EXPECT_EQ(r.semNota[0].estoque, Currency::parse("2"));
    EXPECT_EQ(r.semNota[0].valorUnitario, Currency::parse("1.50"));

    Observador obs2;
    ResultadoGeracao c = continuar(base, r, obs2);
    EXPECT_EQ(c.fim, FimGeracao::Concluida);
    EXPECT_EQ(c.produtos, 250u);
    EXPECT_EQ(Tamanhos(c), (std::vector<std::size_t> {200, 50}));
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 50}));
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
}

TEST_F(GeracaoNoBanco, PararDepoisDaPrimeiraNotaEContinuar)
{
    LojaComProdutos(*s_db, 450);
    DadosDeTeste base(s_db->params());
    Observador obs;
    Geracao g(base);
    std::size_t lancadosAoParar = 0;
    obs.aoCadastrar = [&](int numero) {
        if (numero == 1) {
            g.parar();
            lancadosAoParar = obs.ultimo;
        }
    };
    // Pressed while note 1 is on its way: that note finishes and counts, nothing after it is built.
    ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
    EXPECT_EQ(r.fim, FimGeracao::Parada);
    EXPECT_EQ(Tamanhos(r), (std::vector<std::size_t> {200}));
    EXPECT_EQ(r.lancados, 200u);
    EXPECT_EQ(r.semNota.size(), 250u);
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);

    // Stopped in the middle of a note: its items are cleared, its products join the rest.
    Observador obs2;
    Geracao g2(base);
    EntradasGeracao e = EntradasDeTeste();
    e.produtos = Codigos(r.semNota);
    obs2.aoLancar = [&](std::size_t feitos) {
        if (feitos == 30)
            g2.parar();
    };
    ResultadoGeracao r2 = g2.executar(e, obs2);
    EXPECT_EQ(r2.fim, FimGeracao::Parada);
    EXPECT_TRUE(r2.notas.empty());
    EXPECT_EQ(r2.lancados, 30u);
    EXPECT_EQ(Codigos(r2.semNota), Codigos(r.semNota));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);

    Observador obs3;
    ResultadoGeracao c = continuar(base, r2, obs3);
    EXPECT_EQ(c.fim, FimGeracao::Concluida);
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

TEST_F(GeracaoNoBanco, ContinuacaoLeEstoqueDeAgoraEDeixaDeForaOQueZerou)
{
    LojaComProdutos(*s_db, 210);
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
    DadosDeTeste base(s_db->params());
    Observador obs;
    ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), obs);
    ASSERT_EQ(r.semNota.size(), 10u);
    const std::string zerado = r.semNota[0].codigo;
    const std::string mudado = r.semNota[1].codigo;
    s_db->execute("UPDATE PRODUTOS SET ESTOQUEATUAL = 0 WHERE CODIGO = " + zerado);
    s_db->execute("UPDATE PRODUTOS SET ESTOQUEATUAL = 7 WHERE CODIGO = " + mudado);
    Observador obs2;
    ResultadoGeracao c = continuar(base, r, obs2);
    EXPECT_EQ(c.fim, FimGeracao::Concluida);
    EXPECT_EQ(c.produtos, 9u);
    auto m = NotasPorProduto(*s_db);
    EXPECT_EQ(m.count(zerado), 0u);
    EXPECT_EQ(s_db->scalar("SELECT QUANTIDADE FROM NOTASENTRADASESAIDASITENS WHERE CODIGOPRODUTO = '" + mudado + "'")
                  .asCurrency(),
        Currency::parse("7"));
}

// A note's items go in one transaction: an item the database refuses in the middle of a pack takes the whole note
// back with it, and only that note.
TEST_F(GeracaoNoBanco, ItemRecusadoNoMeioDoPacoteDesfazANotaInteira)
{
    LojaComProdutos(*s_db, 450);
    s_db->runScript("CREATE EXCEPTION E_TESTE_ITEM 'item recusado pelo teste';\nCOMMIT;\nSET TERM ^;\n"
                    "CREATE TRIGGER T_TESTE_ITEM FOR AUXCADASTRANOTA BEFORE INSERT AS BEGIN\n"
                    "  IF (NEW.CODIGOPRODUTO = '230') THEN EXCEPTION E_TESTE_ITEM;\nEND^\nSET TERM ;^\nCOMMIT;\n");
    DadosDeTeste base(s_db->params());
    Observador obs;
    std::int64_t itensNoBancoAntes = -1;
    obs.aoLancar = [&](std::size_t feitos) {
        if (feitos == 220) // the pack of items 201 to 250 has not gone yet
            itensNoBancoAntes = contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888");
    };
    ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), obs);
    s_db->runScript("DROP TRIGGER T_TESTE_ITEM;\nDROP EXCEPTION E_TESTE_ITEM;\nCOMMIT;\n");
    EXPECT_EQ(itensNoBancoAntes, 0); // uncommitted: nobody else sees a note's items before it is registered
    EXPECT_EQ(r.fim, FimGeracao::Erro);
    EXPECT_NE(r.erro.find("item recusado pelo teste"), std::string::npos) << r.erro;
    EXPECT_EQ(Tamanhos(r), (std::vector<std::size_t> {200}));
    EXPECT_EQ(r.semNota.size(), 250u);
    EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);

    Observador obs2;
    EXPECT_EQ(continuar(base, r, obs2).fim, FimGeracao::Concluida);
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// The run's attachment ends at points of a run (the server restarted, the network cut). A run never goes on on
// another attachment: it ends, and a continuation on the same objects finishes the job with no product in two
// notes; a loss while the window stood idle is mended before the run takes its mark. Repeated, so that a freeze or
// an abort in releasing the dead attachment would show.
TEST_F(GeracaoNoBanco, ConexaoDerrubadaEmCadaPontoEContinuacao)
{
    enum class Ponto { AoLancar, AntesDoRegistro, DepoisDoRegistro, Ocioso };
    struct Caso
    {
        const char* nome;
        Ponto ponto;
        int quando; // item or note number
        bool termina; // the run itself goes on and ends: every step after the loss was a read or a start
        std::size_t notas; // registered by the run
    };
    const Caso kCasos[] = {
        {"no meio da primeira nota", Ponto::AoLancar, 50, false, 0},
        {"no meio da segunda nota", Ponto::AoLancar, 250, false, 1},
        {"ao chegar a nota 2 (seus itens gravados)", Ponto::AntesDoRegistro, 2, false, 1},
        {"logo depois da nota 1 (a limpeza é uma gravação)", Ponto::DepoisDoRegistro, 1, false, 1},
        {"com a janela parada antes da geração", Ponto::Ocioso, 0, true, 3},
        {"com a janela parada depois de uma geração completa", Ponto::Ocioso, 1, true, 3},
        {"com a janela parada depois de uma geração que falhou", Ponto::Ocioso, 2, true, 3},
    };
    const char* repeticoes = std::getenv("VELMORA_REPETICOES");
    const int vezes = repeticoes ? std::atoi(repeticoes) : 2;
    for (int vez = 0; vez < vezes; ++vez) {
        for (const auto& c : kCasos) {
            SCOPED_TRACE(std::string(c.nome) + ", vez " + std::to_string(vez));
            LojaComProdutos(*s_db, 450);
            DadosDeTeste base(s_db->params());
            const std::int64_t anexo = base.anexo();
            Observador obs;
            obs.aoLancar = [&](std::size_t feitos) {
                if (c.ponto == Ponto::AoLancar && feitos == static_cast<std::size_t>(c.quando))
                    derrubar(anexo);
            };
            obs.aoRegistrar = [&](int numero) {
                if (c.ponto == Ponto::AntesDoRegistro && numero == c.quando)
                    derrubar(anexo);
            };
            obs.aoCadastrar = [&](int numero) {
                if (c.ponto == Ponto::DepoisDoRegistro && numero == c.quando)
                    derrubar(anexo);
            };
            if (c.ponto == Ponto::Ocioso) {
                if (c.quando > 0) {
                    // An earlier run on the same objects, complete or refused, then the idle window's loss.
                    s_db->execute(std::string("SET GENERATOR G_TESTE_FALHAR_EM TO ") + (c.quando == 2 ? "1" : "0"));
                    Observador antes;
                    Geracao(base).executar(EntradasDeTeste(), antes);
                    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
                    s_db->execute("DELETE FROM NOTASENTRADASESAIDASITENS");
                    s_db->execute("DELETE FROM NOTASENTRADASESAIDAS");
                }
                derrubar(anexo);
            }
            ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), obs);
            // The true counts: the note being filled went with its transaction, the notes before it stay.
            EXPECT_EQ(r.fim, c.termina ? FimGeracao::Concluida : FimGeracao::Erro) << r.erro;
            EXPECT_EQ(r.notas.size(), c.notas);
            EXPECT_EQ(r.semNota.size(), 450 - std::min<std::size_t>(450, 200 * c.notas));
            EXPECT_EQ(ItensPorNota(*s_db).size(), c.notas);
            if (c.ponto == Ponto::AoLancar) {
                EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
            }
            int continuacoes = 0;
            while (r.interrompida() && continuacoes < 3) {
                EXPECT_EQ(r.fim, FimGeracao::Erro);
                EXPECT_FALSE(r.erro.empty());
                EXPECT_FALSE(r.incerta);
                Observador outro;
                r = continuar(base, r, outro);
                ++continuacoes;
            }
            EXPECT_EQ(r.fim, FimGeracao::Concluida) << r.erro;
            EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
            EXPECT_EQ(contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888"), 0);
        }
    }
}

// The answer to note 2's registration is lost at each step of it, with another workstation issuing a note of the
// same series meanwhile, or the attachment is lost while the run takes its mark. The run says exactly what the
// database did (the note counted only when its items are gone), no exception leaves it, and a continuation puts
// every product in exactly one note.
TEST_F(GeracaoNoBanco, RespostaPerdidaDecididaPelosItensDaNota)
{
    enum class Corte { RespostaDoRegistro, AntesDoCommit, RespostaDoCommit, EntreMarcaEOlhar, NaMarca };
    struct Caso
    {
        const char* nome;
        Corte corte;
        bool outraEstacao; // another workstation commits a note of the run's series during our call
        std::size_t notas; // registered by the run, as the database has them
    };
    const Caso kCasos[] = {
        {"outra estação cadastra uma nota e a resposta da chamada se perde (o servidor desfaz a nossa)",
            Corte::RespostaDoRegistro, true, 1},
        {"conexão cortada depois de apagar os itens, antes do commit", Corte::AntesDoCommit, false, 1},
        {"resposta do commit perdida: o servidor cadastrou", Corte::RespostaDoCommit, true, 2},
        {"conexão perdida entre marcar e olhar as outras", Corte::EntreMarcaEOlhar, false, 0},
        {"conexão perdida nos comandos da própria marca", Corte::NaMarca, false, 0},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        LojaComProdutos(*s_db, 450);
        testsupport::ProxyDeTeste proxy;
        DadosDeTeste base(s_db->params(proxy.endereco()));
        const std::int64_t anexo = base.anexo();
        Observador obs;
        // From the moment the registration starts, in the transaction of the note's items: the statement of the
        // totals and the call, the removal of the items, the commit.
        obs.aoRegistrar = [&](int numero) {
            if (numero != 2)
                return;
            if (c.outraEstacao)
                s_db->execute("INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, EMISSAO, ENTRADASAIDA, MODELONOTAFISCAL, "
                              "SERIENOTAFISCAL) VALUES (GEN_ID(GEN_NOTASENTRADASESAIDAS_ID, 1), 'P', 'S', '55', '1')");
            const int requisicao = c.corte == Corte::RespostaDoRegistro ? 1 : c.corte == Corte::AntesDoCommit ? 2 : 3;
            proxy.cortarNaRespostaDaRequisicao(requisicao);
        };
        obs.aoMarcar = [&] {
            if (c.corte == Corte::EntreMarcaEOlhar)
                derrubar(anexo);
        };
        if (c.corte == Corte::NaMarca)
            proxy.cortarNaRespostaDaRequisicao(3); // after the check that the attachment lives, in the marking
        ResultadoGeracao r;
        ASSERT_NO_THROW(r = Geracao(base).executar(EntradasDeTeste(), obs));
        if (c.corte == Corte::NaMarca) {
            EXPECT_EQ(obs.marcadas, 0);
        }
        EXPECT_EQ(r.fim, FimGeracao::Erro);
        EXPECT_FALSE(r.erro.empty());
        EXPECT_FALSE(r.incerta);
        EXPECT_TRUE(obs.mensagens.empty()); // "Falha na operação!!!" only for a note the database refused
        EXPECT_EQ(r.notas.size(), c.notas);
        const bool naMarca = c.corte == Corte::EntreMarcaEOlhar || c.corte == Corte::NaMarca;
        // Lost in the mark, the run read nothing: nothing to continue, the run is simply made again.
        EXPECT_EQ(r.semNota.size(), naMarca ? 0 : 450 - 200 * c.notas);
        EXPECT_EQ(r.produtos, naMarca ? 0u : 450u);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS N WHERE EXISTS (SELECT 1 FROM "
                         "NOTASENTRADASESAIDASITENS I WHERE I.SEQUENCIAL = N.SEQUENCIAL)"),
            static_cast<std::int64_t>(c.notas));
        if (c.notas > 0) {
            ASSERT_TRUE(r.perda);
            EXPECT_EQ(r.perda->numero, 2);
            EXPECT_EQ(r.perda->desfecho, c.notas == 2 ? DesfechoPerda::Cadastrada : DesfechoPerda::NaoCadastrada);
        }
        Observador obs2;
        ResultadoGeracao depois = naMarca ? Geracao(base).executar(EntradasDeTeste(), obs2) : continuar(base, r, obs2);
        EXPECT_EQ(depois.fim, FimGeracao::Concluida) << depois.erro;
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    }
}

// The network goes silent when note 2's commit is on its way, after the registration removed the note's items: the
// server keeps that transaction, and the program's user may not end it. The note's items are held by it, so the
// run cannot tell and says so, keeping those products out of the list. Once the server lets go, the items tell:
// the commit landed (the network came back) or was rolled back (the connection reset), and a continuation puts
// every product in exactly one note either way.
TEST_F(GeracaoNoBanco, NotaIncertaDecididaPelosItensQuandoOServidorSolta)
{
    const auto pasta = std::filesystem::temp_directory_path() / ("velmora-incerta-" + std::to_string(::getpid()));
    // Which request of the run's connection is note 2's commit: the last one before it counts.
    int commitDaNota2 = 0;
    {
        LojaComProdutos(*s_db, 450);
        testsupport::ProxyDeTeste proxy;
        DadosDeTeste base(s_db->paramsDoPrograma(proxy.endereco()));
        Observador obs;
        obs.aoCadastrar = [&](int numero) {
            if (numero == 2)
                commitDaNota2 = proxy.requisicoes();
        };
        ASSERT_EQ(Geracao(base).executar(EntradasDeTeste(), obs).fim, FimGeracao::Concluida);
        ASSERT_GT(commitDaNota2, 0);
    }
    for (const bool chega : {true, false}) {
        SCOPED_TRACE(chega ? "a rede volta e o commit chega" : "a conexão cai e o servidor desfaz a nota");
        std::filesystem::remove_all(pasta);
        LojaComProdutos(*s_db, 450);
        testsupport::ProxyDeTeste proxy;
        proxy.segurarNaRequisicao(commitDaNota2, false);
        DadosDeTeste base(s_db->paramsDoPrograma(proxy.endereco()));
        RegistroGeracao registro(pasta.string(), IdentidadeDe(*s_db));
        Geracao g(base);
        g.setRegistro(&registro);
        g.setEsperaPelaConexaoPerdida(std::chrono::seconds(2));
        std::thread vigia([&] {
            ASSERT_TRUE(proxy.esperarRetencao(std::chrono::seconds(60)));
            while (base.Connquintavo.waitingFor() < std::chrono::milliseconds(300))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            base.Connquintavo.abort(); // what the window does after its bound
        });
        Observador obs;
        ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
        vigia.join();
        EXPECT_EQ(r.fim, FimGeracao::Erro);
        ASSERT_TRUE(r.perda);
        EXPECT_EQ(r.perda->desfecho, DesfechoPerda::Retida);
        ASSERT_TRUE(r.incerta);
        EXPECT_EQ(r.incerta->numero, 2);
        EXPECT_EQ(r.incerta->produtos.size(), 200u);
        EXPECT_EQ(r.notas.size(), 1u);
        EXPECT_EQ(r.semNota.size(), 50u);
        EXPECT_TRUE(obs.mensagens.empty());
        ASSERT_EQ(registro.pendentes().size(), 1u);
        EXPECT_EQ(registro.pendentes()[0].situacao, SituacaoNota::Incerta);
        EXPECT_EQ(registro.restantes().size(), 50u);

        if (chega)
            proxy.soltar(true); // the commit runs whole before the dead client's end reaches the server
        else
            proxy.cortar();
        RegistroGeracao lido(pasta.string(), IdentidadeDe(*s_db));
        ASSERT_TRUE(lido.carregar());
        EXPECT_TRUE(DecidirNotasPendentes(base.Connquintavo, lido, std::chrono::seconds(20)).indecisas.empty());
        EXPECT_EQ(lido.notasCadastradas(), chega ? 2u : 1u);
        EXPECT_EQ(lido.restantes().size(), chega ? 50u : 250u);
        EntradasGeracao e = lido.continuacao();
        e.nota.hoje = EntradasDeTeste().nota.hoje;
        Geracao continuacao(base);
        continuacao.setRegistro(&lido);
        Observador obs2;
        EXPECT_EQ(continuacao.executar(e, obs2).fim, FimGeracao::Concluida);
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
        EXPECT_TRUE(lido.pendentes().empty());
        EXPECT_TRUE(lido.restantes().empty());
    }
    std::filesystem::remove_all(pasta);
}

// Every server reports a lock wait that ran out as an update conflict, the same as a holder that ended while it
// waited. The note's items held by another transaction: one that keeps them, one that rolls back and one that
// removes them and commits, a second into the wait. The note is told at the wait's end at the latest, never at
// several times it, and a holder that ends is never taken for one that keeps them.
TEST_F(GeracaoNoBanco, EsperaQueAcabaETitularQueTerminaNaEspera)
{
    enum class Titular { Fica, Desfaz, ApagaEConfirma };
    struct Caso
    {
        const char* nome;
        Titular titular;
        DesfechoPerda esperado;
    };
    const Caso kCasos[] = {
        {"o titular fica com os itens", Titular::Fica, DesfechoPerda::Retida},
        {"o titular desfaz na espera", Titular::Desfaz, DesfechoPerda::NaoCadastrada},
        {"o titular apaga os itens e confirma na espera", Titular::ApagaEConfirma, DesfechoPerda::Cadastrada},
    };
    constexpr auto kEspera = std::chrono::seconds(5);
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        LojaComProdutos(*s_db, 3);
        for (int item = 1; item <= 3; ++item)
            s_db->execute("INSERT INTO AUXCADASTRANOTA (CAIXA, ITEM, CODIGOPRODUTO) VALUES (888888, "
                + std::to_string(item) + ", '" + std::to_string(item) + "')");
        DadosDeTeste titular(s_db->params());
        db::Transaction transacao(titular.Connquintavo);
        transacao.setAutoCommit(false);
        db::Query comando(titular.Connquintavo);
        comando.setTransaction(&transacao);
        comando.setSql(c.titular == Titular::ApagaEConfirma
                ? "DELETE FROM AUXCADASTRANOTA WHERE CAIXA = 888888"
                : "UPDATE AUXCADASTRANOTA SET PRODUTO = 'RETIDO' WHERE CAIXA = 888888");
        transacao.start();
        comando.execSql();
        std::thread fim([&] {
            if (c.titular == Titular::Fica)
                return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (c.titular == Titular::Desfaz)
                transacao.rollback();
            else
                transacao.commit();
        });
        DadosDeTeste base(s_db->params());
        const auto inicio = std::chrono::steady_clock::now();
        const DesfechoPerda desfecho = DecidirNota(base.Connquintavo, {"", 2, 0, {1, 2, 3}}, kEspera);
        const auto levou = std::chrono::steady_clock::now() - inicio;
        fim.join();
        if (c.titular == Titular::Fica)
            transacao.rollback();
        EXPECT_EQ(desfecho, c.esperado);
        std::printf("%s: %.1f s (espera de %lld s)\n", c.nome, std::chrono::duration<double>(levou).count(),
            static_cast<long long>(kEspera.count()));
        if (c.titular == Titular::Fica) {
            EXPECT_GE(levou, kEspera / 2); // it did wait for the holder
            EXPECT_LT(levou, kEspera * 2); // one wait, not one per conflict (the figure is printed above)
        } else {
            EXPECT_LT(levou, kEspera);
        }
    }
}

// A network that went silent: the run gives its attachment up, but the server keeps it, mark and all, until it
// notices. A continuation does not take that for another run: it ends its own lost attachment where the user may
// (the owner, SYSDBA), or waits for the server to let it go once the network is back; while the network stays
// silent it says so and changes nothing.
TEST_F(GeracaoNoBanco, AnexoPerdidoQueOServidorAindaGuarda)
{
    struct Caso
    {
        const char* nome;
        bool comoPrograma; // the program's own user, who may not end attachments
        bool redeVolta; // the silent network comes back while the continuation waits
        FimGeracao fim;
    };
    const Caso kCasos[] = {
        {"dono do banco: encerra a conexão perdida", false, false, FimGeracao::Concluida},
        {"usuário do programa: espera o servidor soltá-la", true, true, FimGeracao::Concluida},
        {"usuário do programa, rede ainda muda", true, false, FimGeracao::ConexaoPerdidaAberta},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        LojaComProdutos(*s_db, 450);
        auto params = [&](const std::string& servidor) {
            return c.comoPrograma ? s_db->paramsDoPrograma(servidor) : s_db->params(servidor);
        };
        testsupport::ProxyDeTeste proxy;
        DadosDeTeste base(params(proxy.endereco()));
        std::thread vigia;
        Observador obs;
        obs.aoLancar = [&](std::size_t feitos) {
            if (feitos != 250)
                return;
            proxy.segurar();
            vigia = std::thread([&] {
                while (base.Connquintavo.waitingFor() < std::chrono::milliseconds(300))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                base.Connquintavo.abort(); // what the window does after its bound
            });
        };
        ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), obs);
        vigia.join();
        EXPECT_EQ(r.fim, FimGeracao::Erro);
        EXPECT_EQ(r.notas.size(), 1u);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = 'VELMORA_GERACAO'"), 1);

        // The continuation reaches the server by another road; the old one stays silent, or comes back a second
        // into the wait.
        base.Connquintavo.params() = params("127.0.0.1");
        std::thread rede;
        if (c.redeVolta)
            rede = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                proxy.soltar();
            });
        Observador obs2;
        EntradasGeracao e = EntradasDeTeste();
        e.produtos = Codigos(r.semNota);
        Geracao continuacao(base);
        continuacao.setEsperaPelaConexaoPerdida(std::chrono::seconds(c.redeVolta ? 20 : 2));
        ResultadoGeracao depois = continuacao.executar(e, obs2);
        if (rede.joinable())
            rede.join();
        EXPECT_EQ(depois.fim, c.fim);
        if (c.fim == FimGeracao::Concluida)
            EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
        else
            EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200}));
        proxy.soltar();
    }
}

// Two runs on one database at once, each on an attachment of its own: the first holds it, the second changes
// nothing and says why.
TEST_F(GeracaoNoBanco, UmaGeracaoPorBancoDeCadaVez)
{
    LojaComProdutos(*s_db, 450);
    DadosDeTeste primeira(s_db->params());
    DadosDeTeste segunda(s_db->params());
    ResultadoGeracao r2;
    Observador obs;
    Observador obs2;
    obs.aoLancar = [&](std::size_t feitos) {
        if (feitos == 10) {
            // The second run starts while the first is under way.
            r2 = Geracao(segunda).executar(EntradasDeTeste(), obs2);
        }
    };
    ResultadoGeracao r1 = Geracao(primeira).executar(EntradasDeTeste(), obs);
    EXPECT_EQ(r2.fim, FimGeracao::OutraEmCurso);
    EXPECT_EQ(obs2.total, 0u);
    EXPECT_EQ(r1.fim, FimGeracao::Concluida);
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));

    // Once the first has ended, the mark is gone with it.
    LojaComProdutos(*s_db, 3);
    EXPECT_EQ(Geracao(segunda).executar(EntradasDeTeste(), obs2).fim, FimGeracao::Concluida);
}

// Started together on two threads, as two workstations would: exactly one runs.
TEST_F(GeracaoNoBanco, DuasGeracoesAoMesmoTempo)
{
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        LojaComProdutos(*s_db, 1001); // a run long enough to overlap the other, however busy the machine
        DadosDeTeste a(s_db->params());
        DadosDeTeste b(s_db->params());
        ResultadoGeracao ra;
        ResultadoGeracao rb;
        Observador oa;
        Observador ob;
        std::thread ta([&] { ra = Geracao(a).executar(EntradasDeTeste(), oa); });
        std::thread tb([&] { rb = Geracao(b).executar(EntradasDeTeste(), ob); });
        ta.join();
        tb.join();
        const bool umaSo = (ra.fim == FimGeracao::OutraEmCurso) != (rb.fim == FimGeracao::OutraEmCurso);
        EXPECT_TRUE(umaSo) << static_cast<int>(ra.fim) << " " << static_cast<int>(rb.fim);
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(1001));
        EXPECT_EQ(ItensPorNota(*s_db), (std::vector<std::int64_t> {200, 200, 200, 200, 200, 1}));
    }
}

// Two program processes on one database, started in the same instant: exactly one runs, the other changes nothing.
TEST_F(GeracaoNoBanco, DoisProcessosAoMesmoTempo)
{
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        LojaComProdutos(*s_db, 1001); // a run long enough to overlap the other, however busy the machine
        const auto partida = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        const std::string instante
            = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(partida.time_since_epoch()).count());
        const std::string comando = std::string(GERACAO_EM_PROCESSO) + " '" + s_db->path() + "' " + instante;
        FILE* a = popen(comando.c_str(), "r");
        FILE* b = popen(comando.c_str(), "r");
        ASSERT_TRUE(a && b);
        auto ler = [](FILE* f) {
            char linha[64] = {};
            std::string texto = std::fgets(linha, sizeof linha, f) ? linha : "";
            EXPECT_EQ(pclose(f), 0);
            return texto;
        };
        std::string ra = ler(a);
        std::string rb = ler(b);
        const std::string outra = std::to_string(static_cast<int>(FimGeracao::OutraEmCurso)) + " 0\n";
        const std::string concluida = std::to_string(static_cast<int>(FimGeracao::Concluida)) + " 6\n";
        EXPECT_TRUE((ra == outra && rb == concluida) || (ra == concluida && rb == outra)) << ra << " / " << rb;
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(1001));
    }
}

// Two workstations logging in as different database users cannot see each other's mark. With the lock table of
// db/trava.sql the server keeps them apart all the same; without it they are not (each user sees only its own
// attachments), as the README says.
TEST_F(GeracaoNoBanco, DoisUsuariosComESemATabelaDeTrava)
{
    const auto usuarioA = s_db->novoUsuarioDoPrograma();
    const auto usuarioB = s_db->novoUsuarioDoPrograma();
    for (const bool comTabela : {true, false}) {
        SCOPED_TRACE(comTabela ? "com a tabela" : "sem a tabela");
        LojaComProdutos(*s_db, 450);
        if (comTabela)
            s_db->runScript(ScriptDaTrava(s_db, {usuarioA.nome, usuarioB.nome}));
        DadosDeTeste a(s_db->paramsDe(usuarioA));
        DadosDeTeste b(s_db->paramsDe(usuarioB));
        ResultadoGeracao rb;
        Observador oa;
        Observador ob;
        oa.aoLancar = [&](std::size_t feitos) {
            if (feitos == 10)
                rb = Geracao(b).executar(EntradasDeTeste(), ob); // while the first is under way
        };
        ResultadoGeracao ra = Geracao(a).executar(EntradasDeTeste(), oa);
        if (comTabela) {
            EXPECT_EQ(rb.fim, FimGeracao::OutraEmCurso);
            EXPECT_EQ(ob.total, 0u);
            EXPECT_EQ(ra.fim, FimGeracao::Concluida) << ra.erro;
            EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
            // Once the first has ended, the row is free again.
            LojaComProdutos(*s_db, 3);
            EXPECT_EQ(Geracao(b).executar(EntradasDeTeste(), ob).fim, FimGeracao::Concluida);
            s_db->runScript(SemAsTabelasDaTrava());
        } else {
            EXPECT_NE(rb.fim, FimGeracao::OutraEmCurso);
            EXPECT_GT(ob.total, 0u);
        }
    }
}

const CabecalhoPlanilha kCabecalho {"Produtos sem nota", "17/12/2026 14:05",
    "Farmácia; \"Destino\" (CNPJ 11.222.333/0001-81)", "127.0.0.1:/dados/LOJA.FDB"};

TEST(ListaSemNota, PlanilhaComCabecalhoPontoEVirgulaEVirgulaDecimal)
{
    std::vector<ProdutoSemNota> semNota {
        {"12", "DIPIRONA 500MG", Currency::parse("2"), Currency::parse("1.5")},
        {"13", "XAROPE; \"INFANTIL\"", Currency::parse("0.125"), Currency::parse("12.3456")},
    };
    std::vector<NotaIncerta> incertas {
        {3, {{"14", "ALCOOL", Currency::parse("10"), Currency::parse("3.99")}}, Currency::parse("39.90")}};
    EXPECT_EQ(CsvProdutosSemNota(kCabecalho, semNota, incertas),
        "\xEF\xBB\xBF"
        "Produtos sem nota;Gerado em 17/12/2026 14:05;\"Destinatário: Farmácia; \"\"Destino\"\" (CNPJ "
        "11.222.333/0001-81)\";Banco de dados: 127.0.0.1:/dados/LOJA.FDB\r\n"
        "Código;Produto;Estoque;Valor unitário;Situação\r\n"
        "12;DIPIRONA 500MG;2;1,5;sem nota\r\n"
        "13;\"XAROPE; \"\"INFANTIL\"\"\";0,125;12,3456;sem nota\r\n"
        "14;ALCOOL;10;3,99;na nota 3, que pode ter sido cadastrada: confira no sistema\r\n");
}

// Every tab of the preview in one file: the notes with the note's total first and a grand total, the items per
// code, what the run leaves out, the warnings by kind, the refused ones first.
TEST(ListaSemNota, PreviaComTodasAsAbas)
{
    Previa p;
    for (int i = 1; i <= 2; ++i) {
        NotaPrevista n;
        n.numero = i;
        n.itens = i == 1 ? 200 : 3;
        n.totais.TotalProdutos = Currency::parse(i == 1 ? "15.5" : "1");
        n.totais.TotalNota = Currency::parse(i == 1 ? "16.5" : "1");
        n.totais.TotalICMS = Currency::parse(i == 1 ? "0.1234" : "0.0001");
        p.notas.push_back(n);
    }
    p.porCodigo = {{"40", 203, Currency::parse("17.5")}};
    p.semEstoque = 7;
    p.semValor = {{"90", "MEIO; CENTAVO", Currency::parse("4"), Currency::parse("0.005")}};
    p.avisos.push_back({1, "7", "PRODUTO; \"X\"", "Sem unidade no cadastro: a nota leva \"UN\"; cadastre a unidade."});
    p.avisos.push_back({2, "8", "OUTRO", "NCM em branco no cadastro: a nota vai sem NCM e a SEFAZ a recusa."});
    const std::string csv = CsvPrevia(kCabecalho, p);
    const std::string kTitulos = "Nota;Itens;Total da nota;Produtos;ICMS;ICMS ST;IPI;PIS;COFINS;BC do ICMS;"
                                 "BC do ICMS ST;FCP;FCP ST;FCP ST retido;IPI devolvido;ICMS desonerado;Seguro;Frete;"
                                 "Outras despesas;BC do PIS;BC da COFINS;FCP da UF de destino;ICMS da UF de destino;"
                                 "ICMS da UF do remetente\r\n";
    const std::string kZeros = ";0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0\r\n";
    const std::string esperado
        = "\xEF\xBB\xBF"
          "Produtos sem nota;Gerado em 17/12/2026 14:05;\"Destinatário: Farmácia; \"\"Destino\"\" "
          "(CNPJ 11.222.333/0001-81)\";Banco de dados: 127.0.0.1:/dados/LOJA.FDB\r\n"
          "\r\nNotas\r\n"
        + kTitulos + "1;200;16,5;15,5;0,1234" + kZeros + "2;3;1;1;0,0001" + kZeros + "Total;203;17,5;16,5;0,1235"
        + kZeros
        + "\r\nPor código\r\nCST/CSOSN;Itens;Valor\r\n40;203;17,5\r\n"
          "\r\nFora da geração\r\n7 produto(s) sem estoque (não listados)\r\nCódigo;Produto;Estoque;Valor\r\n"
          "90;\"MEIO; CENTAVO\";4;0,005\r\n"
          "\r\nAvisos\r\nTipo;A SEFAZ recusa;Nota;Código;Produto;Aviso\r\n"
          "NCM em branco no cadastro;sim;2;8;OUTRO;NCM em branco no cadastro: a nota vai sem NCM e a SEFAZ a "
          "recusa.\r\n"
          "Sem unidade no cadastro (a nota leva a padrão);não;1;7;\"PRODUTO; \"\"X\"\"\";\"Sem unidade no cadastro: a "
          "nota leva \"\"UN\"\"; cadastre a unidade.\"\r\n";
    EXPECT_EQ(csv, esperado);
}

// The history as a spreadsheet: a heading line without a recipient (each run has its own), a header, one line per
// completed run, its date written as the heading's, texts without the blanks a fixed-length column pads them with,
// plain numbers, a field with the separator or a quote quoted.
TEST(ListaSemNota, HistoricoComoPlanilha)
{
    const std::vector<GeracaoConcluida> geracoes {
        {"2026-12-16 20:31", "Farmácia; \"Central\"", "11.222.333/0001-81", Perfil::Venda, "VENDA", 9, 1694,
            Currency::parse("12461464.4081")},
        {"2026-12-17 08:00", "  Filial   ", "11.222.333/0002-62", Perfil::Transferencia, "TRANSFERENCIA            ", 1,
            3, Currency::parse("4.5")},
    };
    EXPECT_EQ(CsvHistorico({"Gerações concluídas", "02/01/2027 15:40", "", "127.0.0.1:/dados/LOJA.FDB"}, geracoes),
        "\xEF\xBB\xBF"
        "Gerações concluídas;Gerado em 02/01/2027 15:40;Banco de dados: 127.0.0.1:/dados/LOJA.FDB\r\n"
        "Concluída em;Destinatário;CNPJ;Perfil;Tipo de nota;Notas;Produtos;Total\r\n"
        "16/12/2026 20:31;\"Farmácia; \"\"Central\"\"\";11.222.333/0001-81;Venda;VENDA;9;1694;12461464,4081\r\n"
        "17/12/2026 08:00;Filial;11.222.333/0002-62;Transferência;TRANSFERENCIA;1;3;4,5\r\n");
}

} // namespace
