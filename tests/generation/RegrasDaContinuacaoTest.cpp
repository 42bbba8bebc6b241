// The rules around a database's runs, told and asked through a scripted operator instead of a window: what
// "Lançar Items na Nota" asks first, what "Continuar" refuses or takes, what "Descartar" asks, and what a run's
// outcome says.
#include "generation/Continuacao.h"

#include "generation/Relogio.h"
#include "tests/generation/ComLojaDeTeste.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Answers each question with the next answer of its script, and with the question's default once the script is
// done; keeps every text it was shown or asked, and each question's default.
struct OperadorRoteirizado : Interlocutor
{
    // Consumed from the front, one answer a question; esquecer() leaves it alone, so a test
    // assigns it whole before the call under test.
    std::deque<Answer> roteiro;
    std::vector<std::string> mostrados;
    std::vector<std::string> perguntas;
    // Grows together with perguntas: the default at an index belongs to the question at the same
    // index.
    std::vector<Answer> padroes;

    void mostrar(const std::string& texto) override { mostrados.push_back(texto); }
    // The question and its default are recorded before the script is looked at, so a question
    // answered by default is still seen by the test.
    Answer perguntar(const std::string& texto, Answer padrao, bool) override
    {
        perguntas.push_back(texto);
        padroes.push_back(padrao);
        if (roteiro.empty())
            return padrao;
        const Answer resposta = roteiro.front();
        roteiro.pop_front();
        return resposta;
    }
    // Called after retomar(), so that whatever the start-up showed or asked is not counted against
    // the call the test checks next.
    void esquecer()
    {
        mostrados.clear();
        perguntas.clear();
        padroes.clear();
    }
};

QDateTime Instante(int ano, int mes, int dia, int hora, int minuto)
{
    return QDateTime(QDate(ano, mes, dia), QTime(hora, minuto));
}

// Each case goes through the same order: recomecar() with the files it needs, retomar() as the
// start-up does, operador.esquecer(), then the one call being checked. The record is written by
// helpers straight to the data folder, and Continuacao finds it there because both use the folder
// of pasta() and the same database.
class RegrasDaContinuacao : public ComLojaDeTeste
{
protected:
    // Only the name is chosen here. The process number keeps two test programs running at once
    // apart, and the counter keeps the tests of one program apart.
    RegrasDaContinuacao()
    {
        static int contador = 0;
        m_pasta = std::filesystem::temp_directory_path()
            / ("velmora-regras-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    }
    ~RegrasDaContinuacao() override
    {
        m_continuacao.reset(); // its record's lock file goes with it: Windows removes no open file
        std::error_code erro;
        // The error_code form does not throw on a file that cannot be removed; an exception
        // leaving a destructor would end the whole test program.
        std::filesystem::remove_all(m_pasta, erro);
    }

    void SetUp() override
    {
        m_dados = std::make_unique<DadosDeTeste>(s_db->params());
        // Read through the same connection that Continuacao is given, so the records the helpers
        // write under this identity are the ones it looks for.
        m_banco = LerIdentidadeBanco(m_dados->Connquintavo);
    }

    std::string pasta() const { return m_pasta.string(); }

    // A fresh data folder, then whatever `preparar` writes in it, before the start-up reads it.
    void recomecar(const std::function<void()>& preparar = {})
    {
        // The old object goes before its folder does, for the same reason as in the destructor:
        // its lock file must be closed before it can be removed on Windows.
        m_continuacao.reset();
        std::filesystem::remove_all(m_pasta);
        if (preparar)
            preparar();
        // Made last, once the files are in place. It keeps a reference to operador, which is how
        // the texts of later calls reach the test.
        m_continuacao = std::make_unique<Continuacao>(pasta(), m_dados->Connquintavo, operador);
    }

    // Products 1 to 3 with the test inputs; note 1 (product 1) registered, then whatever `notas` adds.
    void gravarGeracao(const std::function<void(RegistroGeracao&)>& notas = {})
    {
        // Local to this function, so the writer is gone before recomecar() makes the Continuacao
        // that reads the file.
        RegistroGeracao registro(pasta(), m_banco);
        std::vector<ProdutoSemNota> produtos;
        for (const char* codigo : {"1", "2", "3"})
            produtos.push_back(
                {codigo, std::string("PRODUTO ") + codigo, Currency::parse("2"), Currency::parse("1.5")});
        registro.iniciar(EntradasDeTeste(), produtos);
        // The total follows from the product above: quantity 2 at 1.5 gives 3. The note is first
        // put under way and only then registered, as a run does it; products 2 and 3 stay without
        // a note.
        registro.notaEmAndamento(1, "0000000000000000007", 0, {"1"}, {11}, Currency::parse("3"));
        registro.notaCadastrada(1);
        // Runs on the same open record, after note 1, so a note added here is number 2.
        if (notas)
            notas(registro);
    }

    // The figures are fixed because kJaConcluida quotes them: 2 notes, 350 products and 1234.5,
    // told as 1.234,50. Only the moment of completion varies, written as year-month-day and
    // hour:minute.
    void gravarConcluida(const std::string& quando)
    {
        GeracaoConcluida g;
        g.quando = quando;
        g.destinatario = "Farmácia Destino Ltda";
        g.cnpj = "11.222.333/0001-81";
        g.tipoNota = "VENDA";
        g.notas = 2;
        g.produtos = 350;
        g.total = Currency::parse("1234.5");
        HistoricoGeracoes(pasta(), m_banco).acrescentar(g);
    }

    // Valid only after recomecar(): until then the pointer is null.
    Continuacao& continuacao() { return *m_continuacao; }

    OperadorRoteirizado operador;
    IdentidadeBanco m_banco;

private:
    std::filesystem::path m_pasta;
    std::unique_ptr<DadosDeTeste> m_dados;
    // Declared after operador and m_dados, so it is destroyed before the operator and the
    // connection it uses.
    std::unique_ptr<Continuacao> m_continuacao;
};

const char* kJaConcluida
    = "Uma geração de notas foi concluída neste banco de dados em 14/12/2026 20:31: 350 produto(s) "
      "entraram em 2 nota(s), total R$\u00A01.234,50. “Lançar Items na Nota” gera notas de novo para "
      "todos os produtos com estoque, e eles ficariam em duas notas.\n\nLançar mesmo assim?";
// The one product counted is that of note 1 in gravarGeracao(); products 2 and 3 have no note yet,
// so a new run would not repeat them.
const char* kNaoTerminou
    = "Uma geração de notas neste banco de dados não terminou: 1 produto(s) já estão nas notas que "
      "ela cadastrou. “Lançar Items na Nota” gera notas para todos os produtos com estoque, e "
      "esses ficariam em duas notas; para terminar aquela geração use “Continuar”.\n\nLançar "
      "mesmo assim?";

// "Lançar Items na Nota" goes at once unless it would repeat notes: a run left unfinished, or one completed in the
// last seven days, asks first, and only "Sim" lets it go.
TEST_F(RegrasDaContinuacao, LancarPerguntaAntesDeRepetirNotas)
{
    // Stopped for the whole test, so the age of a completed run does not depend on the day the
    // test runs: 14 December is two days back and asks, 8 December is eight days back, past the
    // seven, and does not.
    const RelogioParado relogio(Instante(2026, 12, 16, 20, 31));
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        std::deque<Answer> roteiro;
        bool lanca;
        std::vector<std::string> perguntas;
    };
    const Caso kCasos[] = {
        {"nada antes", {}, {}, true, {}},
        {"concluída há dois dias, Sim", [&] { gravarConcluida("2026-12-14 20:31"); }, {Answer::Yes}, true,
            {kJaConcluida}},
        {"concluída há dois dias, Não", [&] { gravarConcluida("2026-12-14 20:31"); }, {Answer::No}, false,
            {kJaConcluida}},
        {"concluída há dois dias, Enter", [&] { gravarConcluida("2026-12-14 20:31"); }, {}, false, {kJaConcluida}},
        {"concluída há oito dias", [&] { gravarConcluida("2026-12-08 20:31"); }, {}, true, {}},
        {"interrompida, Sim", [&] { gravarGeracao(); }, {Answer::Yes}, true, {kNaoTerminou}},
        {"interrompida, Não", [&] { gravarGeracao(); }, {Answer::No}, false, {kNaoTerminou}},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        recomecar(c.preparar);
        // The answer is not checked, since some cases have an interrupted run to take up and
        // others have none.
        continuacao().retomar();
        operador.esquecer();
        operador.roteiro = c.roteiro;
        EXPECT_EQ(continuacao().podeLancar(), c.lanca);
        EXPECT_EQ(operador.perguntas, c.perguntas);
        // Enter answers "Não": nothing runs by accident.
        for (Answer padrao : operador.padroes)
            EXPECT_EQ(padrao, Answer::No);
        // A refusal is silent: the operator has just answered the question, and no further text
        // follows it.
        EXPECT_TRUE(operador.mostrados.empty());
    }
}

// "Continuar" goes on only with the interrupted run's own inputs and regime; the day of the notes is today's.
TEST_F(RegrasDaContinuacao, ContinuarSoComOsMesmosDados)
{
    struct Caso
    {
        const char* nome;
        std::function<void(EntradasGeracao&)> mudar;
        std::string regimeAgora;
        const char* recusa; // none: it goes on
    };
    // Each case changes one thing against the record, so the refusal must name exactly that field
    // as the window labels it. The changed day is the exception that still goes on.
    const Caso kCasos[] = {
        {"os mesmos dados", [](EntradasGeracao&) {}, "LP", nullptr},
        {"outro dia", [](EntradasGeracao& e) { e.nota.hoje = std::chrono::year(2026) / 12 / 17; }, "LP", nullptr},
        {"outro bairro", [](EntradasGeracao& e) { e.nota.bairro = "Centro"; }, "LP",
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas “Bairro” mudou. "
            "Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar notas de todos os produtos."},
        {"outras informações", [](EntradasGeracao& e) { e.nota.informacoesAdicionais = "outra"; }, "LP",
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas “Informações "
            "Adicionais” mudou. Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar notas de "
            "todos os produtos."},
        {"outro perfil", [](EntradasGeracao& e) { e.nota.perfil = Perfil::Transferencia; }, "LP",
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas “Perfil da Nota” "
            "mudou. Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar notas de todos os "
            "produtos."},
        {"outro tipo de nota", [](EntradasGeracao& e) { e.nota.codigoTipoNota = db::Value::integer(2); }, "LP",
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas “Tipo de Nota "
            "Fiscal” mudou. Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar notas de todos "
            "os produtos."},
        {"sem destacar ICMS", [](EntradasGeracao& e) { e.destacarIcms = false; }, "LP",
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas “Destacar ICMS” "
            "mudou. Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar notas de todos os "
            "produtos."},
        {"outro regime", [](EntradasGeracao&) {}, "SN",
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas o regime tributário "
            "da empresa mudou desde ela (era “LP”, agora é “SN”): os códigos de tributação das notas seriam outros. "
            "Use “Lançar Items na Nota” para gerar notas de todos os produtos, ou “Descartar”."},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // Written anew for each case, so no case sees what an earlier continuar() left in the
        // record.
        recomecar([&] { gravarGeracao(); });
        ASSERT_TRUE(continuacao().retomar());
        operador.esquecer();
        EntradasGeracao agora = EntradasDeTeste();
        c.mudar(agora);
        const auto continua = continuacao().continuar(agora, [&] { return c.regimeAgora; });
        EXPECT_TRUE(operador.perguntas.empty());
        if (c.recusa) {
            EXPECT_FALSE(continua);
            EXPECT_EQ(operador.mostrados, std::vector<std::string> {c.recusa});
            // A refusal carries no inputs, so the checks below, which read through continua, must
            // not be reached.
            continue;
        }
        ASSERT_TRUE(continua);
        EXPECT_TRUE(operador.mostrados.empty());
        // Product 1 is in the registered note 1, so 2 and 3 remain, and the numbering goes on from
        // 2.
        EXPECT_EQ(continua->produtos, (std::vector<std::string> {"2", "3"}));
        EXPECT_EQ(continua->primeiraNota, 2);
        // Taken from the inputs given now and not from the record; in the case of the other day
        // the two differ.
        EXPECT_EQ(continua->nota.hoje, agora.nota.hoje);
        EXPECT_TRUE(continua->devolvidas.empty());
    }
}

// A note only the operator can tell about is asked once "Continuar" is pressed: "Sim" counts it, "Não" gives its
// products back to the continuation (written once the run has taken its items), "Cancelar" leaves it for later.
TEST_F(RegrasDaContinuacao, NotaQueSoOOperadorSabe)
{
    const std::string kPergunta
        = "A nota 2 da geração interrompida (1 produto(s), total R$\u00A03,00) pode ter sido cadastrada: a conexão "
          "caiu "
          "durante o cadastro, e o banco de dados não diz mais se ela foi. Procure-a no sistema de gestão.\n\nEla está "
          "cadastrada?\n\nSim: ela conta como cadastrada. Não: seus produtos voltam para “Continuar”. Cancelar: "
          "decidir depois.";
    struct Caso
    {
        const char* nome;
        std::deque<Answer> roteiro;
        std::vector<std::string> produtos;
        std::vector<int> devolvidas;
        std::size_t cadastradas;
    };
    // Product 3 was never in a note, so it is continued in every case. With "Não", product 2 comes
    // back after it, giving 3 then 2, and note 2 is listed as given back. With "Cancelar" product
    // 2 stays out and the note stays uncounted, so only note 1 is registered.
    const Caso kCasos[] = {
        {"Sim", {Answer::Yes}, {"3"}, {}, 2},
        {"Não", {Answer::No}, {"3", "2"}, {2}, 1},
        {"Cancelar", {Answer::Cancel}, {"3"}, {}, 1},
        {"Enter", {}, {"3"}, {}, 1},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        recomecar([&] {
            gravarGeracao([](RegistroGeracao& registro) {
                registro.notaEmAndamento(2, "0000000000000000007", 0, {"2"}, {21}, Currency::parse("3"));
                // The note is left under way, neither registered nor refused, and marked as one
                // the database cannot decide; that mark is what brings the question.
                registro.soOperador(2);
            });
        });
        ASSERT_TRUE(continuacao().retomar());
        operador.esquecer();
        operador.roteiro = c.roteiro;
        const auto continua = continuacao().continuar(EntradasDeTeste(), [] { return std::string("LP"); });
        EXPECT_EQ(operador.perguntas, std::vector<std::string> {kPergunta});
        // Enter leaves the note for later: nothing is decided by accident.
        EXPECT_EQ(operador.padroes, std::vector<Answer> {Answer::Cancel});
        ASSERT_TRUE(continua);
        EXPECT_EQ(continua->produtos, c.produtos);
        EXPECT_EQ(continua->devolvidas, c.devolvidas);
        // The number 2 is not used again even when its products are given back, so the
        // continuation starts at 3 whatever the answer.
        EXPECT_EQ(continua->primeiraNota, 3);
        ASSERT_TRUE(continuacao().registro());
        EXPECT_EQ(continuacao().registro()->notasCadastradas(), c.cadastradas);
    }
}

// The answer must show in three places at once: the record held in memory, the state that offers
// "Continuar", and the file on disk. Were the file to outlive a "Sim", the next start-up would
// find the run again.
TEST_F(RegrasDaContinuacao, DescartarSoComSim)
{
    // The counts come from gravarGeracao(): note 1 is registered, and products 2 and 3 have no
    // note.
    const std::string kPergunta = "Descartar a geração interrompida? 1 nota(s) dela foram cadastradas e 2 produto(s) "
                                  "ficaram sem nota; sem ela, “Continuar” deixa de existir e só “Lançar Items na "
                                  "Nota”, que gera notas para todos os produtos com estoque, poderá incluí-los.";
    struct Caso
    {
        const char* nome;
        std::deque<Answer> roteiro;
        bool descarta;
    };
    const Caso kCasos[] = {{"Sim", {Answer::Yes}, true}, {"Não", {Answer::No}, false}, {"Enter", {}, false}};
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        recomecar([&] { gravarGeracao(); });
        ASSERT_TRUE(continuacao().retomar());
        operador.esquecer();
        operador.roteiro = c.roteiro;
        continuacao().descartar();
        EXPECT_EQ(operador.perguntas, std::vector<std::string> {kPergunta});
        EXPECT_EQ(continuacao().registro() == nullptr, c.descarta);
        EXPECT_EQ(continuacao().estado().continuar, !c.descarta);
        EXPECT_EQ(std::filesystem::exists(ArquivoDoRegistro(pasta(), m_banco)), !c.descarta);
    }
}

// What a run's outcome says when there is no record of an earlier run behind it.
TEST_F(RegrasDaContinuacao, OQueOFimDaGeracaoDiz)
{
    // Builds an outcome by hand, with no run behind it. Each note has 3 products and a total of
    // 4.5, so three notes are told as 9 products and 13,50: the products are added up note by
    // note, even though their codes repeat.
    auto resultado = [](FimGeracao fim, std::size_t notas, std::size_t semNota, std::string erro = {}) {
        ResultadoGeracao r;
        r.fim = fim;
        for (std::size_t i = 0; i < notas; ++i)
            r.notas.push_back({static_cast<int>(i) + 1, {"1", "2", "3"}, Currency::parse("4.5")});
        for (std::size_t i = 0; i < semNota; ++i)
            r.semNota.push_back({std::to_string(10 + i), "PRODUTO", Currency::parse("2"), Currency::parse("1.5")});
        r.erro = std::move(erro);
        return r;
    };
    struct Caso
    {
        const char* nome;
        ResultadoGeracao r;
        std::vector<std::string> mostrados;
    };
    // The wording follows the count: "nota 1" for one, "notas 1 e 2" for two, "notas 1 a 3" for
    // more. With no note registered the sentence with the totals is left out, and an error's own
    // text is shown first, as a message apart from the summary.
    const Caso kCasos[] = {
        {"outra geração", resultado(FimGeracao::OutraEmCurso, 0, 0),
            {"Outra geração de notas está em andamento neste banco de dados."}},
        {"a conexão perdida ainda aberta", resultado(FimGeracao::ConexaoPerdidaAberta, 0, 0),
            {"O servidor ainda mantém aberta a conexão que a geração interrompida perdeu; nada foi alterado. Tente de "
             "novo em alguns instantes."}},
        {"nenhum produto", resultado(FimGeracao::SemProdutos, 0, 0), {"Nenhum produto com estoque!!!"}},
        {"uma nota", resultado(FimGeracao::Concluida, 1, 0),
            {"Notas cadastradas com sucesso!!! Foram cadastradas 1 nota(s) (nota 1), com 3 produto(s), total R$\u00A0"
             "4,50."}},
        {"três notas", resultado(FimGeracao::Concluida, 3, 0),
            {"Notas cadastradas com sucesso!!! Foram cadastradas 3 nota(s) (notas 1 a 3), com 9 produto(s), total "
             "R$\u00A0"
             "13,50."}},
        {"parada depois de duas notas", resultado(FimGeracao::Parada, 2, 4),
            {"Geração interrompida: 2 nota(s) cadastrada(s); 4 produto(s) ficaram sem nota. Foram cadastradas 2 "
             "nota(s) (notas 1 e 2), com 6 produto(s), total R$\u00A09,00. “Continuar” gera notas só para os produtos "
             "que "
             "ficaram sem nota; “Lançar Items na Nota” geraria de novo notas para todos os produtos."}},
        {"um erro", resultado(FimGeracao::Erro, 0, 3, "a rede caiu"),
            {"a rede caiu",
                "Geração interrompida: 0 nota(s) cadastrada(s); 3 produto(s) ficaram sem nota. “Continuar” gera notas "
                "só para os produtos que ficaram sem nota; “Lançar Items na Nota” geraria de novo notas para todos os "
                "produtos."}},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        recomecar();
        // Called on an empty folder, as the start-up would, so that concluir() meets the state of
        // a station with no earlier run.
        continuacao().retomar();
        operador.esquecer();
        continuacao().concluir(EntradasDeTeste(), c.r);
        EXPECT_EQ(operador.mostrados, c.mostrados);
        EXPECT_TRUE(operador.perguntas.empty());
    }
}

} // namespace
