/*
 * Checks the two texts the operator reads around a run: the question put before it and the
 * progress line shown while it goes. Both are tested as plain functions, with no window or
 * database: each table row feeds PerguntaAntesDeGerar or TextoDoAndamento and compares the whole
 * string, so spacing, separators and rounding count too. A change of wording in either function
 * has to be repeated here.
 */
#include "app/PerguntaDaGeracao.h"
#include "app/Andamento.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NotaPrevista Nota(int numero, std::size_t itens, const char* total)
{
    // Fields not set here keep their defaults. The total comes in as text, so amounts with four
    // decimals never pass through a double.
    NotaPrevista n;
    n.numero = numero;
    n.itens = itens;
    n.totais.TotalNota = Currency::parse(total);
    return n;
}

AvisoPrevia Aviso(const char* codigo, const char* texto)
{
    return {1, codigo, "Produto " + std::string(codigo), texto};
}

constexpr const char* kSemNcm
    = "NCM em branco no cadastro: a nota vai sem NCM e a SEFAZ a recusa; cadastre o NCM do produto.";
constexpr const char* kSemCest
    = "Substituição tributária sem CEST: a SEFAZ recusa a nota (rejeição 806); cadastre o CEST do produto.";
// Unlike the two notices above, this one tells of a shortened name and not of a refusal, so the
// question must not count it.
constexpr const char* kNomeLongo = "Nome com 130 caracteres: a nota leva só os primeiros 120; abrevie o nome do "
                                   "produto.";

// The one question before a run: what it will register, in reais, to whom, and what the authority would refuse.
TEST(PerguntaDaGeracao, DizOQueSeraCadastradoEOQueASefazRecusa)
{
    DadosNota nota;
    // Spaces at both ends on purpose: the expected texts carry the name without them.
    nota.destinatario = "  Farmácia Destino Ltda   ";
    nota.cpfCnpj = "11.222.333/0001-81";
    struct Caso
    {
        const char* nome;
        std::vector<NotaPrevista> notas;
        std::vector<AvisoPrevia> avisos;
        const char* esperada;
    };
    // In the first row 70000.1234 + 7 × 70000 + 78309.2478 = 638309.3712, shown as 638.309,37, and
    // 8 × 200 + 94 items make 1.694. In the second, product 7 has two refusals and product 8 has
    // one, which counts as 2 products, and 9.995 rounds up to 10,00.
    const Caso kCasos[] = {
        {"nove notas, sem avisos",
            {Nota(1, 200, "70000.1234"), Nota(2, 200, "70000"), Nota(3, 200, "70000"), Nota(4, 200, "70000"),
                Nota(5, 200, "70000"), Nota(6, 200, "70000"), Nota(7, 200, "70000"), Nota(8, 200, "70000"),
                Nota(9, 94, "78309.2478")},
            {},
            "Serão cadastradas 9 nota(s) com 1.694 produto(s), total R$\u00A0638.309,37, para Farmácia Destino Ltda "
            "(11.222.333/0001-81).\n\nGerar as notas agora?"},
        {"avisos recusados contam cada produto uma vez; os outros não contam", {Nota(1, 3, "9.995")},
            {Aviso("7", kSemNcm), Aviso("7", kSemCest), Aviso("8", kSemCest), Aviso("9", kNomeLongo)},
            "Serão cadastradas 1 nota(s) com 3 produto(s), total R$\u00A010,00, para Farmácia Destino Ltda "
            "(11.222.333/0001-81). 2 produto(s) têm avisos que a SEFAZ recusa (veja “Visualizar”).\n\nGerar as "
            "notas agora?"},
        {"só avisos para corrigir no cadastro", {Nota(1, 1, "0.5")}, {Aviso("9", kNomeLongo)},
            "Serão cadastradas 1 nota(s) com 1 produto(s), total R$\u00A00,50, para Farmácia Destino Ltda "
            "(11.222.333/0001-81).\n\nGerar as notas agora?"},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        Previa previa;
        previa.concluida = true;
        previa.notas = c.notas;
        previa.avisos = c.avisos;
        EXPECT_EQ(PerguntaAntesDeGerar(previa, nota), c.esperada);
    }
}

// While a run goes: the note under way, the products built, and the time left at the pace so far once a note has
// been registered.
TEST(Andamento, NotaProdutosETempoQueFalta)
{
    using std::chrono::milliseconds;
    struct Caso
    {
        std::size_t feitos;
        std::size_t total;
        milliseconds decorrido;
        const char* esperado;
    };
    // The rows fit notes of 200 items: the note under way is feitos / 200 rounded up, and at least
    // 1, so 847 falls in note 5. The time left is the mean time per item times the items to go,
    // rounded up to a second: 1005 ms over 201 items is 5 ms each, and 1493 more take 7465 ms,
    // shown as 8 s.
    const Caso kCasos[] = {
        {0, 1694, milliseconds(0), "Nota 1 de 9 · 0 de 1.694 produtos"},
        {1, 1694, milliseconds(5), "Nota 1 de 9 · 1 de 1.694 produtos"},
        // the 200th item completes the first note, which is being registered: no pace yet
        {200, 1694, milliseconds(900), "Nota 1 de 9 · 200 de 1.694 produtos"},
        {201, 1694, milliseconds(1005), "Nota 2 de 9 · 201 de 1.694 produtos · cerca de 8 s"},
        {847, 1694, milliseconds(4000), "Nota 5 de 9 · 847 de 1.694 produtos · cerca de 4 s"},
        {1693, 1694, milliseconds(3386), "Nota 9 de 9 · 1.693 de 1.694 produtos · cerca de 1 s"},
        // every item built: the last note is being registered
        {1694, 1694, milliseconds(9000), "Nota 9 de 9 · 1.694 de 1.694 produtos"},
        {3, 3, milliseconds(10), "Nota 1 de 1 · 3 de 3 produtos"},
        {250, 50000, milliseconds(1000), "Nota 2 de 250 · 250 de 50.000 produtos · cerca de 199 s"},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(std::to_string(c.feitos) + " de " + std::to_string(c.total));
        EXPECT_EQ(TextoDoAndamento(c.feitos, c.total, c.decorrido), c.esperado);
    }
}

} // namespace
