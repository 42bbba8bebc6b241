#pragma once
// The recipient's telephone box: a landline, or a mobile's nine digits where the store's registration can hold them.

#include <QObject>
#include <QString>

class MaskedEdit;

// Lays the telephone box out for the number typed: "(19)3456-7890" with the landline's eight digits after the area
// code, "(19)98765-4321" once a ninth is typed, where the registration's TELEFONE parameter holds its 14
// characters. A ninth digit the store cannot hold is refused with a beep and a tool tip that says why: never a digit
// dropped in silence.
class CaixaTelefone : public QObject
{
public:
    static constexpr const char* kFixo = "!\\(99\\)0000-0000;1;_";
    static constexpr const char* kCelular = "!\\(99\\)00000-0000;1;_";
    static constexpr unsigned kTamanhoDoCelular = 14;

    // Watches `caixa`, which has the landline's mask.
    explicit CaixaTelefone(MaskedEdit* caixa);

    // The characters the store's registration holds for the telephone (0: unknown, the landline's 13).
    void setCapacidade(unsigned caracteres) { m_capacidade = caracteres; }
    bool aceitaCelular() const { return m_capacidade >= kTamanhoDoCelular; }
    // A number the program puts back (an interrupted run's): the mask its digits need.
    void definir(const QString& texto);
    // Why a ninth digit is refused, as the tool tip says it.
    QString motivoDaRecusa() const;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool celular() const;
    // The area code's two cells and the number's digits, as the box holds them.
    QString ddd() const;
    QString numero() const;
    // Back to the landline's layout when the mobile's number lost a digit.
    void aoMudar();
    // Takes a ninth digit typed or pasted after a full landline number; true when the box took it or refused it.
    bool digitoAMais(const QString& digitos);

    MaskedEdit* m_caixa;
    unsigned m_capacidade = 0;
    bool m_trocando = false;
};
