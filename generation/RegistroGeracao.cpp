// The run's record: its file, written as the run goes, read back, repaired after a power cut, given up.
#include "generation/RegistroGeracao.h"

#include "generation/Disco.h"
#include "generation/LinhasComSoma.h"
#include "generation/PosseDoRegistro.h"
#include "generation/Relogio.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

QString Caminho(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A name beside the record for a copy of it, with the time it was made.
QString AoLado(const std::string& arquivo, const char* porque)
{
    return Caminho(arquivo) + QString::fromLatin1(porque) + Agora().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

RegistroGeracao::RegistroGeracao(std::string pasta, IdentidadeBanco banco)
    : m_pasta(std::move(pasta))
    , m_banco(std::move(banco))
    , m_arquivo(ArquivoDoRegistro(m_pasta, m_banco))
{
}

RegistroGeracao::~RegistroGeracao()
{
    largar();
}

RegistroGeracao::RegistroGeracao(RegistroGeracao&&) noexcept = default;
RegistroGeracao& RegistroGeracao::operator=(RegistroGeracao&&) noexcept = default;

void RegistroGeracao::esvaziar()
{
    m_estado = EstadoRegistro::Nenhum;
    m_problema.clear();
    m_copiaDoReparo.clear();
    m_geracao = {};
}

bool RegistroGeracao::carregar()
{
    esvaziar();
    QFile arquivo(Caminho(m_arquivo));
    if (!arquivo.exists())
        return false;
    if (!arquivo.open(QIODevice::ReadOnly)) {
        m_estado = EstadoRegistro::Danificado;
        m_problema = "o arquivo " + m_arquivo
            + " está danificado (não pôde ser aberto: " + arquivo.errorString().toStdString() + ")";
        return false;
    }
    const QByteArray texto = arquivo.readAll();
    arquivo.close();
    LeituraDoRegistro lido
        = LerRegistro(std::string_view(texto.constData(), static_cast<std::size_t>(texto.size())), m_banco);
    m_geracao = std::move(lido.geracao);
    m_problema = lido.estado == EstadoRegistro::Danificado
        ? "o arquivo " + m_arquivo + " está danificado (" + lido.problema + ")"
        : std::move(lido.problema);
    // A power cut's torn tail goes, so that the lines added from now on are read; the file as it was stays beside.
    if (lido.cortarEm) {
        const QString copia = AoLado(m_arquivo, ".antes-do-reparo-");
        QFile::remove(copia);
        if (!QFile::copy(Caminho(m_arquivo), copia))
            FalharNoRegistro(m_arquivo, "copiar", QStringLiteral("cópia para ") + copia + QStringLiteral(" recusada"));
        QFile reparo(Caminho(m_arquivo));
        if (!reparo.resize(static_cast<qint64>(*lido.cortarEm)))
            FalharNoRegistro(m_arquivo, "reparar", reparo.errorString());
        m_copiaDoReparo = copia.toStdString();
    }
    m_estado = lido.estado;
    return aberto();
}

bool RegistroGeracao::assumir()
{
    if (assumido())
        return true;
    CriarPastaDoRegistro(m_pasta);
    auto posse = std::make_unique<PosseDoRegistro>(m_arquivo);
    m_posseDeOutraMaquina.reset();
    if (!posse->tomar()) {
        if (posse->outraMaquina())
            m_posseDeOutraMaquina = std::move(posse);
        return false;
    }
    m_posse = std::move(posse);
    return true;
}

const std::string* RegistroGeracao::maquinaDaTrava() const
{
    return m_posseDeOutraMaquina ? m_posseDeOutraMaquina->outraMaquina() : nullptr;
}

std::string RegistroGeracao::arquivoDaTrava() const
{
    return PosseDoRegistro::Caminho(m_arquivo);
}

bool RegistroGeracao::assumirDeOutraMaquina()
{
    if (assumido())
        return true;
    if (!m_posseDeOutraMaquina || !m_posseDeOutraMaquina->tomarDeOutraMaquina())
        return false;
    m_posse = std::move(m_posseDeOutraMaquina);
    return true;
}

bool RegistroGeracao::assumido() const
{
    return m_posse && m_posse->tomada();
}

void RegistroGeracao::largar() noexcept
{
    m_posseDeOutraMaquina.reset();
    m_posse.reset();
}

void RegistroGeracao::iniciar(
    const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos, const std::string& chave)
{
    EstadoDaGeracao geracao(entradas, AgoraLocal(), std::move(produtos));
    geracao.geracaoNoBanco(chave);
    escrever(std::move(geracao));
}

void RegistroGeracao::seguir(EstadoDaGeracao geracao)
{
    escrever(std::move(geracao));
}

void RegistroGeracao::escrever(EstadoDaGeracao geracao)
{
    CriarPastaDoRegistro(m_pasta);

    // A new file, on disk before it takes the old one's place: the record is the old run's or the new one's, whole.
    // Its lines go as they are made, never the whole text at once.
    QSaveFile novo(Caminho(m_arquivo));
    if (!novo.open(QIODevice::WriteOnly))
        FalharNoRegistro(m_arquivo, "criar", novo.errorString());
    bool escrito = true;
    EscreverRegistro(m_banco, geracao, [&](const std::string& linha) {
        escrito = escrito
            && novo.write(linha.data(), static_cast<qint64>(linha.size())) == static_cast<qint64>(linha.size());
    });
    if (!escrito || !ForcarArquivo(novo))
        FalharNoRegistro(m_arquivo, "gravar", novo.errorString());
    if (!novo.commit())
        FalharNoRegistro(m_arquivo, "substituir", novo.errorString());
    ForcarPasta(Caminho(m_pasta));

    m_geracao = std::move(geracao);
    m_estado = EstadoRegistro::Aberto;
    m_problema.clear();
}

void RegistroGeracao::acrescentar(const std::vector<std::string>& campos, bool forcar)
{
    if (m_estado != EstadoRegistro::Aberto)
        throw std::logic_error("registro sem geração aberta");
    AcrescentarAoArquivo(m_arquivo, LinhaComSoma(campos), forcar);
    AplicarLinha(m_geracao, campos);
}

void RegistroGeracao::notaEmAndamento(int numero, const std::string& geracao, std::int64_t anexo,
    std::vector<std::string> produtos, std::vector<std::int64_t> itens, Currency total)
{
    if (itens.size() != produtos.size())
        throw std::logic_error("uma nota tem um item por produto");
    NotaDoRegistro nota;
    nota.numero = numero;
    nota.geracao = geracao;
    nota.anexo = anexo;
    nota.produtos = std::move(produtos);
    nota.itens = std::move(itens);
    nota.total = total;
    acrescentar(CamposDaNotaEmAndamento(nota), true);
}

void RegistroGeracao::notaCadastrada(int numero)
{
    // Not forced: if a power cut takes it, the note reads as under way, and the database tells the same.
    acrescentar(CamposDaMudanca(MudancaDaNota::Cadastrada, numero), false);
}

void RegistroGeracao::notaNaoCadastrada(int numero)
{
    // On disk before the register is cleared: after that its items could no longer tell.
    acrescentar(CamposDaMudanca(MudancaDaNota::NaoCadastrada, numero), true);
}

void RegistroGeracao::notaIncerta(int numero)
{
    acrescentar(CamposDaMudanca(MudancaDaNota::Incerta, numero), true);
}

void RegistroGeracao::soOperador(int numero)
{
    acrescentar(CamposDaMudanca(MudancaDaNota::SoOperador, numero), true);
}

void RegistroGeracao::semALinha()
{
    acrescentar(CamposSemALinha(), true);
}

void RegistroGeracao::encerrar()
{
    const QString arquivo = Caminho(m_arquivo);
    if (QFile::exists(arquivo)) {
        // A damaged or replaced database's record may matter to whoever looks into what happened: kept, renamed.
        const bool guardar = m_estado == EstadoRegistro::Danificado || m_estado == EstadoRegistro::Substituido;
        const QString destino = AoLado(m_arquivo, ".descartado-");
        QFile::remove(destino);
        const bool feito = guardar ? QFile::rename(arquivo, destino) : QFile::remove(arquivo);
        if (!feito)
            FalharNoRegistro(m_arquivo, "apagar", QStringLiteral("o sistema recusou"));
        ForcarPasta(Caminho(m_pasta));
    }
    esvaziar();
}
