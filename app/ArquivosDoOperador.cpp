#include "app/ArquivosDoOperador.h"

#include "platform/db/Connection.h"
#include "platform/widgets/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

QString PastaDosDocumentos()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documentos.isEmpty() && QDir(documentos).exists() ? documentos : QDir::homePath();
}

QString ArquivoSugerido(const QString& nome, QDate dia)
{
    return QDir(PastaDosDocumentos())
        .filePath(nome + QLatin1Char('-') + dia.toString(Qt::ISODate) + QStringLiteral(".csv"));
}

QString EscolherArquivoParaSalvar(QWidget* pai, const QString& titulo, const QString& nome)
{
    return QFileDialog::getSaveFileName(
        pai, titulo, ArquivoSugerido(nome, QDate::currentDate()), QString::fromUtf8("Planilha CSV (*.csv)"));
}

CabecalhoPlanilha CabecalhoDoArquivo(
    const std::string& titulo, const std::string& destinatario, const std::string& cnpj, const db::Connection& conexao)
{
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    std::string quem = QString::fromStdString(destinatario).trimmed().toStdString();
    if (!QString::fromStdString(cnpj).remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]"))).isEmpty())
        quem += " (CNPJ " + QString::fromStdString(cnpj).trimmed().toStdString() + ")";
    return {titulo, agora.toStdString(), quem, conexao.serverAddress() + ":" + conexao.param("Database")};
}

bool SalvarArquivoDoOperador(const QString& caminho, const std::string& conteudo)
{
    // Written whole or not at all: a list that failed halfway never replaces a good one.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly)
        || arquivo.write(conteudo.data(), static_cast<qint64>(conteudo.size())) != static_cast<qint64>(conteudo.size())
        || !arquivo.commit()) {
        ShowMessage(QString::fromUtf8("Não foi possível salvar em ") + QDir::toNativeSeparators(caminho)
            + QString::fromUtf8(": ") + arquivo.errorString());
        return false;
    }
    const QFileInfo salvo(caminho);
    const QString pergunta = QString::fromUtf8("Arquivo salvo:\n") + QDir::toNativeSeparators(salvo.absoluteFilePath())
        + QString::fromUtf8("\n\nAbrir a pasta onde ele está?");
    if (Ask(pergunta, Answer::Yes) == Answer::Yes)
        OpenFolder(salvo.absolutePath());
    return true;
}
