/*
 * Keeps a size-limited log on disk and words a run's inputs and result for it. RegistrarNoDiario
 * passes a text to the log set by DefinirDiarioDoPrograma, and does nothing while there is none.
 * Diario::escrever then stamps the entry, makes the folder, rotates the files if the entry would
 * not fit, and appends. EntradasNoDiario and ResultadoNoDiario just build text and write nothing
 * themselves, so their callers must log what they return.
 */
#include "app/Diario.h"

#include "generation/CadastrarNota.h"
#include "generation/Textos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Not owned here: whoever sets it must reset it to null before the Diario is destroyed.
Diario* g_diario = nullptr; // the window's, on the window's thread

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString Nome(int numero)
{
    return numero == 0 ? QStringLiteral("velmora.log") : QStringLiteral("velmora.%1.log").arg(numero);
}

const char* Fim(FimGeracao fim)
{
    switch (fim) {
    case FimGeracao::Concluida:
        return "concluída";
    case FimGeracao::SemProdutos:
        return "nenhum produto com estoque";
    case FimGeracao::OutraEmCurso:
        return "outra geração em andamento neste banco de dados";
    case FimGeracao::ConexaoPerdidaAberta:
        return "o servidor ainda guarda a conexão perdida";
    case FimGeracao::SemDireito:
        return "falta um direito ao usuário do banco de dados";
    case FimGeracao::NotaRecusada:
        return "nota recusada pelo banco de dados";
    case FimGeracao::Parada:
        return "parada pelo operador";
    // Leaves the switch for the plain "erro" below; the details come from the result's own error
    // text.
    case FimGeracao::Erro:
        break;
    }
    return "erro";
}

} // namespace

Diario::Diario(std::string pasta)
    : m_pasta(std::move(pasta))
{
}

std::string Diario::arquivo() const
{
    return QDir::toNativeSeparators(QDir(Q(m_pasta)).filePath(Nome(0))).toStdString();
}

void Diario::girar()
{
    const QDir pasta(Q(m_pasta));
    // The oldest goes first because QFile::rename does not overwrite. The loop then runs from the
    // highest number down, 2 to 3, 1 to 2, 0 to 1, so each target name is free by its turn. A file
    // that does not exist yet just fails to rename.
    QFile::remove(pasta.filePath(Nome(kAnteriores)));
    for (int n = kAnteriores - 1; n >= 0; --n)
        QFile::rename(pasta.filePath(Nome(n)), pasta.filePath(Nome(n + 1)));
}

void Diario::escrever(const std::string& texto)
{
    QString linhas = Q(texto);
    // Windows line ends are reduced first, or a carriage return would stay at the end of each
    // line. The indent then marks the later lines as part of the same entry.
    linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    linhas.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    const QByteArray entrada
        = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + linhas + QLatin1Char('\n'))
              .toUtf8();
    if (!QDir().mkpath(Q(m_pasta)))
        return;
    const QString caminho = QDir(Q(m_pasta)).filePath(Nome(0));
    // Measured in UTF-8 bytes before writing; a missing file counts as 0. An entry larger than the
    // limit is still written whole, into a fresh file.
    if (QFileInfo(caminho).size() + entrada.size() > kTamanhoMaximo)
        girar();
    // Opened for each entry and closed on return, so no handle is held that could block a later
    // rename.
    QFile arquivo(caminho);
    if (arquivo.open(QIODevice::Append))
        arquivo.write(entrada);
}

std::string EntradasNoDiario(const EntradasGeracao& e)
{
    std::string linha = std::string("Geração: perfil ") + (e.nota.perfil == Perfil::Venda ? "venda" : "transferência")
        + "; tipo de nota " + e.nota.codigoTipoNota.asString() + " (" + e.nota.descricaoTipoNota + "); Destacar ICMS "
        + (e.destacarIcms ? "sim" : "não");
    // The product list is present when a run continues an earlier one, and the first note's number
    // is logged just then.
    if (e.produtos)
        linha += "; continuação de " + Contagem(e.produtos->size()) + " produto(s) a partir da nota "
            + std::to_string(e.primeiraNota);
    // The table pairs each caption with a pointer to a member of the note, so a field added to the
    // table is logged without a change here.
    for (const CampoDaNota& campo : kCamposDaNota)
        linha += std::string("; ") + campo.rotulo + ": “" + e.nota.*campo.texto + "”";
    return linha;
}

std::vector<std::string> ResultadoNoDiario(const ResultadoGeracao& r)
{
    std::vector<std::string> linhas;
    for (const NotaCadastrada& n : r.notas)
        linhas.push_back("Nota " + std::to_string(n.numero) + " cadastrada: " + Contagem(n.produtos.size())
            + " produto(s), total " + Reais(n.total));
    // This note is kept apart from the registered ones and is not in their count in the last line.
    if (r.incerta)
        linhas.push_back("Nota " + std::to_string(r.incerta->numero) + " talvez cadastrada (a conexão caiu): "
            + Contagem(r.incerta->produtos.size()) + " produto(s), total " + Reais(r.incerta->total));
    std::string fim = std::string("Fim da geração: ") + Fim(r.fim) + "; " + Contagem(r.produtos) + " produto(s) lidos, "
        + Contagem(r.notas.size()) + " nota(s) cadastrada(s), " + Contagem(r.semNota.size()) + " produto(s) sem nota";
    if (!r.erro.empty())
        fim += "; erro: " + r.erro;
    // The closing line is added even when no note was registered, so the result is never empty.
    linhas.push_back(fim);
    return linhas;
}

void DefinirDiarioDoPrograma(Diario* diario)
{
    g_diario = diario;
}

Diario* DiarioDoPrograma()
{
    return g_diario;
}

void RegistrarNoDiario(const std::string& texto)
{
    if (g_diario)
        g_diario->escrever(texto);
}
