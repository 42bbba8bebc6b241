#pragma once
// A main window opened on a test database: its configuration folder, its start-up awaited, a sale filled in.

#include "app/PrincipalUNT.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <unistd.h>

// Texts as text in a failure's report.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

// How a completed run's message starts: the fixed text, then the notes (numbered from `primeira`) and products it
// registered; the total follows.
inline QString SucessoCom(int notas, int produtos, int primeira = 1, const char* quem = "Foram cadastradas")
{
    const int ultima = primeira + notas - 1;
    const QString numeros = notas == 1 ? QStringLiteral("nota %1").arg(primeira)
        : notas == 2                   ? QStringLiteral("notas %1 e %2").arg(primeira).arg(ultima)
                                       : QStringLiteral("notas %1 a %2").arg(primeira).arg(ultima);
    auto milhares = [](int n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n); };
    return QStringLiteral("Notas cadastradas com sucesso!!! %1 %2 nota(s) (%3), com %4 produto(s), total R$\u00A0")
        .arg(QString::fromUtf8(quem), milhares(notas), numeros, milhares(produtos));
}

// How the question every run asks last, before it writes anything, begins: "Serão cadastradas 3 nota(s) com 450
// produto(s), total R$ ".
inline QString PerguntaDaGeracao(int notas, int produtos)
{
    auto milhares = [](int n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n); };
    return QStringLiteral("Serão cadastradas %1 nota(s) com %2 produto(s), total R$\u00A0")
        .arg(milhares(notas), milhares(produtos));
}

// An amount of so many cents as the operator reads it, without its sign: "638.309,37".
inline QString ReaisDeCentavos(std::int64_t centavos)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<qlonglong>(centavos / 100))
        + QStringLiteral(",%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// The run registered exactly one note and said so, with nothing else to tell.
inline ::testing::AssertionResult UmaNotaCadastrada(const MessageCapture& mensagens)
{
    const QStringList& t = mensagens.texts();
    if (t.size() == 1
        && t[0].startsWith(
            QStringLiteral("Notas cadastradas com sucesso!!! Foram cadastradas 1 nota(s) (nota 1), com ")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << t.join(QStringLiteral(" | ")).toStdString();
}

// A main window whose Tarvisk.ini, in a folder of its own, points at a test database.
class PastaDeConfiguracao
{
public:
    PastaDeConfiguracao()
    {
        static int contador = 0;
        m_pasta = std::filesystem::temp_directory_path()
            / ("velmora-janela-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        std::filesystem::create_directories(m_pasta);
    }
    ~PastaDeConfiguracao() { std::filesystem::remove_all(m_pasta); }

    void escrever(const testsupport::TestDatabase& db, const std::string& senha = testsupport::sysdbaPassword(),
        const std::string& servidor = "127.0.0.1")
    {
        escreverUsuario(db, "SYSDBA", senha, servidor);
    }
    // As the program's own database user, holding only the rights the README lists.
    void escreverComoPrograma(const testsupport::TestDatabase& db, const std::string& servidor = "127.0.0.1")
    {
        const auto& usuario = db.usuarioDoPrograma();
        escreverUsuario(db, usuario.nome, usuario.senha, servidor);
    }
    void escreverUsuario(const testsupport::TestDatabase& db, const std::string& usuario, const std::string& senha,
        const std::string& servidor = "127.0.0.1")
    {
        std::ofstream out(m_pasta / "Tarvisk.ini");
        out << "[Tarvisk]\nServidor=" << servidor << "\nCaminho=" << db.path() << "\nUsuario=" << usuario
            << "\nSenha=" << senha << "\n";
    }
    // Tarvisk.ini with exactly these bytes.
    void escreverTexto(const std::string& conteudo)
    {
        std::ofstream out(m_pasta / "Tarvisk.ini", std::ios::binary);
        out << conteudo;
    }
    std::string caminho() const { return m_pasta.string() + "/"; }
    // The operator's data folder of the windows of this test: the run record lives here.
    std::string dados() const { return m_pasta.string() + "/dados"; }
    std::filesystem::path arquivo() const { return m_pasta / "Tarvisk.ini"; }

private:
    std::filesystem::path m_pasta;
};

// Shows the window and waits until its start-up has run: it connects once the window has been painted.
inline void esperarInicio(TFrmPrincipal& janela)
{
    QApplication::processEvents();
    if (!QTest::qWaitFor([&] { return janela.iniciada(); }, 30000))
        ADD_FAILURE() << "a janela não iniciou";
}

inline std::unique_ptr<TFrmPrincipal> abrirJanela(const PastaDeConfiguracao& pasta)
{
    auto janela = std::make_unique<TFrmPrincipal>(pasta.caminho(), nullptr, pasta.dados());
    janela->show();
    esperarInicio(*janela);
    return janela;
}

// A sale of the first note type to a recipient that passes every check, as the run tests fill it.
inline void PreencherVendaDeTeste(TFrmPrincipal& j)
{
    j.RBVenda->setChecked(true);
    j.IB_LookupCombo1->setCurrentIndex(0);
    j.EdtDestinatario->setText(QStringLiteral("Farmácia Destino Ltda"));
    j.EdtEndereco->setText(QStringLiteral("Avenida Paulista"));
    j.EdtNumero->setText(QStringLiteral("1000"));
    j.EdtBairro->setText(QStringLiteral("Bela Vista"));
    j.EdtCodIBGE->setText(QStringLiteral("3550308"));
    j.EdtCidade->setText(QStringLiteral("São Paulo"));
    j.EdtEstado->setText(QStringLiteral("SP"));
    j.EdtCEP->setMaskedText(QStringLiteral("01310100"));
    j.EdtCPFCNPJ->setMaskedText(QStringLiteral("11222333000181"));
    j.EdtIE->setText(QStringLiteral("110.042.490.114"));
}
