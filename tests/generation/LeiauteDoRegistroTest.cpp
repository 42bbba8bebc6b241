/*
 * Checks the text record of a run in both directions: what the writer puts down must be read back
 * equal, and a text that is foreign, incomplete or damaged must be reported along with the part
 * still readable. Inicio builds the record's opening, NotaUm a note's line and Linha any line made
 * by hand; the tests join them in file order and give the result to LerRegistro with the identity
 * of the database in use. The reading carries a state, a problem text, the rebuilt run and, for an
 * open record with a torn end, the offset to cut at.
 */
#include "generation/LeiauteDoRegistro.h"

#include "generation/LinhasComSoma.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The identity every reading below is made against. Its two parts lead to different answers:
// another path means the record belongs to another database (Nenhum), while the same path with
// another creation time means the database was replaced (Substituido).
const IdentidadeBanco kLoja {"/dados/LOJA.FDB", "2026-03-01 08:00:00.0000"};

// A run of three products, 1 to 3, as the record writes it when the run starts.
std::string Inicio(const IdentidadeBanco& banco = kLoja)
{
    EntradasGeracao e;
    // The tab here and the line breaks in the next field would split the field or the line in two
    // if they were written raw.
    e.nota.destinatario = "Farmácia \"Central\"\tfilial";
    e.nota.informacoesAdicionais = "linha 1\r\nlinha 2";
    e.nota.perfil = Perfil::Transferencia;
    e.nota.codigoTipoNota = db::Value::integer(7);
    e.nota.regime = "SN";
    e.destacarIcms = false;
    std::vector<ProdutoSemNota> produtos;
    for (int i = 1; i <= 3; ++i)
        produtos.push_back(
            {std::to_string(i), "PRODUTO " + std::to_string(i), Currency::parse("2.5"), Currency::parse("1.2345")});
    return TextoDoRegistro(banco, EstadoDaGeracao(e, "2026-03-16 10:15", produtos));
}

// Gives a line made by hand a matching checksum, so that the cases below are judged by what the
// fields say and not rejected as damaged lines.
std::string Linha(const std::vector<std::string>& campos)
{
    return LinhaComSoma(campos);
}

// Takes products 1 and 2 of the three, which leaves one without a note. The total is the sum of
// both: 2 x 2.5 x 1.2345 = 6.1725.
std::string NotaUm()
{
    NotaDoRegistro n;
    n.numero = 1;
    n.geracao = "0000000000000000042";
    n.anexo = 77;
    n.produtos = {"1", "2"};
    n.itens = {101, 102};
    n.total = Currency::parse("6.1725");
    return Linha(CamposDaNotaEmAndamento(n));
}

TEST(LeiauteDoRegistro, LidoComoFoiEscrito)
{
    const LeituraDoRegistro r
        = LerRegistro(Inicio() + NotaUm() + Linha(CamposDaMudanca(MudancaDaNota::Cadastrada, 1)), kLoja);
    ASSERT_EQ(r.estado, EstadoRegistro::Aberto) << r.problema;
    EXPECT_EQ(r.problema, "");
    EXPECT_FALSE(r.cortarEm);
    const EstadoDaGeracao& g = r.geracao;
    EXPECT_EQ(g.quando(), "2026-03-16 10:15");
    EXPECT_EQ(g.entradas().nota.destinatario, "Farmácia \"Central\"\tfilial");
    EXPECT_EQ(g.entradas().nota.informacoesAdicionais, "linha 1\r\nlinha 2");
    EXPECT_EQ(g.entradas().nota.perfil, Perfil::Transferencia);
    EXPECT_EQ(g.entradas().nota.codigoTipoNota.asInteger(), 7);
    // Inicio never sets this field, so a null must come back as null and not as zero or an empty
    // text.
    EXPECT_TRUE(g.entradas().nota.cfopMesmoEstado.isNull());
    EXPECT_FALSE(g.entradas().destacarIcms);
    ASSERT_EQ(g.produtos().size(), 3u);
    EXPECT_EQ(g.produtos()[2], (ProdutoSemNota {"3", "PRODUTO 3", Currency::parse("2.5"), Currency::parse("1.2345")}));
    ASSERT_EQ(g.notas().size(), 1u);
    const NotaDoRegistro& n = g.notas()[0];
    // The note's own line leaves it under way; the CADASTRADA line that follows is what brings it
    // to this state.
    EXPECT_EQ(n.situacao, SituacaoNota::Cadastrada);
    EXPECT_EQ(n.geracao, "0000000000000000042");
    EXPECT_EQ(n.anexo, 77);
    EXPECT_EQ(n.produtos, (std::vector<std::string> {"1", "2"}));
    EXPECT_EQ(n.itens, (std::vector<std::int64_t> {101, 102}));
    EXPECT_EQ(n.total, Currency::parse("6.1725"));
}

// The parser reads whatever it is given, never throws, says what it found and keeps what can be read.
TEST(LeiauteDoRegistro, OQueOTextoDiz)
{
    const std::string inicio = Inicio();
    const std::string cabecalho = inicio.substr(0, inicio.find("PRODUTOS\t"));
    // Cuts at the start of product 3's line, so the text still ends in a whole line and the loss
    // shows as a missing P, not as a torn end.
    const std::string semOTerceiro = inicio.substr(0, inicio.rfind("P\t3\t"));
    struct Caso
    {
        const char* nome;
        std::string texto;
        EstadoRegistro estado;
        const char* problema;
        // The products left are those in no note that was read: with NotaUm in the text, 3 - 2 =
        // 1.
        std::size_t produtos, restantes, notas;
        // The torn end of an open record sets it to the size of the whole lines before the
        // fragment. The replaced database's record also ends in a fragment, but gets no offset.
        std::optional<std::size_t> cortarEm;
    };
    // A note's line has six fields, then its product codes, then as many item numbers: a count of
    // 3 asks for 6 + 2 x 3 = 12 fields, and the incomplete note has 10. Where the damage is in the
    // middle, the note after it is still read, hence one note and one product left.
    const Caso kCasos[] = {
        {"vazio", "", EstadoRegistro::Danificado, "nenhuma linha inteira", 0, 0, 0, {}},
        {"só lixo", "lixo\n", EstadoRegistro::Danificado, "nenhuma linha inteira", 0, 0, 0, {}},
        {"de outro programa", Linha({"OUTRO", "2"}), EstadoRegistro::Danificado, "não é um registro de geração", 0, 0,
            0, {}},
        {"leiaute desconhecido", Linha({"VELMORA-GERACAO", "9"}) + inicio.substr(inicio.find("BANCO")),
            EstadoRegistro::Danificado, "versão 9 do registro, desconhecida", 0, 0, 0, {}},
        {"sem o banco", Linha({"VELMORA-GERACAO", "2"}), EstadoRegistro::Danificado, "falta BANCO", 0, 0, 0, {}},
        {"de outro banco", Inicio({"/dados/OUTRA.FDB", kLoja.criacao}), EstadoRegistro::Nenhum, "", 0, 0, 0, {}},
        {"sem os produtos", cabecalho, EstadoRegistro::Danificado, "falta PRODUTOS", 0, 0, 0, {}},
        {"um produto a menos", semOTerceiro, EstadoRegistro::Danificado, "falta P", 2, 2, 0, {}},
        {"nota que não é da geração", inicio + Linha({"CADASTRADA", "7"}), EstadoRegistro::Danificado,
            "nota desconhecida", 3, 3, 0, {}},
        {"nota incompleta", inicio + Linha({"NOTA", "1", "42", "77", "0", "3", "1", "2", "101", "102"}),
            EstadoRegistro::Danificado, "nota incompleta", 3, 3, 0, {}},
        // A count so large that twice it, plus the six fields before the codes, comes round to the line's size.
        {"contagem de produtos que dá a volta", inicio + Linha({"NOTA", "1", "42", "77", "0", "9223372036854775808"}),
            EstadoRegistro::Danificado, "nota incompleta", 3, 3, 0, {}},
        // The program numbers its notes from 1, and the note after the last must have a number too.
        {"nota de número zero", inicio + Linha({"NOTA", "0", "42", "77", "0", "0"}), EstadoRegistro::Danificado,
            "número de nota inválido", 3, 3, 0, {}},
        {"nota sem número depois dela", inicio + Linha({"NOTA", "2147483647", "42", "77", "0", "0"}),
            EstadoRegistro::Danificado, "número de nota inválido", 3, 3, 0, {}},
        {"linha desconhecida", inicio + NotaUm() + Linha({"REABERTA", "1"}), EstadoRegistro::Danificado,
            "linha desconhecida", 3, 1, 1, {}},
        {"linha sem nota", inicio + Linha({"CADASTRADA"}), EstadoRegistro::Danificado, "linha sem nota", 3, 3, 0, {}},
        {"dano no meio", inicio + "lixo\n" + NotaUm(), EstadoRegistro::Danificado, "uma linha danificada no meio dele",
            3, 1, 1, {}},
        {"fim rasgado", inicio + NotaUm() + "CADASTRADA\t1", EstadoRegistro::Aberto, "", 3, 1, 1,
            inicio.size() + NotaUm().size()},
        {"banco criado de novo", Inicio({kLoja.arquivo, "2025-01-01 00:00:00.0000"}) + NotaUm() + "CADAS",
            EstadoRegistro::Substituido,
            "o banco de dados foi criado de novo desde a geração (em 2026-03-01 08:00:00.0000, antes 2025-01-01 "
            "00:00:00.0000): foi restaurado de uma cópia, e as notas que o registro lista podem faltar nele",
            3, 1, 1, {}},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const LeituraDoRegistro r = LerRegistro(c.texto, kLoja);
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_EQ(r.problema, c.problema);
        EXPECT_EQ(r.geracao.produtos().size(), c.produtos);
        EXPECT_EQ(r.geracao.restantes().size(), c.restantes);
        EXPECT_EQ(r.geracao.notas().size(), c.notas);
        EXPECT_EQ(r.cortarEm, c.cortarEm);
    }
}

} // namespace
