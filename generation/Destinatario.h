#pragma once
// The run's input checks (profile, note type, recipient) and the number conversions they use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Nothing but spaces, non-breaking spaces and control characters (empty included): what is left once they are
// trimmed is empty.
bool EmBranco(std::string_view texto);

// The characters "0" to "9" of `texto`, in their order; every other character is dropped.
std::string ExtraiNumero(std::string_view texto);

// The characters "0" to "9" and "A" to "Z" of `texto`, in their order: the alphanumeric CNPJ keeps its capitals.
// Lower-case letters are dropped like punctuation (the CNPJ box turns them into capitals as they are typed).
std::string ExtraiAlfanumerico(std::string_view texto);

// The integer conversion of the number check, also used to pass the number to the database:
// optional leading spaces, an optional "+" or "-", then decimal digits up to the end of the text, within the
// signed 32-bit range. After the sign, a "$", "x", "X", "0x" or "0X" prefix introduces hexadecimal digits
// instead. Anything else fails: an empty text, a prefix or sign alone, a trailing space, a tab.
// Hexadecimal: values up to FFFFFFFF are accepted and read as a 32-bit pattern, so "$FFFFFFFF" is -1 and
// "$80000000" is -2147483648, as a 32-bit hexadecimal literal; a sign is applied to that value modulo 2^32, so
// "-$1" is -1, "-$FFFFFFFF" is 1 and "-$80000000" stays -2147483648. More than 32 bits fails.
std::optional<std::int32_t> TentarConverterInteiro(std::string_view texto) noexcept;

// The same conversion; a text that does not convert throws ConversionError (platform/Errors.h).
std::int32_t ConverterInteiro(std::string_view texto);

// The recipient fields, as the window holds their texts (UTF-8), the masked ones with their literal characters.
struct CamposDestinatario
{
    std::string destinatario;
    std::string endereco;
    std::string numero;
    std::string bairro;
    std::string codigoIbge;
    std::string cep;
    std::string cpfCnpj;
    std::string inscricaoEstadual;
    std::string estado;
};

// Where the focus goes after a failed check: the control the message names, so the operator mends it at once.
enum class FocoDestinatario {
    Destinatario,
    Endereco,
    Numero,
    Bairro,
    CodigoIbge,
    Cep,
    CpfCnpj,
    InscricaoEstadual,
    Perfil,
    TipoNota,
};

struct FalhaDestinatario
{
    FocoDestinatario foco;
    std::string mensagem; // the operator's text, exactly as it is shown
    bool operator==(const FalhaDestinatario&) const = default;
};

// The nine recipient checks in their fixed order; nothing when all pass, otherwise the first failure.
// Pure: the CEP is checked against the recipient's state, and nothing carries over from one call to the next.
std::optional<FalhaDestinatario> VerificarDestinatario(const CamposDestinatario& campos);

// What the run's first two checks read: whether a note profile is chosen, the key of the note type chosen in the
// list (0: none), and whether the list has any note type at all.
struct EscolhasDaNota
{
    bool perfilEscolhido = false;
    int codigoTipoNota = 0;
    bool haTiposDeNota = false;
};

// The run's checks in their order: the note profile, the note type, then the nine recipient checks; nothing when all
// pass, otherwise the first failure.
std::optional<FalhaDestinatario> VerificarNota(const EscolhasDaNota& escolhas, const CamposDestinatario& campos);
