/*
 * Switches a masked telephone box between the eight-digit and nine-digit layouts while the
 * operator types. The event filter sees keys before the box does and hands an extra digit to
 * digitoAMais, which changes the mask or refuses. The way back runs through the box's change
 * signal: aoMudar restores the landline mask once fewer than nine digits are left. m_trocando is
 * raised around mask changes made here, so that the signals they cause do not start another
 * switch.
 */
#include "app/CaixaTelefone.h"

#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QToolTip>

namespace {

// The box's text laid out like the mask: "(19)" and the number with its hyphen four digits from the end.
QString Disposto(const QString& ddd, const QString& numero)
{
    // The last four digits go after the hyphen and the rest before it: "34567890" gives
    // "3456-7890", "987654321" gives "98765-4321".
    return QLatin1Char('(') + ddd + QLatin1Char(')') + numero.left(numero.size() - 4) + QLatin1Char('-')
        + numero.right(4);
}

QString SoDigitos(const QString& texto)
{
    QString digitos;
    // Keeps ASCII digits alone, so blanks, mask signs and the digits of other scripts drop out.
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    return digitos;
}

} // namespace

CaixaTelefone::CaixaTelefone(MaskedEdit* caixa)
    : QObject(caixa)
    , m_caixa(caixa)
{
    // The box is also this object's parent, so the filter and the connection last no longer than
    // the box.
    caixa->installEventFilter(this);
    connect(caixa, &MaskedEdit::maskedTextChanged, this, [this] { aoMudar(); });
}

bool CaixaTelefone::celular() const
{
    // The layout is read from the mask itself, so there is no separate flag to keep in step with
    // it.
    return m_caixa->mask().source() == QLatin1String(kCelular);
}

QString CaixaTelefone::ddd() const
{
    return m_caixa->maskedText().mid(1, 2);
}

QString CaixaTelefone::numero() const
{
    return SoDigitos(m_caixa->maskedText().mid(4));
}

QString CaixaTelefone::motivoDaRecusa() const
{
    // With the capacity unknown, the text says 13, the length of "(19)9876-5432".
    return QStringLiteral("O telefone vai com 8 dígitos depois do DDD: o cadastro da nota desta loja guarda até %1 "
                          "caracteres no telefone, “(19)9876-5432”.")
        .arg(m_capacidade > 0 ? m_capacidade : 13);
}

void CaixaTelefone::definir(const QString& texto)
{
    // Counts the digits after the area code. With no parenthesis, indexOf gives -1 and the count
    // starts at 0, taking in the whole text.
    const QString digitos = SoDigitos(texto.mid(texto.indexOf(QLatin1Char(')')) + 1));
    m_trocando = true;
    if (digitos.size() > 8) {
        m_caixa->changeMask(QLatin1String(kCelular), QString());
        m_caixa->setMaskedText(texto);
    } else {
        if (celular())
            m_caixa->changeMask(QLatin1String(kFixo), QString());
        m_caixa->setMaskedText(texto);
    }
    m_trocando = false;
}

bool CaixaTelefone::digitoAMais(const QString& digitos)
{
    if (!aceitaCelular()) {
        Beep();
        const QString motivo = motivoDaRecusa();
        QToolTip::showText(m_caixa->mapToGlobal(QPoint(0, m_caixa->height())), motivo, m_caixa);
        return true;
    }
    m_trocando = true;
    m_caixa->changeMask(QLatin1String(kCelular), Disposto(ddd(), numero() + digitos));
    m_trocando = false;
    return true;
}

void CaixaTelefone::aoMudar()
{
    if (m_trocando || !celular())
        return;
    const QString digitos = numero();
    // Nine digits still fill the mobile layout, so there is nothing to undo.
    if (digitos.size() >= 9)
        return;
    // A digit of the mobile's number is gone: the landline's layout, the digits in their order, the caret after
    // the same digits as before.
    const int antes = static_cast<int>(SoDigitos(m_caixa->text().left(m_caixa->cursorPosition()).mid(4)).size());
    m_trocando = true;
    // Blanks fill the missing places up to eight, so Disposto puts the hyphen in the right cell:
    // six digits get two blanks at the end.
    const QString numeroFixo = digitos + QString(8 - digitos.size(), QLatin1Char(' '));
    m_caixa->changeMask(QLatin1String(kFixo), Disposto(ddd(), numeroFixo));
    m_trocando = false;
    // Starts after "(19)" and moves right until as many digits are passed as stood before the
    // caret; the hyphen is stepped over without counting.
    int caret = 4;
    for (int vistos = 0; caret < m_caixa->text().size() && vistos < antes; ++caret)
        if (m_caixa->text()[caret].isDigit())
            ++vistos;
    m_caixa->setCursorPosition(caret);
}

bool CaixaTelefone::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto != m_caixa || evento->type() != QEvent::KeyPress || m_caixa->isReadOnly() || celular())
        return QObject::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    const bool cheio = numero().size() == 8;
    // The extra digit counts when nothing is selected and no input cell is left from the caret on.
    // Elsewhere the key goes to the box as usual.
    const bool noFim = !m_caixa->hasSelectedText() && m_caixa->mask().nextInput(m_caixa->cursorPosition()) < 0;
    if (tecla->matches(QKeySequence::Paste)) {
        // A whole mobile number pasted over an empty or wholly selected box.
        const QString colado = SoDigitos(QGuiApplication::clipboard()->text());
        const bool tudo = m_caixa->selectedText().size() == m_caixa->text().size() || numero().isEmpty();
        // Eleven digits are the area code's two and the number's nine. Other pastes are left to
        // the box.
        if (colado.size() == 11 && tudo) {
            // The digit passed here is not used: without room for a mobile, digitoAMais just
            // beeps, shows the reason and consumes the paste.
            if (!aceitaCelular())
                return digitoAMais(colado.right(1));
            m_trocando = true;
            m_caixa->changeMask(QLatin1String(kCelular), Disposto(colado.left(2), colado.mid(2)));
            m_trocando = false;
            return true;
        }
        return QObject::eventFilter(objeto, evento);
    }
    const QString texto = tecla->text();
    // A digit pressed with Ctrl, Alt or Meta is a shortcut, not part of the number.
    const bool digito = texto.size() == 1 && texto[0] >= u'0' && texto[0] <= u'9'
        && !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (digito && cheio && noFim)
        return digitoAMais(texto);
    return QObject::eventFilter(objeto, evento);
}
