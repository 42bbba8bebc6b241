// A run's work on the server: nothing kept open longer than a note, and each note's totals checked by the database
// in the statement that registers it.
#include "generation/Geracao.h"
#include "generation/RegistroGeracao.h"

#include "tests/generation/ComLojaDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

class TransacoesDaGeracao : public ComLojaDeTeste
{
protected:
    // A transaction started now, on an attachment of the test's own: every transaction started before has a
    // lower number.
    std::int64_t agora() { return s_db->scalar("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE").asInteger(); }

    std::vector<std::int64_t> transacoesDe(std::int64_t anexo)
    {
        std::vector<std::int64_t> v;
        for (const auto& linha : s_db->rows(
                 "SELECT MON$TRANSACTION_ID FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = " + std::to_string(anexo)))
            v.push_back(linha[0].asInteger());
        return v;
    }
};

// A transaction of the run's attachment that outlives a note (an idle read of the window, the statement query's
// after the first clearing, the items' one kept from note to note) keeps the server from collecting every record
// version after it: the items each note removes pile up, and each later note's totals, call and removal walk
// through them. Looked at while a note's items are sent and as it is registered, the run's every transaction
// started after the note before was registered (this store has no lock table, whose row a run holds throughout).
TEST_F(TransacoesDaGeracao, NenhumaDuraMaisQueUmaNota)
{
    LojaComProdutos(*s_db, 1000);
    DadosDeTeste base(s_db->params());
    base.abrir(); // the window's reads, as it makes them before any run
    const std::int64_t anexo = base.anexo();
    std::map<int, std::int64_t> depoisDaNota; // by note: a transaction started once it was registered
    int olhadas = 0;
    auto olhar = [&](int nota, const char* quando) {
        SCOPED_TRACE(std::string(quando) + " da nota " + std::to_string(nota));
        ++olhadas;
        const std::vector<std::int64_t> transacoes = transacoesDe(anexo);
        if (std::string_view(quando) == "no registro") {
            EXPECT_FALSE(transacoes.empty()) << "os itens da nota gravados e confirmados, a transação segue";
        }
        for (std::int64_t t : transacoes)
            EXPECT_GT(t, depoisDaNota.at(nota - 1)) << "transação " << t << " aberta antes da nota anterior";
    };
    Observador obs;
    obs.aoCadastrar = [&](int nota) { depoisDaNota[nota] = agora(); };
    obs.aoLancar = [&](std::size_t feitos) {
        if (feitos > 200 && feitos % 200 == 100)
            olhar(static_cast<int>(feitos / 200) + 1, "no meio dos itens");
    };
    obs.aoRegistrar = [&](int nota) {
        if (nota > 1)
            olhar(nota, "no registro");
    };
    Geracao g(base);
    ResultadoGeracao r = g.executar(EntradasDeTeste(), obs);
    EXPECT_EQ(r.fim, FimGeracao::Concluida) << r.erro;
    EXPECT_EQ(r.notas.size(), 5u);
    EXPECT_EQ(olhadas, 8); // notes 2 to 5, in the middle of their items and at their registration
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(1000));
}

// A store whose own trigger changes an item as it is stored: the procedure takes the database's sums, as it did
// before the run summed the items itself, and the run goes on without a word, every product in exactly one note.
TEST_F(TransacoesDaGeracao, TotaisQueOBancoSomaDiferentesVaoAoProcedimento)
{
    auto centavos = [] {
        return s_db->scalar("SELECT CAST(SUM(TOTALPRODUTOSNOTA) * 100 AS BIGINT) FROM NOTASENTRADASESAIDAS")
            .asInteger();
    };
    LojaComProdutos(*s_db, 450);
    {
        DadosDeTeste base(s_db->params());
        Observador obs;
        ASSERT_EQ(Geracao(base).executar(EntradasDeTeste(), obs).fim, FimGeracao::Concluida);
    }
    const std::int64_t semGatilho = centavos();

    LojaComProdutos(*s_db, 450);
    s_db->runScript(
        "SET TERM ^;\nCREATE TRIGGER T_TESTE_CENTAVO FOR AUXCADASTRANOTA BEFORE INSERT AS\nBEGIN\n"
        "  IF (NEW.CODIGOPRODUTO = '150') THEN NEW.TOTAL = NEW.TOTAL + 0.01;\nEND^\nSET TERM ;^\nCOMMIT;\n");
    struct SemGatilho
    {
        testsupport::TestDatabase& db;
        ~SemGatilho() { db.runScript("DROP TRIGGER T_TESTE_CENTAVO;\nCOMMIT;\n"); }
    } gatilhoRemovido {*s_db};
    DadosDeTeste base(s_db->params());
    Observador obs;
    ResultadoGeracao r = Geracao(base).executar(EntradasDeTeste(), obs);
    EXPECT_EQ(r.fim, FimGeracao::Concluida) << r.erro;
    EXPECT_EQ(r.notas.size(), 3u);
    EXPECT_TRUE(obs.mensagens.empty()) << obs.mensagens[0];
    EXPECT_EQ(centavos(), semGatilho + 1);
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    EXPECT_EQ(s_db->scalar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = 888888").asInteger(), 0);

    // The record, read again from its file after a run stopped at note 2, holds note 1 once, registered.
    LojaComProdutos(*s_db, 450);
    // The stand-in counts calls, the one rolled back too: the third is note 2's.
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 3");
    const std::filesystem::path pasta = std::filesystem::temp_directory_path()
        / ("velmora-totais-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
            + std::to_string(reinterpret_cast<std::uintptr_t>(&base)));
    std::filesystem::remove_all(pasta);
    {
        RegistroGeracao registro(pasta.string(), IdentidadeDe(*s_db));
        ASSERT_TRUE(registro.assumir());
        Geracao g(base);
        g.setRegistro(&registro);
        Observador parada;
        EXPECT_EQ(g.executar(EntradasDeTeste(), parada).fim, FimGeracao::NotaRecusada);
    }
    s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
    RegistroGeracao lido(pasta.string(), IdentidadeDe(*s_db));
    EXPECT_TRUE(lido.carregar()) << lido.problema();
    EXPECT_EQ(lido.notasCadastradas(), 1u);
    EXPECT_EQ(lido.notas().size(), 1u);
    EXPECT_EQ(lido.restantes().size(), 250u);
    EXPECT_TRUE(lido.pendentes().empty());
    std::filesystem::remove_all(pasta);
}

} // namespace
