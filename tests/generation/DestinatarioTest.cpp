/*
 * Tests the checks a note's recipient must pass before registration, and the text conversions
 * beneath them. VerificarDestinatario returns the first failure, as a control to focus and a
 * message, or nothing when the fields pass; VerificarNota puts the choice of profile and note type
 * ahead of it. Most tests start from the valid recipient of Valido and spoil one field, so an
 * expected failure can be traced to that change. The remaining tables cover integer conversion and
 * the extraction of digits and capital letters from masked text.
 */
#include "generation/Destinatario.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The limits of the 32-bit range, used for the conversions that only just fit.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A complete, valid recipient of São Paulo, the texts as the window holds them.
CamposDestinatario Valido()
{
    CamposDestinatario c;
    c.destinatario = "Drogaria Exemplo Ltda";
    c.endereco = "Rua Augusta";
    c.numero = "1500";
    c.bairro = "Consolação";
    c.codigoIbge = "3550308";
    c.cep = "01310-100";
    c.cpfCnpj = "11.222.333/0001-81";
    c.inscricaoEstadual = "110.042.490.114";
    // State, CEP and state registration depend on one another. A test that changes the state must
    // also replace the other two, or the CEP check fails before anything later is reached.
    c.estado = "SP";
    return c;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string(...).
std::string EntreAspas(std::string_view texto)
{
    std::string s(1, '"');
    s += texto;
    s += '"';
    return s;
}

// Makes a mismatch readable by giving the message of the failure, or "(passou)" when there was
// none.
std::string Descreve(const std::optional<FalhaDestinatario>& f)
{
    return f ? f->mensagem : std::string("(passou)");
}

// The expected failures pair the control that gets the focus with the exact message, so a right
// message on the wrong control is still a mismatch.
const FalhaDestinatario kNome {FocoDestinatario::Destinatario, "É obrigado o preenchimento do nome do destinatário!!!"};
const FalhaDestinatario kEndereco {
    FocoDestinatario::Endereco, "É obrigado o preenchimento do endereço do destinatário!!!"};
const FalhaDestinatario kNumero {
    FocoDestinatario::Numero, "É obrigado o preenchimento do número do endereço do destinatário!!!"};
// Shares its focus with kNumero; only the message tells a number that is missing from one that
// does not convert.
const FalhaDestinatario kNumeroInvalido {FocoDestinatario::Numero, "Número do Endereço Inválido!!!"};
const FalhaDestinatario kBairro {FocoDestinatario::Bairro, "É obrigado o preenchimento do bairro do destinatário!!!"};
const FalhaDestinatario kIbge {
    FocoDestinatario::CodigoIbge, "É obrigado o preenchimento do código do IBGE do município do destinatário!!!"};
const FalhaDestinatario kCep {FocoDestinatario::Cep, "CEP sem preencher ou inválido!!!"};
const FalhaDestinatario kCnpj {FocoDestinatario::CpfCnpj, "CNPJ sem preencher ou inválido!!!"};
const FalhaDestinatario kIe {FocoDestinatario::InscricaoEstadual, "Inscrição Estadual sem preencher ou inválido!!!"};

TEST(Destinatario, CompletoEValidoPassaSemMensagem)
{
    EXPECT_EQ(VerificarDestinatario(Valido()), std::nullopt);
}

// Filling the fields one by one from an empty window meets the checks in their fixed order.
TEST(Destinatario, OrdemDasVerificacoes)
{
    CamposDestinatario c;
    // CEP and CNPJ start as bare masks, as in an untouched window. They are not empty texts, yet
    // must count as not filled in.
    c.cep = "     -   ";
    c.cpfCnpj = "  .   .   /    -  ";
    const CamposDestinatario v = Valido();
    // Each entry holds the failure expected now and the action that cures it. The lambdas work on
    // c by reference, so the fields fill up from step to step, and the order of the entries is the
    // order of checks being tested.
    const std::pair<FalhaDestinatario, std::function<void()>> passos[] = {
        {kNome, [&] { c.destinatario = v.destinatario; }},
        {kEndereco, [&] { c.endereco = v.endereco; }},
        {kNumero, [&] { c.numero = "S/N"; }},
        {kNumeroInvalido, [&] { c.numero = v.numero; }},
        {kBairro, [&] { c.bairro = v.bairro; }},
        {kIbge,
            [&] {
                // The state is filled in here because the CEP, supplied in the next step, is
                // checked against it.
                c.codigoIbge = v.codigoIbge;
                c.estado = v.estado;
            }},
        {kCep, [&] { c.cep = v.cep; }},
        {kCnpj, [&] { c.cpfCnpj = v.cpfCnpj; }},
        {kIe, [&] { c.inscricaoEstadual = v.inscricaoEstadual; }},
    };
    for (const auto& [esperada, preenche] : passos) {
        SCOPED_TRACE(esperada.mensagem);
        // The check runs before the step's cure is applied; swapping the two would compare each
        // failure with the following state.
        EXPECT_EQ(VerificarDestinatario(c), esperada);
        preenche();
    }
    EXPECT_EQ(VerificarDestinatario(c), std::nullopt);
}

// An earlier failure hides every later one.
TEST(Destinatario, PrimeiraFalhaVence)
{
    CamposDestinatario c;
    EXPECT_EQ(VerificarDestinatario(c), kNome);
    // Address, CEP and registration are all wrong from here on, and only the address, checked
    // first, may be reported.
    c = Valido();
    c.endereco = "";
    c.cep = "";
    c.inscricaoEstadual = "ISENTO";
    EXPECT_EQ(VerificarDestinatario(c), kEndereco);
}

// A valid recipient with one change. An empty esperado means that the changed recipient must still
// pass.
struct Caso
{
    std::string_view descricao;
    std::function<void(CamposDestinatario&)> altera;
    std::optional<FalhaDestinatario> esperado;
};

// Blank and convertible are separate tests: "\t1500" is not blank but fails as a number, since
// only plain spaces may precede the digits. "$5DC" passes as hexadecimal, 5 × 256 + 13 × 16 + 12 =
// 1500. An empty state gets through the CEP check and fails at the registration, while the unknown
// state "XX" already fails at the CEP. Letters in a CNPJ are accepted only as capitals, and its
// last two digits must agree with the rest.
const Caso kCasos[] = {
    {"nome de espaços", [](auto& c) { c.destinatario = "   "; }, kNome},
    {"nome vazio", [](auto& c) { c.destinatario = ""; }, kNome},
    {"nome de tabulação e quebra de linha", [](auto& c) { c.destinatario = " \t\r\n "; }, kNome},
    {"nome com espaços em volta", [](auto& c) { c.destinatario = "  Ana  "; }, std::nullopt},
    // The non-breaking space (U+00A0) is a Latin-1 blank too: a pasted name of them is no name.
    {"nome de espaços não separáveis", [](auto& c) { c.destinatario = "\u00A0\u00A0\u00A0"; }, kNome},
    {"nome de espaços não separáveis e comuns", [](auto& c) { c.destinatario = " \u00A0 "; }, kNome},
    {"nome com espaço não separável em volta", [](auto& c) { c.destinatario = "\u00A0Ana\u00A0"; }, std::nullopt},
    {"endereço de espaço não separável", [](auto& c) { c.endereco = "\u00A0"; }, kEndereco},
    {"número de espaço não separável", [](auto& c) { c.numero = "\u00A0"; }, kNumero},
    {"bairro de espaço não separável e controle C1", [](auto& c) { c.bairro = "\u00A0\u0085"; }, kBairro},
    {"código do IBGE de espaço não separável", [](auto& c) { c.codigoIbge = "\u00A0"; }, kIbge},
    {"nome de um só caractere acentuado", [](auto& c) { c.destinatario = "É"; }, std::nullopt},
    {"endereço em branco", [](auto& c) { c.endereco = ""; }, kEndereco},
    {"endereço de espaços", [](auto& c) { c.endereco = "    "; }, kEndereco},
    {"número de espaços", [](auto& c) { c.numero = "  "; }, kNumero},
    {"número vazio", [](auto& c) { c.numero = ""; }, kNumero},
    {"número com espaços antes", [](auto& c) { c.numero = "   1500"; }, std::nullopt},
    {"número com espaço depois", [](auto& c) { c.numero = "1500 "; }, kNumeroInvalido},
    {"número com espaços em volta", [](auto& c) { c.numero = " 1500 "; }, kNumeroInvalido},
    {"número com letra", [](auto& c) { c.numero = "15A"; }, kNumeroInvalido},
    {"número sem número", [](auto& c) { c.numero = "S/N"; }, kNumeroInvalido},
    {"número com tabulação antes", [](auto& c) { c.numero = "\t1500"; }, kNumeroInvalido},
    {"número decimal", [](auto& c) { c.numero = "15,5"; }, kNumeroInvalido},
    {"número grande demais", [](auto& c) { c.numero = "2147483648"; }, kNumeroInvalido},
    {"número hexadecimal", [](auto& c) { c.numero = "$5DC"; }, std::nullopt},
    {"número negativo", [](auto& c) { c.numero = "-1"; }, std::nullopt},
    {"bairro de espaços", [](auto& c) { c.bairro = "  "; }, kBairro},
    {"código do IBGE de espaços", [](auto& c) { c.codigoIbge = "       "; }, kIbge},
    {"CEP intocado", [](auto& c) { c.cep = "     -   "; }, kCep},
    {"CEP com só os cinco dígitos obrigatórios", [](auto& c) { c.cep = "12345-   "; }, kCep},
    {"CEP de SP com só os cinco dígitos", [](auto& c) { c.cep = "01310-   "; }, kCep},
    {"CEP vazio", [](auto& c) { c.cep = ""; }, kCep},
    {"CEP de outro estado", [](auto& c) { c.cep = "20040-002"; }, kCep},
    {"CEP fora de toda faixa", [](auto& c) { c.cep = "78950-000"; }, kCep},
    {"CEP de outra cidade de SP", [](auto& c) { c.cep = "13010-000"; }, std::nullopt},
    {"CNPJ intocado", [](auto& c) { c.cpfCnpj = "  .   .   /    -  "; }, kCnpj},
    {"CPF na caixa do CNPJ", [](auto& c) { c.cpfCnpj = "  .123.456/789-09"; }, kCnpj},
    {"CPF com máscara de CPF", [](auto& c) { c.cpfCnpj = "123.456.789-09"; }, kCnpj},
    {"CNPJ com dígito errado", [](auto& c) { c.cpfCnpj = "11.222.333/0001-82"; }, kCnpj},
    {"CNPJ só de zeros", [](auto& c) { c.cpfCnpj = "00.000.000/0000-00"; }, kCnpj},
    {"CNPJ alfanumérico", [](auto& c) { c.cpfCnpj = "12.ABC.345/01DE-35"; }, std::nullopt},
    {"CNPJ alfanumérico com dígito trocado", [](auto& c) { c.cpfCnpj = "12.ABC.345/01DE-36"; }, kCnpj},
    {"CNPJ alfanumérico em minúsculas", [](auto& c) { c.cpfCnpj = "12.abc.345/01de-35"; }, kCnpj},
    {"CNPJ sem máscara", [](auto& c) { c.cpfCnpj = "11222333000181"; }, std::nullopt},
    {"inscrição com pontos e traço", [](auto& c) { c.inscricaoEstadual = "110.042.490-114"; }, std::nullopt},
    {"inscrição de produtor rural", [](auto& c) { c.inscricaoEstadual = "P-01100424.3/002"; }, kIe},
    {"inscrição ISENTO", [](auto& c) { c.inscricaoEstadual = "ISENTO"; }, kIe},
    {"inscrição vazia", [](auto& c) { c.inscricaoEstadual = ""; }, kIe},
    {"inscrição de outro estado", [](auto& c) { c.inscricaoEstadual = "81.234.56-6"; }, kIe},
    {"inscrição com dígito errado", [](auto& c) { c.inscricaoEstadual = "110.042.490.115"; }, kIe},
    {"estado vazio", [](auto& c) { c.estado = ""; }, kIe},
    {"estado que não existe", [](auto& c) { c.estado = "XX"; }, kCep},
    {"complemento, cidade e contatos não contam", [](auto&) {}, std::nullopt},
};

TEST(Destinatario, CasosPorCampo)
{
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(std::string(caso.descricao));
        // A fresh copy for each case, so one change cannot carry over into the next.
        auto campos = Valido();
        caso.altera(campos);
        const auto resultado = VerificarDestinatario(campos);
        EXPECT_EQ(resultado, caso.esperado) << Descreve(resultado);
    }
}

// The old program kept the state of its last registration check for later CEP checks; now every attempt checks
// the CEP against the state in EdtEstado, and one attempt leaves nothing behind for the next.
TEST(Destinatario, CepUsaOEstadoAtualENadaPassaDeUmaTentativaAOutra)
{
    auto rio = Valido();
    rio.codigoIbge = "3304557";
    rio.estado = "RJ";
    rio.cep = "20040-002";
    rio.inscricaoEstadual = "110.042.490.114"; // São Paulo's registration: fails for RJ
    // Getting as far as the registration shows that the CEP 20040-002 was accepted for RJ.
    EXPECT_EQ(VerificarDestinatario(rio), kIe);

    auto saoPaulo = Valido();
    EXPECT_EQ(VerificarDestinatario(saoPaulo), std::nullopt);

    // And back: a CEP of Rio passes with a municipality of Rio, after attempts with São Paulo.
    rio.inscricaoEstadual = "81.234.56-6";
    EXPECT_EQ(VerificarDestinatario(rio), std::nullopt);

    // The CEP of the state no longer chosen fails, whatever came before.
    saoPaulo.cep = "20040-002";
    // The same CEP that passed for RJ above is refused here because the state in these fields is
    // SP.
    EXPECT_EQ(VerificarDestinatario(saoPaulo), kCep);
}

// The CEP ranges of DF and Goiás lie side by side, so the test moves across the border one field
// at a time.
TEST(Destinatario, DistritoFederalEGoiasPelaFaixaDoCep)
{
    auto c = Valido();
    c.codigoIbge = "5300108";
    c.estado = "DF";
    c.cep = "73000-000";
    c.inscricaoEstadual = "07.300001.001-09";
    EXPECT_EQ(VerificarDestinatario(c), std::nullopt);
    c.cep = "72800-000"; // Goiás, around Brasília
    EXPECT_EQ(VerificarDestinatario(c), kCep);
    // The CEP stays at 72800-000. It now matches the state, so the check moves on and stops at the
    // registration, which is still the one for DF.
    c.estado = "GO";
    c.codigoIbge = "5208707";
    EXPECT_EQ(VerificarDestinatario(c), kIe);
    c.inscricaoEstadual = "20.000.000-4";
    EXPECT_EQ(VerificarDestinatario(c), std::nullopt);
}

// A text and the integer it must give; an empty valor means that the text must be refused.
struct Conversao
{
    std::string_view texto;
    std::optional<std::int32_t> valor;
};

// Spaces may come before the sign or the digits, but not after them or between sign and digits.
// Leading zeros do not make a number octal: "007" is 7. Hexadecimal needs one of the prefixes "$",
// "x" or "0x" with at least one digit after it. Decimal 2147483648 is out of range, while
// "$80000000" fits as a 32-bit pattern and gives the minimum. "$100000000" needs a 33rd bit and is
// refused, though "$000000001" has as many digits and gives 1. For "-$FFFFFFFF" the pattern is -1,
// and the sign turns it into 1.
const Conversao kConversoes[] = {
    {"0", 0}, {"-0", 0}, {"+0", 0}, {"1500", 1500}, {"   1500", 1500}, {" -42", -42}, {"+42", 42}, {"007", 7},
    {"00000000000000000001", 1}, {"2147483647", kMax}, {"2147483648", std::nullopt}, {"-2147483648", kMin},
    {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt}, {"$FF", 255}, {"$ff", 255}, {"x10", 16},
    {"X10", 16}, {"0x10", 16}, {"0X1f", 31}, {"+0x10", 16}, {"-$10", -16}, {"  $A", 10}, {"$000000001", 1},
    {"$7FFFFFFF", kMax}, {"$80000000", kMin}, // a 32-bit pattern, like the literal 0x80000000 in 32 bits
    {"$FFFFFFFF", -1}, // likewise
    {"-$1", -1}, {"-$FFFFFFFF", 1}, // the sign is applied to the 32-bit value, modulo 2^32
    {"-$80000000", kMin}, {"$100000000", std::nullopt}, {"0x", std::nullopt}, {"0X", std::nullopt}, {"$", std::nullopt},
    {"x", std::nullopt}, {"-$", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt},
    {"   ", std::nullopt}, {"1 ", std::nullopt}, {"$1 ", std::nullopt}, {"12 34", std::nullopt}, {"1a", std::nullopt},
    {"1.0", std::nullopt}, {"1,0", std::nullopt}, {"1e3", std::nullopt}, {"\t1", std::nullopt}, {"- 1", std::nullopt},
    {"+-1", std::nullopt}, {"--1", std::nullopt}, {"$-1", std::nullopt}, {"0x-1", std::nullopt}, {"$ 1", std::nullopt},
    {"0x 1", std::nullopt}, {"00x1", std::nullopt}, {"$$1", std::nullopt}, {"0b1", std::nullopt}, {"$G", std::nullopt},
    {"ABC", std::nullopt}, {"１２", std::nullopt}, // full-width digits
};

// Holds the two forms of the conversion together: where TentarConverterInteiro returns nothing,
// ConverterInteiro must throw, and otherwise both must give the same number.
TEST(Destinatario, ConversaoInteira)
{
    for (const auto& c : kConversoes) {
        SCOPED_TRACE(EntreAspas(c.texto));
        EXPECT_EQ(TentarConverterInteiro(c.texto), c.valor);
        if (c.valor) {
            EXPECT_EQ(ConverterInteiro(c.texto), *c.valor);
        } else {
            EXPECT_THROW(ConverterInteiro(c.texto), ConversionError);
        }
    }
}

TEST(Destinatario, ConversaoInteiraFalhaComMensagem)
{
    try {
        ConverterInteiro("15A");
        // Reached only when nothing was thrown; without it the test would pass on a conversion
        // that wrongly succeeded.
        FAIL() << "sem exceção";
    } catch (const ConversionError& e) {
        // The message quotes the rejected text as it was given, so a user can see which entry
        // failed.
        EXPECT_STREQ(e.what(), "\"15A\" não é um número inteiro válido");
    }
    EXPECT_THROW(ConverterInteiro("1500 "), ConversionError);
}

// One source text with the two extractions expected from it: digits alone, and digits together
// with capital letters.
struct Extracao
{
    std::string_view texto, numero, alfanumerico;
};

// Only ASCII digits and capitals are kept, in their original order, and everything else is
// dropped. "12.ABC.345/01DE-35" gives "123450135" and "12ABC34501DE35"; in small letters both
// results are "123450135". "Ç1É2" gives "12" because accented capitals do not count, and
// full-width digits give nothing.
constexpr Extracao kExtracoes[] = {
    {"", "", ""},
    {"ISENTO", "", "ISENTO"},
    {"isento", "", ""},
    {"01310-100", "01310100", "01310100"},
    {"     -   ", "", ""},
    {"12345-   ", "12345", "12345"},
    {"  .123.456/789-09", "12345678909", "12345678909"},
    {"11.222.333/0001-81", "11222333000181", "11222333000181"},
    {"12.ABC.345/01DE-35",
        "1234501"
        "35",
        "12ABC34501DE35"},
    {"12.abc.345/01de-35", "123450135", "123450135"},
    {"P-01100424.3/002", "011004243002", "P011004243002"},
    {"a1b2c3", "123", "123"},
    {"Ç1É2", "12", "12"},
    {"１２", "", ""},
    {"(11)3333-4444", "1133334444", "1133334444"},
    {"\t 7 \n", "7", "7"},
};

// Neither extraction fails on odd input: a text with nothing to keep gives an empty result.
TEST(Destinatario, ExtraiNumeroEAlfanumerico)
{
    for (const auto& e : kExtracoes) {
        SCOPED_TRACE(EntreAspas(e.texto));
        EXPECT_EQ(ExtraiNumero(e.texto), e.numero);
        EXPECT_EQ(ExtraiAlfanumerico(e.texto), e.alfanumerico);
    }
}

// The profile and the note type come before the recipient, in that order, each naming its own control.
TEST(Destinatario, PerfilETipoDeNotaAntesDoDestinatario)
{
    const FalhaDestinatario kPerfil {FocoDestinatario::Perfil, "Nenhum perfil de nota foi selecionado!!!"};
    const FalhaDestinatario kTipo {FocoDestinatario::TipoNota, "Nenhum tipo de nota foi selecionado!!!"};
    // The masks are set as in an untouched window, so this recipient fails at the name and,
    // without the earlier checks, would report kNome.
    CamposDestinatario vazio;
    vazio.cep = "     -   ";
    vazio.cpfCnpj = "  .   .   /    -  ";
    struct Caso
    {
        const char* nome;
        EscolhasDaNota escolhas;
        CamposDestinatario campos;
        std::optional<FalhaDestinatario> falha;
    };
    // The choices are whether a profile is selected, the note type, and whether the list of types
    // has entries. Type 0 counts as none selected, and type 2 is refused as well when the list is
    // empty. The first case has everything wrong and must report only the profile; the fifth shows
    // that the recipient is looked at once both choices are made.
    const Caso kCasos[] = {
        {"nada escolhido, nada preenchido", {false, 0, true}, vazio, kPerfil},
        {"sem perfil, o resto certo", {false, 2, true}, Valido(), kPerfil},
        {"perfil sem tipo de nota", {true, 0, true}, Valido(), kTipo},
        {"tipo de nota numa lista vazia", {true, 2, false}, Valido(), kTipo},
        {"perfil e tipo, destinatário vazio", {true, 2, true}, vazio, kNome},
        {"tudo certo", {true, 2, true}, Valido(), std::nullopt},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        // Takes the choices and the fields together, so the result shows which of the two groups
        // was judged first.
        const auto falha = VerificarNota(c.escolhas, c.campos);
        EXPECT_EQ(falha, c.falha) << Descreve(falha);
    }
}

} // namespace
