// The run's input checks (profile, note type, recipient) and the number conversions they use.
#include "generation/Destinatario.h"

#include "platform/Errors.h"
#include "platform/validator/DocumentValidator.h"

#include <limits>
#include <utility>

namespace {

// Spaces and control characters, the ones the blank rule trims: C0 and space, DEL, and as UTF-8 writes them
// (C2 80 to C2 A0) the C1 controls U+0080 to U+009F and the non-breaking space U+00A0, Latin-1's other blank.
std::size_t comprimentoBranco(std::string_view texto, std::size_t i)
{
    // Without the cast, where char is signed, the byte C2 would be -62, pass the test against 0x20
    // and make accented text count as blank.
    const auto byte = static_cast<unsigned char>(texto[i]);
    if (byte <= 0x20 || byte == 0x7F)
        return 1;
    if (byte == 0xC2 && i + 1 < texto.size()) {
        const auto seguinte = static_cast<unsigned char>(texto[i + 1]);
        if (seguinte >= 0x80 && seguinte <= 0xA0)
            return 2;
    }
    return 0;
}

} // namespace

bool EmBranco(std::string_view texto)
{
    for (std::size_t i = 0; i < texto.size();) {
        const std::size_t n = comprimentoBranco(texto, i);
        if (n == 0)
            return false;
        // Steps over the whole character: a non-breaking space followed by a space advances by 2
        // and then by 1.
        i += n;
    }
    return true;
}

namespace {

// Returns -1 for anything that is not a digit in the chosen base; the caller must test for it
// before converting to unsigned.
int valorDigito(char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Builds a new validator for each call, so the state given to one check cannot reach the next.
bool ValidaDocumento(DocumentValidator::Kind tipo, std::string documento, std::string complemento)
{
    return DocumentValidator(tipo, std::move(documento), std::move(complemento), true).validate();
}

FalhaDestinatario Falha(FocoDestinatario foco, std::string_view mensagem)
{
    return FalhaDestinatario {foco, std::string(mensagem)};
}

} // namespace

std::string ExtraiNumero(std::string_view texto)
{
    std::string numero;
    // Bytes of accented UTF-8 letters lie outside the range and drop out, so "12.345-678" becomes
    // "12345678" and a text without digits becomes empty.
    for (char c : texto) {
        if (c >= '0' && c <= '9')
            numero += c;
    }
    return numero;
}

std::string ExtraiAlfanumerico(std::string_view texto)
{
    std::string resultado;
    // "1A.b2-C" becomes "1A2C".
    for (char c : texto) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            resultado += c;
    }
    return resultado;
}

std::optional<std::int32_t> TentarConverterInteiro(std::string_view texto) noexcept
{
    std::size_t i = 0;
    while (i < texto.size() && texto[i] == ' ')
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) {
        negativo = texto[i] == '-';
        ++i;
    }
    bool hexadecimal = false;
    // The one-character prefixes are tried first. "0x" needs both characters, so a lone "0" falls
    // through and is read as decimal zero.
    if (i < texto.size() && (texto[i] == '$' || texto[i] == 'x' || texto[i] == 'X')) {
        hexadecimal = true;
        ++i;
    } else if (i + 1 < texto.size() && texto[i] == '0' && (texto[i + 1] == 'x' || texto[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }
    // Nothing left to read: this refuses "", "-", "$" and "0x", which the digit loop would
    // otherwise accept as zero.
    if (i == texto.size())
        return std::nullopt;

    // Decimal may reach 2^31 for "-2147483648"; hexadecimal may fill all 32 bits.
    const std::uint64_t limite = hexadecimal ? 0xFFFF'FFFFu : 2'147'483'648u;
    const std::uint64_t base = hexadecimal ? 16 : 10;
    std::uint64_t valor = 0;
    for (; i < texto.size(); ++i) {
        const int digito = valorDigito(texto[i], hexadecimal);
        if (digito < 0)
            return std::nullopt;
        valor = valor * base + static_cast<std::uint64_t>(digito);
        // Testing after every digit keeps the value below 2^32 before the next multiplication, so
        // the 64-bit arithmetic cannot overflow however long the text is. Leading zeros cost
        // nothing.
        if (valor > limite)
            return std::nullopt;
    }

    if (hexadecimal) {
        // A 32-bit pattern, negated modulo 2^32 when a "-" came first; C++20 converts it to two's complement.
        auto bits = static_cast<std::uint32_t>(valor);
        if (negativo)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    // The sign is applied in 64 bits because 2147483648 does not fit in 32. "-2147483648" passes
    // and "2147483648" fails below; no lower test is needed, as the limit already stops at 2^31.
    const auto comSinal = negativo ? -static_cast<std::int64_t>(valor) : static_cast<std::int64_t>(valor);
    if (comSinal > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(comSinal);
}

std::int32_t ConverterInteiro(std::string_view texto)
{
    if (const auto valor = TentarConverterInteiro(texto))
        return *valor;
    throw ConversionError("\"" + std::string(texto) + "\" não é um número inteiro válido");
}

std::optional<FalhaDestinatario> VerificarDestinatario(const CamposDestinatario& campos)
{
    using Kind = DocumentValidator::Kind;

    if (EmBranco(campos.destinatario))
        return Falha(FocoDestinatario::Destinatario, "É obrigado o preenchimento do nome do destinatário!!!");
    if (EmBranco(campos.endereco))
        return Falha(FocoDestinatario::Endereco, "É obrigado o preenchimento do endereço do destinatário!!!");
    if (EmBranco(campos.numero))
        return Falha(FocoDestinatario::Numero, "É obrigado o preenchimento do número do endereço do destinatário!!!");
    // The number is converted as typed, untrimmed: a trailing space fails.
    if (!TentarConverterInteiro(campos.numero))
        return Falha(FocoDestinatario::Numero, "Número do Endereço Inválido!!!");
    if (EmBranco(campos.bairro))
        return Falha(FocoDestinatario::Bairro, "É obrigado o preenchimento do bairro do destinatário!!!");
    if (EmBranco(campos.codigoIbge))
        return Falha(FocoDestinatario::CodigoIbge,
            "É obrigado o preenchimento do código do IBGE do município do destinatário!!!");
    // The old program checked the CEP against whatever state its validator had kept from the last registration
    // check; here it is always the state of the municipality now chosen.
    if (!ValidaDocumento(Kind::Cep, ExtraiNumero(campos.cep), campos.estado))
        return Falha(FocoDestinatario::Cep, "CEP sem preencher ou inválido!!!");
    if (!ValidaDocumento(Kind::Cnpj, ExtraiAlfanumerico(campos.cpfCnpj), {}))
        return Falha(FocoDestinatario::CpfCnpj, "CNPJ sem preencher ou inválido!!!");
    if (!ValidaDocumento(Kind::StateRegistration, ExtraiNumero(campos.inscricaoEstadual), campos.estado))
        return Falha(FocoDestinatario::InscricaoEstadual, "Inscrição Estadual sem preencher ou inválido!!!");
    return std::nullopt;
}

std::optional<FalhaDestinatario> VerificarNota(const EscolhasDaNota& escolhas, const CamposDestinatario& campos)
{
    if (!escolhas.perfilEscolhido)
        return Falha(FocoDestinatario::Perfil, "Nenhum perfil de nota foi selecionado!!!");
    // No row has CODIGO 0: the list's key after start-up, when nothing has been chosen.
    if (escolhas.codigoTipoNota == 0 || !escolhas.haTiposDeNota)
        return Falha(FocoDestinatario::TipoNota, "Nenhum tipo de nota foi selecionado!!!");
    return VerificarDestinatario(campos);
}
