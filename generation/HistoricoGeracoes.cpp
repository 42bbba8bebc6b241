// The history of a database's completed runs, in a file beside its record.
#include "generation/HistoricoGeracoes.h"

#include "generation/LinhasComSoma.h"

#include <QFile>

#include <exception>

// Keeps completed runs as checksummed text lines, appended one by one and read back in file order.
// The constructor picks the file from the folder and the database's identity, and keeps the
// creation date, which is written as the last field and compared on reading.
HistoricoGeracoes::HistoricoGeracoes(std::string pasta, const IdentidadeBanco& banco)
    : m_pasta(std::move(pasta))
    , m_arquivo(ArquivoDoHistorico(m_pasta, banco))
    , m_criacao(banco.criacao)
{
}

std::vector<GeracaoConcluida> HistoricoGeracoes::ler() const
{
    std::vector<GeracaoConcluida> v;
    QFile arquivo(QString::fromStdString(m_arquivo));
    if (!arquivo.open(QIODevice::ReadOnly))
        return v;
    const QByteArray texto = arquivo.readAll();
    const LinhasLidas lidas = LerLinhas(std::string_view(texto.constData(), static_cast<std::size_t>(texto.size())));
    // Takes the good lines on both sides of any damage, so one bad line costs only itself.
    for (const auto& c : lidas.todas) {
        // Nine fields carry no creation date and are accepted as they are; ten must end with this
        // database's own.
        if ((c.size() != 9 && c.size() != 10) || c[0] != "CONCLUIDA" || (c.size() == 10 && c[9] != m_criacao))
            continue;
        try {
            v.push_back({c[1], c[2], c[3], c[4] == "V" ? Perfil::Venda : Perfil::Transferencia, c[5], std::stoul(c[6]),
                std::stoul(c[7]), ValorDoCampo(c[8])});
        } catch (const std::exception&) {
        }
    }
    return v;
}

void HistoricoGeracoes::acrescentar(const GeracaoConcluida& g)
{
    CriarPastaDoRegistro(m_pasta);
    // After a line a power cut tore, a new one starts on a line of its own.
    bool novaLinha = false;
    QFile arquivo(QString::fromStdString(m_arquivo));
    // A missing or empty file needs no break. Without one after a torn tail, the new line would
    // join that text and fail its checksum.
    if (arquivo.open(QIODevice::ReadOnly))
        novaLinha = arquivo.size() > 0 && arquivo.seek(arquivo.size() - 1) && arquivo.read(1) != "\n";
    AcrescentarAoArquivo(m_arquivo,
        std::string(novaLinha ? "\n" : "")
            + LinhaComSoma({"CONCLUIDA", g.quando, g.destinatario, g.cnpj, g.perfil == Perfil::Venda ? "V" : "T",
                g.tipoNota, std::to_string(g.notas), std::to_string(g.produtos), CampoDeValor(g.total), m_criacao}),
        true);
}
