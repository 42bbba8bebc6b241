/*
 * Checks the state a generation run keeps about its notes: which products still have no note, what
 * the registered notes add up to, and where a continuation would resume. The cases build the same
 * five-product run with CincoProdutos, feed it notes made by Nota and read the result back through
 * the getters. A note has to enter through notaEmAndamento before its number can be given to
 * notaCadastrada, notaNaoCadastrada, notaIncerta or soOperador. The expected values are written by
 * hand, so nothing here recomputes them.
 */
#include "generation/EstadoDaGeracao.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Codigos = std::vector<std::string>;

// Five products, 1 to 5, walked in that order.
EstadoDaGeracao CincoProdutos()
{
    EntradasGeracao e;
    e.nota.destinatario = "Farmácia Destino";
    e.produtos = Codigos {"1", "2", "3", "4", "5"}; // a continuation's list is not part of the run's inputs
    std::vector<ProdutoSemNota> produtos;
    // The two amounts multiply to 3, the figure the cases use per product: a note of one product
    // totals 3, a note of two totals 6.
    for (int i = 1; i <= 5; ++i)
        produtos.push_back(
            {std::to_string(i), "PRODUTO " + std::to_string(i), Currency::parse("2"), Currency::parse("1.5")});
    return EstadoDaGeracao(e, "2026-03-16 10:15", produtos);
}

NotaDoRegistro Nota(int numero, Codigos produtos, const char* total)
{
    NotaDoRegistro n;
    n.numero = numero;
    n.produtos = std::move(produtos);
    // Sized from n.produtos because the parameter has already been moved from. Each product gets
    // the same item value, so note 2 with two products holds {102, 102}.
    n.itens.assign(n.produtos.size(), std::int64_t {100} + numero);
    n.total = Currency::parse(total);
    return n;
}

// Keeps the order of the input, so comparing the result checks the order of the products as well
// as which ones they are.
Codigos CodigosDe(const std::vector<ProdutoSemNota>& produtos)
{
    Codigos v;
    for (const auto& p : produtos)
        v.push_back(p.codigo);
    return v;
}

TEST(EstadoDaGeracao, OQueFicaSemNotaEOQueSeDecide)
{
    struct Caso
    {
        const char* nome;
        // Applied to a fresh run; the fields below are what the run must answer afterwards.
        std::function<void(EstadoDaGeracao&)> notas;
        Codigos restantes;
        std::size_t produtosEmNotas, notasCadastradas;
        const char* totalCadastrado;
        std::vector<int> pendentes;
        int proximaNota;
    };
    const Caso kCasos[] = {
        {"nenhuma nota", [](EstadoDaGeracao&) {}, {"1", "2", "3", "4", "5"}, 0, 0, "0", {}, 1},
        {"a primeira em andamento",
            [](EstadoDaGeracao& g) {
                // The products leave the remaining list as soon as the note is under way, while
                // the registered counts and total stay at zero.
                g.notaEmAndamento(Nota(1, {"1", "2"}, "6"));
            },
            {"3", "4", "5"}, 0, 0, "0", {1}, 2},
        {"a primeira cadastrada",
            [](EstadoDaGeracao& g) {
                g.notaEmAndamento(Nota(1, {"1", "2"}, "6"));
                g.notaCadastrada(1);
            },
            {"3", "4", "5"}, 2, 1, "6", {}, 2},
        {"a segunda incerta",
            [](EstadoDaGeracao& g) {
                g.notaEmAndamento(Nota(1, {"1", "2"}, "6"));
                g.notaCadastrada(1);
                g.notaEmAndamento(Nota(2, {"4", "3"}, "6"));
                // An uncertain note keeps holding products 4 and 3 and stays pending, but adds
                // nothing to the total. The next number is 3.
                g.notaIncerta(2);
            },
            {"5"}, 2, 1, "6", {2}, 3},
        {"a segunda não cadastrada: seus produtos ficam de novo",
            [](EstadoDaGeracao& g) {
                g.notaEmAndamento(Nota(1, {"1", "2"}, "6"));
                g.notaCadastrada(1);
                g.notaEmAndamento(Nota(2, {"4", "3"}, "6"));
                // Products 3 and 4 come back in walking order, not in the note's order of 4, 3,
                // and number 2 is free to be used again.
                g.notaNaoCadastrada(2);
            },
            {"3", "4", "5"}, 2, 1, "6", {}, 2},
        {"duas cadastradas e a última com o resto",
            [](EstadoDaGeracao& g) {
                g.notaEmAndamento(Nota(1, {"1", "2"}, "6"));
                g.notaCadastrada(1);
                // The odd total shows that the fourth decimal place survives the sum: 6 + 6.0001 =
                // 12.0001.
                g.notaEmAndamento(Nota(2, {"3", "4"}, "6.0001"));
                g.notaCadastrada(2);
                g.notaEmAndamento(Nota(3, {"5"}, "3"));
                // Note 3 stays pending and out of the registered figures, yet its product 5 is no
                // longer remaining.
                g.soOperador(3);
            },
            {}, 4, 2, "12.0001", {3}, 4},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        EstadoDaGeracao g = CincoProdutos();
        c.notas(g);
        EXPECT_EQ(CodigosDe(g.restantes()), c.restantes);
        EXPECT_EQ(g.produtosEmNotas(), c.produtosEmNotas);
        EXPECT_EQ(g.notasCadastradas(), c.notasCadastradas);
        EXPECT_EQ(g.totalCadastrado(), Currency::parse(c.totalCadastrado));
        std::vector<int> pendentes;
        for (const auto& n : g.pendentes())
            pendentes.push_back(n.numero);
        EXPECT_EQ(pendentes, c.pendentes);
        EXPECT_EQ(g.proximaNota(), c.proximaNota);

        const EntradasGeracao continuacao = g.continuacao();
        // The list must be present even when it is empty, as in the last case, where no product
        // remains. The assertion also guards the dereference below.
        ASSERT_TRUE(continuacao.produtos);
        EXPECT_EQ(*continuacao.produtos, c.restantes);
        EXPECT_EQ(continuacao.primeiraNota, c.proximaNota);
        EXPECT_EQ(continuacao.nota.destinatario, "Farmácia Destino");
    }
}

TEST(EstadoDaGeracao, EntradasSemALista)
{
    const EstadoDaGeracao g = CincoProdutos();
    // CincoProdutos did pass a list of codes in its inputs; the run drops it but still knows its
    // five products.
    EXPECT_FALSE(g.entradas().produtos);
    EXPECT_EQ(g.quando(), "2026-03-16 10:15");
    EXPECT_EQ(g.produtos().size(), 5u);
}

TEST(EstadoDaGeracao, ProdutosDeUmaNotaNaOrdemPercorrida)
{
    EstadoDaGeracao g = CincoProdutos();
    g.notaEmAndamento(Nota(1, {"4", "2", "9"}, "6")); // 9 is in no list of the run
    // The note lists 4, 2, 9; the answer follows the run's order and leaves out 9 without an
    // error.
    EXPECT_EQ(CodigosDe(g.produtosDa(g.notas()[0])), (Codigos {"2", "4"}));
    EXPECT_EQ(g.notas()[0].situacao, SituacaoNota::EmAndamento);
    // Sets a flag beside the situation and does not replace it.
    g.soOperador(1);
    EXPECT_TRUE(g.notas()[0].soOperador);
    EXPECT_EQ(g.notas()[0].situacao, SituacaoNota::EmAndamento);
}

// Notes are numbered from 1, and the note after the last has a number too: a run never holds one it could not
// continue after.
TEST(EstadoDaGeracao, NumeroDeNotaQueAGeracaoNaoTem)
{
    // The largest int is refused because the number after it would overflow.
    for (const int numero : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(numero);
        EstadoDaGeracao g = CincoProdutos();
        try {
            g.notaEmAndamento(Nota(numero, {"1"}, "3"));
            ADD_FAILURE() << "the note was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "número de nota inválido");
        }
        // A refused note leaves no trace: the run is still empty and would start at 1.
        EXPECT_TRUE(g.notas().empty());
        EXPECT_EQ(g.proximaNota(), 1);
    }
    EstadoDaGeracao g = CincoProdutos();
    // The highest number accepted, since its successor still fits in an int.
    g.notaEmAndamento(Nota(std::numeric_limits<int>::max() - 1, {"1"}, "3"));
    EXPECT_EQ(g.proximaNota(), std::numeric_limits<int>::max());
}

TEST(EstadoDaGeracao, NotaQueNaoEDaGeracao)
{
    // The steps name note 2 while the run holds only note 1.
    const std::function<void(EstadoDaGeracao&)> kPassos[] = {
        [](EstadoDaGeracao& g) { g.notaCadastrada(2); },
        [](EstadoDaGeracao& g) { g.notaNaoCadastrada(2); },
        [](EstadoDaGeracao& g) { g.notaIncerta(2); },
        [](EstadoDaGeracao& g) { g.soOperador(2); },
    };
    for (const auto& passo : kPassos) {
        EstadoDaGeracao g = CincoProdutos();
        g.notaEmAndamento(Nota(1, {"1"}, "3"));
        try {
            passo(g);
            ADD_FAILURE() << "a note of no run was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "nota desconhecida");
        }
        ASSERT_EQ(g.notas().size(), 1u);
        // The failed step must not have changed the note that does exist.
        EXPECT_EQ(g.notas()[0].situacao, SituacaoNota::EmAndamento);
    }
}

} // namespace
