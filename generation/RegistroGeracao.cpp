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

constexpr const char* kVersao = "VELMORA-GERACAO";
// The layout written now. A file of any other is reported, never guessed at.
constexpr const char* kLeiaute = "2";

std::string TextoDe(const db::Value& v)
{
    return v.isNull() ? std::string() : std::to_string(v.asInteger());
}

db::Value ValorDe(const std::string& s)
{
    return s.empty() ? db::Value() : db::Value::integer(std::stoll(s));
}

QString Caminho(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A note's line, applied to the run: the same whether it was just written or is read back.
void Aplicar(EstadoDaGeracao& geracao, const std::vector<std::string>& campos)
{
    if (campos.size() < 2)
        throw std::runtime_error("linha sem nota");
    const std::string& tipo = campos[0];
    const int numero = std::stoi(campos[1]);
    if (tipo != "NOTA"
        && std::none_of(geracao.notas().begin(), geracao.notas().end(),
            [numero](const NotaDoRegistro& n) { return n.numero == numero; }))
        throw std::runtime_error("nota desconhecida");
    if (tipo == "NOTA") {
        NotaDoRegistro n;
        n.numero = numero;
        n.geracao = campos.at(2);
        n.anexo = std::stoll(campos.at(3));
        n.total = ValorDoCampo(campos.at(4));
        const std::size_t produtos = std::stoul(campos.at(5));
        if (campos.size() != 6 + 2 * produtos)
            throw std::runtime_error("nota incompleta");
        for (std::size_t k = 0; k < produtos; ++k) {
            n.produtos.push_back(campos[6 + k]);
            n.itens.push_back(std::stoll(campos[6 + produtos + k]));
        }
        geracao.notaEmAndamento(std::move(n));
    } else if (tipo == "CADASTRADA") {
        geracao.notaCadastrada(numero);
    } else if (tipo == "INCERTA") {
        geracao.notaIncerta(numero);
    } else if (tipo == "SO-OPERADOR") {
        geracao.soOperador(numero);
    } else if (tipo == "NAO-CADASTRADA") {
        geracao.notaNaoCadastrada(numero);
    } else {
        throw std::runtime_error("linha desconhecida");
    }
}

// A name beside the record for a copy of it, with the time it was made.
QString AoLado(const std::string& arquivo, const char* porque)
{
    return Caminho(arquivo) + QString::fromLatin1(porque) + Agora().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

LeituraDoRegistro LerRegistro(std::string_view texto, const IdentidadeBanco& banco)
{
    LeituraDoRegistro r;
    const LinhasLidas leitura = LerLinhas(texto);
    // Damage in the middle is shown with whatever can still be read around it.
    const auto& linhas = leitura.noMeio ? leitura.todas : leitura.ate;
    std::size_t i = 0;
    std::string falta;
    auto linha = [&](const char* tipo, std::size_t minimo) -> const std::vector<std::string>* {
        if (i >= linhas.size() || linhas[i].empty() || linhas[i][0] != tipo || linhas[i].size() < minimo) {
            falta = std::string("falta ") + tipo;
            return nullptr;
        }
        return &linhas[i++];
    };
    EntradasGeracao entradas;
    std::string quando;
    std::vector<ProdutoSemNota> produtos;
    auto danificado = [&](std::string porque) {
        r.estado = EstadoRegistro::Danificado;
        r.problema = std::move(porque);
        r.geracao = EstadoDaGeracao(entradas, quando, produtos);
        return r;
    };
    const auto* versao = linha(kVersao, 2);
    if (!versao)
        return danificado(linhas.empty() ? "nenhuma linha inteira" : "não é um registro de geração");
    if ((*versao)[1] != kLeiaute)
        return danificado("versão " + (*versao)[1] + " do registro, desconhecida");
    const auto* dono = linha("BANCO", 3);
    if (!dono)
        return danificado(falta);
    if ((*dono)[1] != banco.arquivo)
        return r; // another database's, whose name shares this one's file name
    try {
        const auto* inicio = linha("INICIO", 2);
        // Every text box, then the profile, the note type and its CFOP, the regime, "Destacar ICMS" and the note
        // type's description.
        const auto* dados = inicio ? linha("DADOS", 1 + std::size(kCamposDaNota) + 6) : nullptr;
        const auto* cabecalho = dados ? linha("PRODUTOS", 2) : nullptr;
        if (!cabecalho)
            return danificado(falta);
        quando = (*inicio)[1];
        std::size_t c = 1;
        for (const CampoDaNota& campo : kCamposDaNota)
            entradas.nota.*campo.texto = (*dados)[c++];
        entradas.nota.perfil = (*dados)[c++] == "V" ? Perfil::Venda : Perfil::Transferencia;
        entradas.nota.codigoTipoNota = ValorDe((*dados)[c++]);
        entradas.nota.cfopMesmoEstado = ValorDe((*dados)[c++]);
        entradas.nota.regime = (*dados)[c++];
        entradas.destacarIcms = (*dados)[c++] == "1";
        entradas.nota.descricaoTipoNota = (*dados)[c++];
        const std::size_t total = std::stoul((*cabecalho)[1]);
        for (std::size_t p = 0; p < total; ++p) {
            const auto* produto = linha("P", 5);
            if (!produto)
                return danificado(falta);
            produtos.push_back(
                {(*produto)[1], (*produto)[2], ValorDoCampo((*produto)[3]), ValorDoCampo((*produto)[4])});
        }
    } catch (const std::exception& erro) {
        return danificado(erro.what());
    }
    r.geracao = EstadoDaGeracao(std::move(entradas), std::move(quando), std::move(produtos));
    // What can be read of the notes is kept even when the file is damaged: the operator may save the list.
    std::string problemaDasNotas;
    bool completo = true;
    for (; i < linhas.size(); ++i) {
        try {
            Aplicar(r.geracao, linhas[i]);
        } catch (const std::exception& erro) {
            completo = false;
            if (problemaDasNotas.empty())
                problemaDasNotas = erro.what();
        }
    }
    if (leitura.noMeio || !completo) {
        r.estado = EstadoRegistro::Danificado;
        r.problema = leitura.noMeio ? "uma linha danificada no meio dele" : problemaDasNotas;
        return r;
    }
    if ((*dono)[2] != banco.criacao) {
        r.estado = EstadoRegistro::Substituido;
        r.problema = "o banco de dados foi criado de novo desde a geração (em " + banco.criacao + ", antes "
            + (*dono)[2] + "): foi restaurado de uma cópia, e as notas que o registro lista podem faltar nele";
        return r;
    }
    r.estado = EstadoRegistro::Aberto;
    if (leitura.rasgada)
        r.cortarEm = leitura.fimDasValidas;
    return r;
}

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
    if (!posse->tomar())
        return false;
    m_posse = std::move(posse);
    return true;
}

bool RegistroGeracao::assumido() const
{
    return m_posse && m_posse->tomada();
}

void RegistroGeracao::largar() noexcept
{
    m_posse.reset();
}

void RegistroGeracao::iniciar(const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos)
{
    CriarPastaDoRegistro(m_pasta);
    std::string texto = LinhaComSoma({kVersao, kLeiaute}) + LinhaComSoma({"BANCO", m_banco.arquivo, m_banco.criacao});
    const std::string quando = AgoraLocal();
    texto += LinhaComSoma({"INICIO", quando});
    std::vector<std::string> dados {"DADOS"};
    for (const CampoDaNota& campo : kCamposDaNota)
        dados.push_back(entradas.nota.*campo.texto);
    dados.push_back(entradas.nota.perfil == Perfil::Venda ? "V" : "T");
    dados.push_back(TextoDe(entradas.nota.codigoTipoNota));
    dados.push_back(TextoDe(entradas.nota.cfopMesmoEstado));
    dados.push_back(entradas.nota.regime);
    dados.push_back(entradas.destacarIcms ? "1" : "0");
    dados.push_back(entradas.nota.descricaoTipoNota);
    texto += LinhaComSoma(dados);
    texto += LinhaComSoma({"PRODUTOS", std::to_string(produtos.size())});
    for (const auto& p : produtos)
        texto += LinhaComSoma({"P", p.codigo, p.nome, CampoDeValor(p.estoque), CampoDeValor(p.valorUnitario)});

    // A new file, on disk before it takes the old one's place: the record is the old run's or the new one's, whole.
    QSaveFile novo(Caminho(m_arquivo));
    if (!novo.open(QIODevice::WriteOnly))
        FalharNoRegistro(m_arquivo, "criar", novo.errorString());
    if (novo.write(texto.data(), static_cast<qint64>(texto.size())) != static_cast<qint64>(texto.size())
        || !ForcarArquivo(novo))
        FalharNoRegistro(m_arquivo, "gravar", novo.errorString());
    if (!novo.commit())
        FalharNoRegistro(m_arquivo, "substituir", novo.errorString());
    ForcarPasta(Caminho(m_pasta));

    m_geracao = EstadoDaGeracao(entradas, quando, std::move(produtos));
    m_estado = EstadoRegistro::Aberto;
    m_problema.clear();
}

void RegistroGeracao::acrescentar(const std::vector<std::string>& campos, bool forcar)
{
    if (m_estado != EstadoRegistro::Aberto)
        throw std::logic_error("registro sem geração aberta");
    AcrescentarAoArquivo(m_arquivo, LinhaComSoma(campos), forcar);
    Aplicar(m_geracao, campos);
}

void RegistroGeracao::notaEmAndamento(int numero, const std::string& geracao, std::int64_t anexo,
    std::vector<std::string> produtos, std::vector<std::int64_t> itens, Currency total)
{
    if (itens.size() != produtos.size())
        throw std::logic_error("uma nota tem um item por produto");
    std::vector<std::string> campos {"NOTA", std::to_string(numero), geracao, std::to_string(anexo),
        CampoDeValor(total), std::to_string(produtos.size())};
    campos.insert(campos.end(), produtos.begin(), produtos.end());
    for (std::int64_t item : itens)
        campos.push_back(std::to_string(item));
    acrescentar(campos, true);
}

void RegistroGeracao::notaCadastrada(int numero)
{
    // Not forced: if a power cut takes it, the note reads as under way, and the database tells the same.
    acrescentar({"CADASTRADA", std::to_string(numero)}, false);
}

void RegistroGeracao::notaNaoCadastrada(int numero)
{
    // On disk before the register is cleared: after that its items could no longer tell.
    acrescentar({"NAO-CADASTRADA", std::to_string(numero)}, true);
}

void RegistroGeracao::notaIncerta(int numero)
{
    acrescentar({"INCERTA", std::to_string(numero)}, true);
}

void RegistroGeracao::soOperador(int numero)
{
    acrescentar({"SO-OPERADOR", std::to_string(numero)}, true);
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
