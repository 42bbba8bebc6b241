#pragma once
// The CEP, CNPJ and state registration checks.

#include <string>
#include <string_view>
#include <utility>

// The document validator of the recipient checks: CEP, CNPJ and state registration (IE).
// It answers true or false and never throws; it keeps no text of its own for the operator.
// Documents are checked exactly as they arrive: nothing is padded, trimmed or stripped.
class DocumentValidator
{
public:
    enum class Kind { Cep, Cnpj, StateRegistration };

    DocumentValidator() = default;
    DocumentValidator(Kind kind, std::string document, std::string complement = {}, bool emptyForbidden = true);

    void setKind(Kind kind) { m_kind = kind; }
    Kind kind() const { return m_kind; }

    // CEP and IE: the digits 0-9 only. CNPJ: 0-9 and A-Z. Anything else makes the document invalid.
    void setDocument(std::string document) { m_document = std::move(document); }
    const std::string& document() const { return m_document; }

    // A state code in capitals ("SP"). Used by CEP and IE; the CNPJ ignores it.
    void setComplement(std::string complement) { m_complement = std::move(complement); }
    const std::string& complement() const { return m_complement; }

    // When false, an empty document is valid (nothing was given); when true, as by default, it is invalid.
    void setEmptyForbidden(bool forbidden) { m_emptyForbidden = forbidden; }
    bool emptyForbidden() const { return m_emptyForbidden; }

    bool validate() const noexcept;

    // The rules themselves, for callers that need no object. An empty document is invalid in each.
    // CEP: 8 digits inside the postal ranges of the state named by the complement, or of any state when the
    // complement is empty; a complement that names no state makes every CEP invalid.
    static bool isValidCep(std::string_view digits, std::string_view complement) noexcept;
    // CNPJ: 14 characters, the first twelve 0-9 or A-Z, the last two the modulus-11 check digits computed over
    // each character's code minus 48; never all zeros.
    static bool isValidCnpj(std::string_view document) noexcept;
    // IE: the published rule of the state named by the complement; no state named, no valid registration.
    static bool isValidStateRegistration(std::string_view digits, std::string_view complement) noexcept;
    // True for the 27 two-letter codes, in capitals.
    static bool isStateCode(std::string_view code) noexcept;

private:
    Kind m_kind = Kind::Cep;
    std::string m_document;
    std::string m_complement;
    bool m_emptyForbidden = true;
};
