#include "generation/RegistroGeracao.h"

#include "generation/Disco.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSysInfo>

#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace {

constexpr const char* kVersao = "VELMORA-GERACAO";
// The layout written now. A file of any other is reported, never guessed at.
constexpr const char* kLeiaute = "2";

std::uint32_t Crc32(std::string_view texto)
{
    static const auto tabela = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : texto)
        crc = tabela[(crc ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string Escapar(const std::string& campo)
{
    std::string s;
    s.reserve(campo.size());
    for (char c : campo) {
        switch (c) {
        case '\\':
            s += "\\\\";
            break;
        case '\t':
            s += "\\t";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        default:
            s += c;
        }
    }
    return s;
}

std::string Desescapar(std::string_view campo)
{
    std::string s;
    s.reserve(campo.size());
    for (std::size_t i = 0; i < campo.size(); ++i) {
        if (campo[i] != '\\' || i + 1 == campo.size()) {
            s += campo[i];
            continue;
        }
        const char c = campo[++i];
        s += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return s;
}

// One line of the file: the fields, then the checksum of what precedes it.
std::string Linha(const std::vector<std::string>& campos)
{
    std::string linha;
    for (const auto& c : campos)
        linha += Escapar(c) + '\t';
    char soma[9];
    std::snprintf(soma, sizeof soma, "%08x", Crc32(linha));
    return linha + soma + '\n';
}

// The fields of a line whose checksum matches; none for a line cut short or garbled.
std::optional<std::vector<std::string>> Campos(std::string_view linha)
{
    if (linha.size() < 9 || linha[linha.size() - 9] != '\t')
        return std::nullopt;
    const std::string_view corpo = linha.substr(0, linha.size() - 8);
    char soma[9];
    std::snprintf(soma, sizeof soma, "%08x", Crc32(corpo));
    if (linha.substr(linha.size() - 8) != soma)
        return std::nullopt;
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < corpo.size(); ++i)
        if (corpo[i] == '\t') {
            campos.push_back(Desescapar(corpo.substr(inicio, i - inicio)));
            inicio = i + 1;
        }
    return campos;
}

std::string Texto(Currency v)
{
    return std::to_string(v.units());
}

Currency Valor(const std::string& s)
{
    return Currency::fromUnits(std::stoll(s));
}

std::string TextoDe(const db::Value& v)
{
    return v.isNull() ? std::string() : std::to_string(v.asInteger());
}

db::Value ValorDe(const std::string& s)
{
    return s.empty() ? db::Value() : db::Value::integer(std::stoll(s));
}

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

[[noreturn]] void Falhar(const std::string& arquivo, const char* oQue, const QString& motivo)
{
    throw std::runtime_error(
        std::string("Não foi possível ") + oQue + " o registro da geração em " + arquivo + ": " + motivo.toStdString());
}

void CriarPasta(const std::string& pasta)
{
    if (!QDir().mkpath(Q(pasta)))
        throw std::runtime_error(
            "Não foi possível criar a pasta do registro da geração, " + pasta + ": o sistema recusou");
}

// One line added at the end of `arquivo`, forced to disk when asked. A line written in part would read as damage
// in the middle once another follows: the file goes back to what it was.
void Acrescentar(const std::string& arquivo, const std::string& linha, bool forcar)
{
    QFile f(Q(arquivo));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        Falhar(arquivo, "abrir", f.errorString());
    const qint64 antes = f.size();
    if (f.write(linha.data(), static_cast<qint64>(linha.size())) != static_cast<qint64>(linha.size()) || !f.flush()) {
        const QString motivo = f.errorString();
        f.resize(antes);
        Falhar(arquivo, "gravar", motivo);
    }
    if (forcar && !ForcarArquivo(f))
        Falhar(arquivo, "gravar", f.errorString());
}

std::string Agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

// The lines of a file: the whole ones whose checksum matches, and where the damage is, if any.
struct Leitura
{
    std::vector<std::vector<std::string>> linhas; // up to the first bad one
    std::vector<std::vector<std::string>> todas; // every good one
    std::size_t fimDasValidas = 0; // bytes up to the end of the last good line
    bool rasgada = false; // something after the last good line: a power cut's torn tail
    bool noMeio = false; // a bad line with good lines after it: not a power cut
};

Leitura Ler(const QByteArray& texto)
{
    Leitura l;
    std::size_t inicio = 0;
    const std::size_t tamanho = static_cast<std::size_t>(texto.size());
    const std::string_view tudo(texto.constData(), tamanho);
    bool estragada = false;
    while (inicio < tamanho) {
        const std::size_t fim = tudo.find('\n', inicio);
        if (fim == std::string_view::npos) {
            l.rasgada = true; // the last line, cut short
            break;
        }
        auto campos = Campos(tudo.substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (!campos) {
            estragada = true;
            continue;
        }
        l.todas.push_back(*campos);
        if (estragada) {
            l.noMeio = true;
            continue;
        }
        l.linhas.push_back(std::move(*campos));
        l.fimDasValidas = inicio;
    }
    l.rasgada = l.rasgada || estragada;
    return l;
}

} // namespace

std::string ArquivoDoRegistro(const std::string& pasta, const IdentidadeBanco& banco)
{
    // FNV-1a: a stable name that needs no escaping, whatever the path holds.
    std::uint64_t h = 1469598103934665603ull;
    for (char c : banco.arquivo) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char nome[40];
    std::snprintf(nome, sizeof nome, "geracao-%016llx.txt", static_cast<unsigned long long>(h));
    return QDir(Q(pasta)).filePath(QString::fromLatin1(nome)).toStdString();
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
    m_entradas = {};
    m_quando.clear();
    m_produtos.clear();
    m_notas.clear();
}

bool RegistroGeracao::carregar()
{
    esvaziar();
    QFile arquivo(Q(m_arquivo));
    if (!arquivo.exists())
        return false;
    auto danificado = [&](const std::string& porque) {
        m_estado = EstadoRegistro::Danificado;
        m_problema = "o arquivo " + m_arquivo + " está danificado (" + porque + ")";
        return false;
    };
    if (!arquivo.open(QIODevice::ReadOnly))
        return danificado("não pôde ser aberto: " + arquivo.errorString().toStdString());
    const QByteArray texto = arquivo.readAll();
    arquivo.close();
    const Leitura leitura = Ler(texto);
    // Damage in the middle is shown with whatever can still be read around it.
    const auto& linhas = leitura.noMeio ? leitura.todas : leitura.linhas;
    std::size_t i = 0;
    std::string falta;
    auto linha = [&](const char* tipo, std::size_t minimo) -> const std::vector<std::string>* {
        if (i >= linhas.size() || linhas[i].empty() || linhas[i][0] != tipo || linhas[i].size() < minimo) {
            falta = std::string("falta ") + tipo;
            return nullptr;
        }
        return &linhas[i++];
    };
    const auto* versao = linha(kVersao, 2);
    if (!versao)
        return danificado(linhas.empty() ? "nenhuma linha inteira" : "não é um registro de geração");
    if ((*versao)[1] != kLeiaute)
        return danificado("versão " + (*versao)[1] + " do registro, desconhecida");
    const auto* banco = linha("BANCO", 3);
    if (!banco)
        return danificado(falta);
    if ((*banco)[1] != m_banco.arquivo)
        return false; // another database's, whose name shares this one's file name
    bool completo = true;
    try {
        const auto* inicio = linha("INICIO", 2);
        // Every text box, then the profile, the note type and its CFOP, the regime, "Destacar ICMS" and the note
        // type's description.
        const auto* dados = inicio ? linha("DADOS", 1 + std::size(kCamposDaNota) + 6) : nullptr;
        const auto* produtos = dados ? linha("PRODUTOS", 2) : nullptr;
        if (!produtos)
            return danificado(falta);
        m_quando = (*inicio)[1];
        std::size_t c = 1;
        for (const CampoDaNota& campo : kCamposDaNota)
            m_entradas.nota.*campo.texto = (*dados)[c++];
        m_entradas.nota.perfil = (*dados)[c++] == "V" ? Perfil::Venda : Perfil::Transferencia;
        m_entradas.nota.codigoTipoNota = ValorDe((*dados)[c++]);
        m_entradas.nota.cfopMesmoEstado = ValorDe((*dados)[c++]);
        m_entradas.nota.regime = (*dados)[c++];
        m_entradas.destacarIcms = (*dados)[c++] == "1";
        m_entradas.nota.descricaoTipoNota = (*dados)[c++];
        const std::size_t total = std::stoul((*produtos)[1]);
        for (std::size_t p = 0; p < total; ++p) {
            const auto* produto = linha("P", 5);
            if (!produto)
                return danificado(falta);
            m_produtos.push_back({(*produto)[1], (*produto)[2], Valor((*produto)[3]), Valor((*produto)[4])});
        }
    } catch (const std::exception& erro) {
        return danificado(erro.what());
    }
    // What can be read of the notes is kept even when the file is damaged: the operator may save the list.
    std::string problemaDasNotas;
    for (; i < linhas.size(); ++i) {
        try {
            aplicar(linhas[i]);
        } catch (const std::exception& erro) {
            completo = false;
            if (problemaDasNotas.empty())
                problemaDasNotas = erro.what();
        }
    }
    if (leitura.noMeio || !completo)
        return danificado(leitura.noMeio ? "uma linha danificada no meio dele" : problemaDasNotas);
    if ((*banco)[2] != m_banco.criacao) {
        m_estado = EstadoRegistro::Substituido;
        m_problema = "o banco de dados foi criado de novo desde a geração (em " + m_banco.criacao + ", antes "
            + (*banco)[2] + "): foi restaurado de uma cópia, e as notas que o registro lista podem faltar nele";
        return false;
    }
    // A power cut's torn tail goes, so that the lines added from now on are read; the file as it was stays beside.
    if (leitura.rasgada) {
        const QString copia = Q(m_arquivo) + QStringLiteral(".antes-do-reparo-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::remove(copia);
        if (!QFile::copy(Q(m_arquivo), copia))
            Falhar(m_arquivo, "copiar", QStringLiteral("cópia para ") + copia + QStringLiteral(" recusada"));
        QFile reparo(Q(m_arquivo));
        if (!reparo.resize(static_cast<qint64>(leitura.fimDasValidas)))
            Falhar(m_arquivo, "reparar", reparo.errorString());
        m_copiaDoReparo = copia.toStdString();
    }
    m_estado = EstadoRegistro::Aberto;
    return true;
}

void RegistroGeracao::aplicar(const std::vector<std::string>& campos)
{
    if (campos.size() < 2)
        throw std::runtime_error("linha sem nota");
    const std::string& tipo = campos[0];
    const int numero = std::stoi(campos[1]);
    if (tipo == "NOTA") {
        NotaDoRegistro n;
        n.numero = numero;
        n.geracao = campos.at(2);
        n.anexo = std::stoll(campos.at(3));
        n.total = Valor(campos.at(4));
        const std::size_t produtos = std::stoul(campos.at(5));
        if (campos.size() != 6 + 2 * produtos)
            throw std::runtime_error("nota incompleta");
        for (std::size_t k = 0; k < produtos; ++k) {
            n.produtos.push_back(campos[6 + k]);
            n.itens.push_back(std::stoll(campos[6 + produtos + k]));
        }
        m_notas.push_back(std::move(n));
        return;
    }
    NotaDoRegistro* n = nota(numero);
    if (!n)
        throw std::runtime_error("nota desconhecida");
    if (tipo == "CADASTRADA")
        n->situacao = SituacaoNota::Cadastrada;
    else if (tipo == "INCERTA")
        n->situacao = SituacaoNota::Incerta;
    else if (tipo == "SO-OPERADOR")
        n->soOperador = true;
    else if (tipo == "NAO-CADASTRADA")
        m_notas.erase(m_notas.begin() + (n - m_notas.data()));
    else
        throw std::runtime_error("linha desconhecida");
}

NotaDoRegistro* RegistroGeracao::nota(int numero)
{
    for (auto& n : m_notas)
        if (n.numero == numero)
            return &n;
    return nullptr;
}

std::vector<ProdutoSemNota> RegistroGeracao::produtosCom(
    const std::unordered_set<std::string>& codigos, bool dentre) const
{
    std::vector<ProdutoSemNota> v;
    for (const auto& p : m_produtos)
        if (codigos.count(p.codigo) == (dentre ? 1u : 0u))
            v.push_back(p);
    return v;
}

std::vector<ProdutoSemNota> RegistroGeracao::restantes() const
{
    std::unordered_set<std::string> emNotas;
    for (const auto& n : m_notas)
        emNotas.insert(n.produtos.begin(), n.produtos.end());
    return produtosCom(emNotas, false);
}

std::size_t RegistroGeracao::produtosEmNotas() const
{
    std::size_t total = 0;
    for (const auto& n : m_notas)
        if (n.situacao == SituacaoNota::Cadastrada)
            total += n.produtos.size();
    return total;
}

std::size_t RegistroGeracao::notasCadastradas() const
{
    std::size_t total = 0;
    for (const auto& n : m_notas)
        total += n.situacao == SituacaoNota::Cadastrada;
    return total;
}

Currency RegistroGeracao::totalCadastrado() const
{
    Currency total;
    for (const auto& n : m_notas)
        if (n.situacao == SituacaoNota::Cadastrada)
            total += n.total;
    return total;
}

std::vector<NotaDoRegistro> RegistroGeracao::pendentes() const
{
    std::vector<NotaDoRegistro> v;
    for (const auto& n : m_notas)
        if (n.situacao != SituacaoNota::Cadastrada)
            v.push_back(n);
    return v;
}

std::vector<ProdutoSemNota> RegistroGeracao::produtosDa(const NotaDoRegistro& nota) const
{
    return produtosCom({nota.produtos.begin(), nota.produtos.end()}, true);
}

EntradasGeracao RegistroGeracao::continuacao() const
{
    EntradasGeracao e = m_entradas;
    e.produtos.emplace();
    for (const auto& p : restantes())
        e.produtos->push_back(p.codigo);
    e.primeiraNota = proximaNota();
    return e;
}

namespace {

// Whether a lock file's machine name is this machine's. On Windows the lock names it as the environment does
// (upper case), elsewhere as the system's host name; names of machines are read without case.
bool EstaMaquina(const QString& nome)
{
    return nome.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
        || nome.compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The lock file of the record `registro`, held by this process. The system's lock tells a live holder by its process
// number, and this process's own number counts as live; the lock files this process holds are listed, so that one
// naming this process and not listed is known to be a dead process's whose number came back to this one.
struct TravaDoRegistro
{
    explicit TravaDoRegistro(const std::string& registro)
        : registro(registro)
        , arquivo(QFileInfo(Q(registro) + QStringLiteral(".trava")).absoluteFilePath())
        , trava(arquivo)
    {
        // Only a dead process's lock is stale, however old a live one's is: a window may offer a run for days.
        trava.setStaleLockTime(0);
    }
    ~TravaDoRegistro()
    {
        if (!trava.isLocked())
            return;
        trava.unlock();
        const std::lock_guard<std::mutex> guarda(s_mutex);
        s_destaProcesso.erase(arquivo);
    }

    bool tomar()
    {
        const std::lock_guard<std::mutex> guarda(s_mutex);
        if (s_destaProcesso.count(arquivo))
            return false;
        bool tomada = trava.tryLock(0);
        qint64 pid = 0;
        QString maquina;
        QString programa;
        if (!tomada && trava.error() == QLockFile::LockFailedError && trava.getLockInfo(&pid, &maquina, &programa)
            && pid == QCoreApplication::applicationPid() && EstaMaquina(maquina) && trava.removeStaleLockFile())
            tomada = trava.tryLock(0);
        if (tomada)
            s_destaProcesso.insert(arquivo);
        else if (trava.error() != QLockFile::LockFailedError)
            // Not another window's: the file could not be made at all.
            Falhar(registro, "travar", QStringLiteral("o sistema recusou criar ") + arquivo);
        return tomada;
    }

    const std::string registro;
    const QString arquivo;
    QLockFile trava;
    static std::mutex s_mutex;
    static std::set<QString> s_destaProcesso;
};

std::mutex TravaDoRegistro::s_mutex;
std::set<QString> TravaDoRegistro::s_destaProcesso;

bool RegistroGeracao::assumir()
{
    if (assumido())
        return true;
    CriarPasta(m_pasta);
    auto trava = std::make_unique<TravaDoRegistro>(m_arquivo);
    if (!trava->tomar())
        return false;
    m_trava = std::move(trava);
    return true;
}

bool RegistroGeracao::assumido() const
{
    return m_trava && m_trava->trava.isLocked();
}

void RegistroGeracao::largar() noexcept
{
    m_trava.reset();
}

void RegistroGeracao::iniciar(const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos)
{
    CriarPasta(m_pasta);
    std::string texto = Linha({kVersao, kLeiaute}) + Linha({"BANCO", m_banco.arquivo, m_banco.criacao});
    const std::string quando = Agora();
    texto += Linha({"INICIO", quando});
    std::vector<std::string> dados {"DADOS"};
    for (const CampoDaNota& campo : kCamposDaNota)
        dados.push_back(entradas.nota.*campo.texto);
    dados.push_back(entradas.nota.perfil == Perfil::Venda ? "V" : "T");
    dados.push_back(TextoDe(entradas.nota.codigoTipoNota));
    dados.push_back(TextoDe(entradas.nota.cfopMesmoEstado));
    dados.push_back(entradas.nota.regime);
    dados.push_back(entradas.destacarIcms ? "1" : "0");
    dados.push_back(entradas.nota.descricaoTipoNota);
    texto += Linha(dados);
    texto += Linha({"PRODUTOS", std::to_string(produtos.size())});
    for (const auto& p : produtos)
        texto += Linha({"P", p.codigo, p.nome, Texto(p.estoque), Texto(p.valorUnitario)});

    // A new file, on disk before it takes the old one's place: the record is the old run's or the new one's, whole.
    QSaveFile novo(Q(m_arquivo));
    if (!novo.open(QIODevice::WriteOnly))
        Falhar(m_arquivo, "criar", novo.errorString());
    if (novo.write(texto.data(), static_cast<qint64>(texto.size())) != static_cast<qint64>(texto.size())
        || !ForcarArquivo(novo))
        Falhar(m_arquivo, "gravar", novo.errorString());
    if (!novo.commit())
        Falhar(m_arquivo, "substituir", novo.errorString());
    ForcarPasta(Q(m_pasta));

    m_entradas = entradas;
    m_entradas.produtos.reset();
    m_quando = quando;
    m_produtos = std::move(produtos);
    m_notas.clear();
    m_estado = EstadoRegistro::Aberto;
    m_problema.clear();
}

void RegistroGeracao::acrescentar(const std::vector<std::string>& campos, bool forcar)
{
    if (m_estado != EstadoRegistro::Aberto)
        throw std::logic_error("registro sem geração aberta");
    Acrescentar(m_arquivo, Linha(campos), forcar);
    aplicar(campos);
}

void RegistroGeracao::notaEmAndamento(int numero, const std::string& geracao, std::int64_t anexo,
    std::vector<std::string> produtos, std::vector<std::int64_t> itens, Currency total)
{
    if (itens.size() != produtos.size())
        throw std::logic_error("uma nota tem um item por produto");
    std::vector<std::string> campos {
        "NOTA", std::to_string(numero), geracao, std::to_string(anexo), Texto(total), std::to_string(produtos.size())};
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
    const QString arquivo = Q(m_arquivo);
    if (QFile::exists(arquivo)) {
        // A damaged or replaced database's record may matter to whoever looks into what happened: kept, renamed.
        const bool guardar = m_estado == EstadoRegistro::Danificado || m_estado == EstadoRegistro::Substituido;
        const QString destino = arquivo + QStringLiteral(".descartado-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::remove(destino);
        const bool feito = guardar ? QFile::rename(arquivo, destino) : QFile::remove(arquivo);
        if (!feito)
            Falhar(m_arquivo, "apagar", QStringLiteral("o sistema recusou"));
        ForcarPasta(Q(m_pasta));
    }
    esvaziar();
}

std::string AgoraLocal()
{
    return Agora();
}

HistoricoGeracoes::HistoricoGeracoes(std::string pasta, const IdentidadeBanco& banco)
    : m_pasta(std::move(pasta))
{
    std::string registro = ArquivoDoRegistro(m_pasta, banco);
    const std::size_t nome = registro.rfind("geracao-");
    m_arquivo = registro.replace(nome, std::string("geracao-").size(), "historico-");
}

std::vector<GeracaoConcluida> HistoricoGeracoes::ler() const
{
    std::vector<GeracaoConcluida> v;
    QFile arquivo(Q(m_arquivo));
    if (!arquivo.open(QIODevice::ReadOnly))
        return v;
    const Leitura leitura = Ler(arquivo.readAll());
    for (const auto& c : leitura.todas) {
        if (c.size() != 9 || c[0] != "CONCLUIDA")
            continue;
        try {
            v.push_back({c[1], c[2], c[3], c[4] == "V" ? Perfil::Venda : Perfil::Transferencia, c[5], std::stoul(c[6]),
                std::stoul(c[7]), Valor(c[8])});
        } catch (const std::exception&) {
        }
    }
    return v;
}

void HistoricoGeracoes::acrescentar(const GeracaoConcluida& g)
{
    CriarPasta(m_pasta);
    // After a line a power cut tore, a new one starts on a line of its own.
    bool novaLinha = false;
    QFile arquivo(Q(m_arquivo));
    if (arquivo.open(QIODevice::ReadOnly))
        novaLinha = arquivo.size() > 0 && arquivo.seek(arquivo.size() - 1) && arquivo.read(1) != "\n";
    Acrescentar(m_arquivo,
        std::string(novaLinha ? "\n" : "")
            + Linha({"CONCLUIDA", g.quando, g.destinatario, g.cnpj, g.perfil == Perfil::Venda ? "V" : "T", g.tipoNota,
                std::to_string(g.notas), std::to_string(g.produtos), Texto(g.total)}),
        true);
}
