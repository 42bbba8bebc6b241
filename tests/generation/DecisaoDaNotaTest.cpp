/*
 * Tests how the outcome of a note whose registration lost its answer is settled and kept in the
 * run's record on disk. The fixture builds a record with one pending note, AnotarDesfecho applies
 * an outcome to it, and a second RegistroGeracao loads the same folder to see what was really
 * written. Two further tests cover notes left to the operator alone: DecidirNotaDoRegistro must
 * not reach for the database, and SoOperadorDepoisDaLimpeza picks the notes that join them after a
 * cleaning.
 */
#include "generation/DecisaoDaNota.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reduces products to their codes, in the order given, so that lists can be compared with plain
// literals.
std::vector<std::string> Codigos(const std::vector<ProdutoSemNota>& produtos)
{
    std::vector<std::string> v;
    for (const auto& p : produtos)
        v.push_back(p.codigo);
    return v;
}

// Gives each test a folder path of its own and removes it afterwards, whether or not the test
// passed.
class DecisaoNoRegistro : public ::testing::Test
{
protected:
    DecisaoNoRegistro()
    {
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one process.
        static int contador = 0;
        pasta = std::filesystem::temp_directory_path()
            / ("velmora-decisao-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    }
    ~DecisaoNoRegistro() override { std::filesystem::remove_all(pasta); }

    // The same identity is used to write the record and to load it again, so a failed load cannot
    // come from a different store.
    static IdentidadeBanco Loja() { return {"/dados/LOJA.FDB", "2026-03-01 08:00:00.0000"}; }

    // A run of products 1 to 3 whose note 1 (products 1 and 2) was under way, and left of unknown outcome when
    // `incerta`.
    RegistroGeracao comNotaPendente(bool incerta) const
    {
        RegistroGeracao r(pasta.string(), Loja());
        std::vector<ProdutoSemNota> produtos;
        for (const char* codigo : {"1", "2", "3"})
            produtos.push_back(
                {codigo, std::string("PRODUTO ") + codigo, Currency::parse("2"), Currency::parse("1.5")});
        // The run must be started before a note can be put under way, and the note must exist
        // before it is marked uncertain. The total of 6 agrees with two products at 2 × 1.5 each.
        r.iniciar(EntradasGeracao {}, produtos);
        r.notaEmAndamento(1, "0000000000000000042", 77, {"1", "2"}, {101, 102}, Currency::parse("6"));
        if (incerta)
            r.notaIncerta(1);
        return r;
    }

    std::filesystem::path pasta;
};

// Every answer the database can give, written to the record as the decision table says, and read back from disk.
TEST_F(DecisaoNoRegistro, ORegistroSegueOQueOBancoRespondeu)
{
    // The last three fields are what the reloaded record must hold: the number of registered
    // notes, the product codes still without a note, and whether note 1 is still pending.
    struct Caso
    {
        const char* nome;
        DesfechoPerda desfecho;
        bool incertaAntes;
        std::size_t cadastradas;
        std::vector<std::string> restantes;
        bool pendente;
    };
    // Products 1 and 2 return to the remaining list only when the note is known not to exist,
    // giving {"1", "2", "3"}. While the outcome is open they stay with the pending note, so only
    // "3" remains and they cannot be put on a second note. Having been uncertain before does not
    // change where an outcome leads.
    const Caso kCasos[] = {
        {"cadastrada", DesfechoPerda::Cadastrada, false, 1, {"3"}, false},
        {"não cadastrada", DesfechoPerda::NaoCadastrada, false, 0, {"1", "2", "3"}, false},
        {"removida por outro", DesfechoPerda::Removida, false, 0, {"1", "2", "3"}, false},
        {"o servidor ainda a mantém", DesfechoPerda::Retida, false, 0, {"3"}, true},
        {"o banco não respondeu", DesfechoPerda::SemResposta, false, 0, {"3"}, true},
        {"o banco não sabe mais", DesfechoPerda::Incerta, false, 0, {"3"}, true},
        {"incerta, depois cadastrada", DesfechoPerda::Cadastrada, true, 1, {"3"}, false},
        {"incerta, depois não cadastrada", DesfechoPerda::NaoCadastrada, true, 0, {"1", "2", "3"}, false},
        {"incerta, e ainda incerta", DesfechoPerda::Incerta, true, 0, {"3"}, true},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // The cases share the fixture's folder, so the record of the previous one must go first.
        std::filesystem::remove_all(pasta);
        {
            RegistroGeracao registro = comNotaPendente(c.incertaAntes);
            ASSERT_EQ(registro.pendentes().size(), 1u);
            AnotarDesfecho(registro, registro.pendentes()[0], c.desfecho);
        }
        // The writing object has gone out of scope by now, so this one can know only what reached
        // the disk.
        RegistroGeracao lido(pasta.string(), Loja());
        ASSERT_TRUE(lido.carregar());
        EXPECT_EQ(lido.notasCadastradas(), c.cadastradas);
        EXPECT_EQ(Codigos(lido.restantes()), c.restantes);
        ASSERT_EQ(lido.pendentes().size(), c.pendente ? 1u : 0u);
        // A note the database could not decide is known from then on to have lost its answer.
        if (c.pendente) {
            EXPECT_EQ(lido.pendentes()[0].situacao, SituacaoNota::Incerta);
        }
    }
}

// A note that only the operator can tell is never asked of the database: the connection here reaches no server.
TEST_F(DecisaoNoRegistro, NotaSoDoOperadorNaoVaiAoBanco)
{
    RegistroGeracao registro = comNotaPendente(true);
    registro.soOperador(1);
    // Never connected. Asking the database would need a connection, so the uncertain answer
    // together with connected() still false shows that the note was settled from the record alone.
    db::Connection semServidor;
    ASSERT_EQ(registro.pendentes().size(), 1u);
    EXPECT_EQ(DecidirNotaDoRegistro(semServidor, registro, registro.pendentes()[0], std::chrono::seconds(1)),
        DesfechoPerda::Incerta);
    EXPECT_FALSE(semServidor.connected());
}

// A pending note passes to the operator when at least one of its items was present at the
// cleaning, unless the operator already returned it or it was already marked so.
TEST(SoOperadorDepoisDaLimpeza, AsIndecisasCujosItensALimpezaTirou)
{
    std::vector<NotaDoRegistro> pendentes(3);
    pendentes[0].numero = 1;
    pendentes[0].itens = {11, 12};
    pendentes[1].numero = 2;
    pendentes[1].itens = {21, 22};
    pendentes[2].numero = 3;
    pendentes[2].itens = {31};
    pendentes[2].soOperador = true;
    struct Caso
    {
        const char* nome;
        std::unordered_set<std::int64_t> presentes;
        std::vector<int> devolvidas;
        std::vector<int> soOperador;
    };
    // Item 12 alone is enough to select note 1, whose items are 11 and 12. With {12, 21} present,
    // notes 1 and 2 both qualify, but returning note 2 leaves {1}. Item 31 selects nothing because
    // note 3 carries the mark beforehand.
    const Caso kCasos[] = {
        {"nenhum item estava lá", {}, {}, {}},
        {"um item da nota 1", {12}, {}, {1}},
        {"itens das notas 1 e 2", {12, 21}, {}, {1, 2}},
        {"a nota 2 o operador devolveu", {12, 21}, {2}, {1}},
        {"itens de outras notas", {40, 41}, {}, {}},
        {"a nota 3 já era só do operador", {31}, {}, {}},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(SoOperadorDepoisDaLimpeza(pendentes, c.presentes, c.devolvidas), c.soOperador);
    }
}

} // namespace
