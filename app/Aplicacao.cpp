#include "app/Aplicacao.h"

#include "app/Diario.h"
#include "app/MarcaDeFoco.h"

#include "platform/widgets/Messages.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void MostrarErro(const std::exception& erro)
{
    ShowMessage(QString::fromUtf8(erro.what()));
}

void ExecutarTratador(const std::function<void()>& tratador)
{
    try {
        tratador();
    } catch (const std::exception& erro) {
        MostrarErro(erro);
    } catch (...) {
        ShowMessage(QStringLiteral("Erro inesperado."));
    }
}

Aplicacao::Aplicacao(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The message boxes' title. A name only, no display name: the window system would append a display name to
    // every window's title ("… — Velmora"), and each window shows its own caption alone.
    setApplicationName(QStringLiteral("Velmora"));
    // Every message, question and answer goes into the log too: the errors with the server's own text.
    SetMessageLog([](Shown tipo, const QString& texto) {
        const char* rotulo = tipo == Shown::Message ? "Mensagem: "
            : tipo == Shown::Question               ? "Pergunta: "
                                                    : "Resposta: ";
        RegistrarNoDiario(rotulo + texto.toStdString());
    });

    new MarcaDeFoco(this); // the focused control, clearly marked in every window and style

    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    auto* traducao = new QTranslator(this);
    for (const QString& pasta : PastasDaTraducao()) {
        if (traducao->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
            installTranslator(traducao);
            m_pastaDaTraducao = pasta;
            break;
        }
    }
}

QStringList PastasDaTraducao()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool Aplicacao::notify(QObject* receiver, QEvent* event)
{
    bool tratado = false;
    ExecutarTratador([&] { tratado = QApplication::notify(receiver, event); });
    return tratado;
}
