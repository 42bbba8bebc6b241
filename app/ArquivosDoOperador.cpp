/*
 * Chooses where an operator's CSV goes, builds the heading data that goes with it and writes it to
 * disk. A save normally runs in two steps: EscolherArquivoParaSalvar returns a path, or an empty
 * string on cancel, and SalvarArquivoDoOperador takes that path with the finished content. The
 * suggested path comes from the documents folder and today's date. The proxy model in the unnamed
 * namespace serves just the save dialog, whose list it rewords in Portuguese. No state is shared
 * between calls.
 */
#include "app/ArquivosDoOperador.h"

#include "app/Tela.h"
#include "platform/db/Connection.h"
#include "platform/widgets/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTreeView>

QString PastaDosDocumentos()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that was never created, so its existence is checked
    // as well.
    return !documentos.isEmpty() && QDir(documentos).exists() ? documentos : QDir::homePath();
}

QString ArquivoSugerido(const QString& nome, QDate dia)
{
    return QDir(PastaDosDocumentos())
        .filePath(nome + QLatin1Char('-') + dia.toString(Qt::ISODate) + QStringLiteral(".csv"));
}

namespace {

// "812 bytes", "1,5 KB", "12,3 MB", as the system's file manager writes sizes here.
QString Tamanho(const QLocale& brasil, qint64 bytes)
{
    // Below 1 KB the exact count is shown. Above it the value is divided by 1,024 until it fits:
    // 1,536 bytes give "1,5 KB". The loop stops at TB, the last unit, so a larger size stays in TB
    // and the index stays inside the array.
    if (bytes < 1024)
        return brasil.toString(bytes) + QStringLiteral(" bytes");
    const char* const kUnidades[] = {"KB", "MB", "GB", "TB"};
    double valor = static_cast<double>(bytes) / 1024;
    std::size_t unidade = 0;
    while (valor >= 1024 && unidade + 1 < std::size(kUnidades)) {
        valor /= 1024;
        ++unidade;
    }
    return brasil.toString(valor, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnidades[unidade]);
}

// The file list of the save dialog in Brazilian Portuguese whatever the machine's language: the toolkit formats its
// sizes and dates by the system's locale and names a folder "Folder" where that is not Portuguese.
class ArquivosEmPortugues : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int papel) const override
    {
        const auto* arquivos = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Just the displayed text of size, type and date is replaced. The name column, the icons
        // and the other roles come from the base class, as does everything when the source is not
        // a file system model.
        if (papel != Qt::DisplayRole || !arquivos || indice.column() < 1 || indice.column() > 3)
            return QIdentityProxyModel::data(indice, papel);
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        const QModelIndex origem = mapToSource(indice);
        const QFileInfo info = arquivos->fileInfo(origem);
        switch (indice.column()) {
        case 1:
            return info.isDir() ? QString() : Tamanho(brasil, info.size());
        case 2:
            // A drive's root is a directory too, so it must be tested before isDir or it would be
            // called "Pasta".
            if (info.isRoot())
                return QStringLiteral("Unidade");
            if (info.isDir())
                return QStringLiteral("Pasta");
            // The suffix is what follows the last dot: "lista.tar.gz" gives "Arquivo GZ".
            return info.suffix().isEmpty() ? QStringLiteral("Arquivo")
                                           : QStringLiteral("Arquivo ") + info.suffix().toUpper();
        default:
            return brasil.toString(arquivos->lastModified(origem), QStringLiteral("dd/MM/yyyy HH:mm"));
        }
    }

    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override
    {
        static const QStringList kTitulos {QStringLiteral("Nome"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
            QStringLiteral("Data de modificação")};
        // A section outside the four titles falls through to the base class, so the index never
        // leaves the list.
        if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < kTitulos.size())
            return kTitulos[secao];
        return QIdentityProxyModel::headerData(secao, orientacao, papel);
    }
};

} // namespace

QString EscolherArquivoParaSalvar(QWidget* pai, const QString& titulo, const QString& nome)
{
    const QFileInfo sugerido(ArquivoSugerido(nome, QDate::currentDate()));
    // The toolkit's own dialog rather than the system's: it speaks Brazilian Portuguese on every machine, its list
    // through the model above.
    QFileDialog dialogo(pai, titulo, sugerido.absolutePath(), QString::fromUtf8("Planilha CSV (*.csv)"));
    // Set before the other properties, since the proxy model and the search for the tree view
    // below need the toolkit's widget dialog. A native dialog would ignore the proxy.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    // The dialog is the proxy's parent and deletes it. The dialog also puts its own file system
    // model under the proxy, which is what the cast in data() relies on.
    dialogo.setProxyModel(new ArquivosEmPortugues(&dialogo));
    dialogo.selectFile(sugerido.fileName());
    // The kinds and dates whole, the name taking what is left; room for them where the screen has it.
    if (auto* detalhes = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        detalhes->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int coluna = 1; coluna <= 3; ++coluna)
            detalhes->header()->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
    }
    CaberNaTela(&dialogo, {860, 520});
    if (dialogo.exec() != QDialog::Accepted)
        return {};
    return dialogo.selectedFiles().value(0);
}

CabecalhoPlanilha CabecalhoDoArquivo(
    const std::string& titulo, const std::string& destinatario, const std::string& cnpj, const db::Connection& conexao)
{
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    std::string quem = QString::fromStdString(destinatario).trimmed().toStdString();
    // An unfilled CNPJ mask still holds dots, slash and hyphen. The number is added if a letter or
    // digit is left without them, so a blank box leaves the recipient alone.
    if (!QString::fromStdString(cnpj).remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]"))).isEmpty())
        quem += " (CNPJ " + QString::fromStdString(cnpj).trimmed().toStdString() + ")";
    return {titulo, agora.toStdString(), quem, conexao.serverAddress() + ":" + conexao.param("Database")};
}

bool SalvarArquivoDoOperador(const QString& caminho, const std::string& conteudo)
{
    // Written whole or not at all: a list that failed halfway never replaces a good one.
    QSaveFile arquivo(caminho);
    // The order matters: open, write, commit. Until commit succeeds the bytes are in a temporary
    // file, and a failure at any of the three steps leaves a file already at that path as it was.
    // A short write counts as a failure.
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
    // The answer about the folder does not change the result: the file is saved by then, so true
    // is returned either way.
    if (Ask(pergunta, Answer::Yes) == Answer::Yes)
        OpenFolder(salvo.absolutePath());
    return true;
}
