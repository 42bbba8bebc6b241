// The files of the run's record and history: their names, their folder, a line appended, a failure said.
#include "generation/ArquivosDoRegistro.h"

#include "generation/Disco.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

// Names one record file and one history file per database from a hash of the database's path, and
// adds text to them so that a line which could not be written whole is cut off again. A caller
// makes the folder, asks for a name and then appends. Paths stay UTF-8 strings until a Qt call
// needs them, and what goes wrong leaves as a std::runtime_error.
QString Caminho(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::string NaPasta(const std::string& pasta, const char* prefixo, const IdentidadeBanco& banco)
{
    // FNV-1a: a stable name that needs no escaping, whatever the path holds.
    std::uint64_t h = 1469598103934665603ull;
    // Only the path enters the hash: a database recreated at the same path gets the same file
    // names.
    for (char c : banco.arquivo) {
        // Without the cast a byte above 127 would be sign-extended where char is signed, and the
        // name would change.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char nome[48];
    // The longest name, with "historico", takes 9 + 1 + 16 + 4 = 30 characters and the terminator,
    // well within 48.
    std::snprintf(nome, sizeof nome, "%s-%016llx.txt", prefixo, static_cast<unsigned long long>(h));
    return QDir(Caminho(pasta)).filePath(QString::fromLatin1(nome)).toStdString();
}

} // namespace

std::string ArquivoDoRegistro(const std::string& pasta, const IdentidadeBanco& banco)
{
    return NaPasta(pasta, "geracao", banco);
}

std::string ArquivoDoHistorico(const std::string& pasta, const IdentidadeBanco& banco)
{
    return NaPasta(pasta, "historico", banco);
}

void CriarPastaDoRegistro(const std::string& pasta)
{
    if (!QDir().mkpath(Caminho(pasta)))
        throw std::runtime_error(
            "Não foi possível criar a pasta do registro da geração, " + pasta + ": o sistema recusou");
}

void AcrescentarAoArquivo(const std::string& arquivo, const std::string& linha, bool forcar)
{
    QFile f(Caminho(arquivo));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        FalharNoRegistro(arquivo, "abrir", f.errorString());
    const qint64 antes = f.size();
    // The flush belongs to the test because QFile buffers: a full disk may show only there.
    if (f.write(linha.data(), static_cast<qint64>(linha.size())) != static_cast<qint64>(linha.size()) || !f.flush()) {
        // Copied first, since the resize may replace the error text.
        const QString motivo = f.errorString();
        f.resize(antes);
        FalharNoRegistro(arquivo, "gravar", motivo);
    }
    if (forcar && !ForcarArquivo(f))
        FalharNoRegistro(arquivo, "gravar", f.errorString());
}

void FalharNoRegistro(const std::string& arquivo, const char* oQue, const QString& motivo)
{
    throw std::runtime_error(
        std::string("Não foi possível ") + oQue + " o registro da geração em " + arquivo + ": " + motivo.toStdString());
}
