/*
 * Keeps a run's record in a text file that survives a crash, and mirrors it in memory. Starting a
 * run writes a new file with the inputs and the products; after that each event of a note is one
 * checksummed line added at the end. Loading reads the valid lines back and replays the events
 * through the same method that applies them when they are added, so a reloaded record matches the
 * live one. What remains for a continuation is derived from the products and notes in memory.
 * Notes left undecided are settled at the end of the file, by asking the database about their
 * items.
 */
#include "generation/RegistroGeracao.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace {

// Tag of the first line; carregar reports a file that opens with anything else as unreadable.
constexpr const char* kVersao = "VELMORA-GERACAO";

// The common reflected CRC-32, its table built on the first call: "123456789" gives cbf43926. The
// cast to unsigned char matters, since a negative char would spread its sign bits into the value.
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

// Leaves no raw tab or line break in a field, so both can serve as separators. The backslash is
// doubled too, which keeps a typed "\t" (written "\\t") apart from a real tab (written "\t").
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

// Undoes Escapar in a single pass, left to right: "\\t" gives a backslash and a "t", where
// separate replacements could produce a tab. A lone backslash at the end is kept as it is.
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
    // A tab follows every field, the last one included; Campos depends on it both to find the
    // checksum and to close the last field.
    for (const auto& c : campos)
        linha += Escapar(c) + '\t';
    char soma[9];
    std::snprintf(soma, sizeof soma, "%08x", Crc32(linha));
    return linha + soma + '\n';
}

// The fields of a line whose checksum matches; none for a line cut short or garbled.
std::optional<std::vector<std::string>> Campos(std::string_view linha)
{
    // The shortest line is a tab and the eight digits of the checksum, hence 9.
    if (linha.size() < 9 || linha[linha.size() - 9] != '\t')
        return std::nullopt;
    // The final tab stays in the body, because Linha counted it in the checksum.
    const std::string_view corpo = linha.substr(0, linha.size() - 8);
    char soma[9];
    std::snprintf(soma, sizeof soma, "%08x", Crc32(corpo));
    if (linha.substr(linha.size() - 8) != soma)
        return std::nullopt;
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    // A field is taken at each tab, so empty ones keep their place: "A", tab, tab, "B", tab gives
    // three fields, the second empty.
    for (std::size_t i = 0; i < corpo.size(); ++i)
        if (corpo[i] == '\t') {
            campos.push_back(Desescapar(corpo.substr(inicio, i - inicio)));
            inicio = i + 1;
        }
    return campos;
}

// Reads errno for the reason, so it must be called before anything else can change it.
[[noreturn]] void Falhar(const std::string& arquivo, const char* oQue)
{
    throw std::runtime_error(std::string("Não foi possível ") + oQue + " o registro da geração em " + arquivo + ": "
        + std::strerror(errno));
}

// False, with errno, when the system refuses.
bool EscreverTudo(int fd, const std::string& texto)
{
    std::size_t feito = 0;
    while (feito < texto.size()) {
        // A write may take only part of the text, so the loop goes on from where it stopped; one
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes the file and fails with the error that stopped the work on it.
[[noreturn]] void FecharEFalhar(int fd, const std::string& arquivo, const char* oQue)
{
    // Closing may set errno itself and hide the real cause, so the value is put back before the
    // message is built.
    const int erro = errno;
    ::close(fd);
    errno = erro;
    Falhar(arquivo, oQue);
}

// A rename is on disk only once its folder is.
void ForcarPasta(const std::string& pasta)
{
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Creates each level in turn: for "/a/b" the empty prefix is skipped, then "/a" and "/a/b" are
// made. A level that already exists is no error, and new ones are open to their owner alone.
void CriarPasta(const std::string& pasta)
{
    std::string parcial;
    std::size_t i = 0;
    while (i <= pasta.size()) {
        const std::size_t fim = pasta.find('/', i);
        parcial = pasta.substr(0, fim == std::string::npos ? pasta.size() : fim);
        if (!parcial.empty() && ::mkdir(parcial.c_str(), 0700) != 0 && errno != EEXIST)
            Falhar(pasta, "criar a pasta d");
        if (fim == std::string::npos)
            break;
        i = fim + 1;
    }
}

// Stored as the whole number of units, so no rounding or decimal sign comes between writing and
// reading; Valor is the inverse.
std::string Texto(Currency v)
{
    return std::to_string(v.units());
}

// Throws on text that is no number, which carregar turns into an unreadable record.
Currency Valor(const std::string& s)
{
    return Currency::fromUnits(std::stoll(s));
}

std::string Agora()
{
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    localtime_r(&t, &local);
    char texto[32];
    std::strftime(texto, sizeof texto, "%Y-%m-%d %H:%M", &local);
    return texto;
}

// Null becomes an empty field and zero becomes "0"; ValorDe relies on that difference to give null
// back.
std::string TextoDe(const db::Value& v)
{
    return v.isNull() ? std::string() : std::to_string(v.asInteger());
}

db::Value ValorDe(const std::string& s)
{
    return s.empty() ? db::Value() : db::Value::integer(std::stoll(s));
}


} // namespace

std::string ArquivoDoRegistro(const std::string& pasta, const std::string& servidor, const std::string& caminho)
{
    // FNV-1a: a stable name that needs no escaping, whatever the path holds.
    std::uint64_t h = 1469598103934665603ull;
    // The line break between the two parts keeps "ab" + "c" from hashing like "a" + "bc".
    for (char c : servidor + '\n' + caminho) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char nome[40];
    std::snprintf(nome, sizeof nome, "geracao-%016llx.txt", static_cast<unsigned long long>(h));
    return pasta + (pasta.empty() || pasta.back() == '/' ? "" : "/") + nome;
}

// Members are initialised in the order the class declares them, not the order here, so m_arquivo
// must be declared after the three it is built from. The parameters have been moved from by then,
// which is why it reads the members.
RegistroGeracao::RegistroGeracao(std::string pasta, std::string servidor, std::string caminho)
    : m_pasta(std::move(pasta))
    , m_servidor(std::move(servidor))
    , m_caminho(std::move(caminho))
    , m_arquivo(ArquivoDoRegistro(m_pasta, m_servidor, m_caminho))
{
}

// False with m_problema empty means there is no file or it belongs to another database; false with
// m_problema set means it could not be understood. The state of an earlier load is cleared first,
// so nothing of it survives either way.
bool RegistroGeracao::carregar()
{
    m_aberto = false;
    m_problema.clear();
    m_entradas = {};
    m_quando.clear();
    m_produtos.clear();
    m_notas.clear();
    std::ifstream in(m_arquivo, std::ios::binary);
    if (!in)
        return false;
    std::stringstream conteudo;
    conteudo << in.rdbuf();
    const std::string texto = conteudo.str();
    std::vector<std::vector<std::string>> linhas;
    std::size_t inicio = 0;
    // Offset just past the last whole line; what lies beyond it is cut off once the rest has been
    // understood.
    std::size_t fimDasValidas = 0;
    while (inicio < texto.size()) {
        const std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos)
            break; // the last line, cut short
        auto campos = Campos(std::string_view(texto).substr(inicio, fim - inicio));
        if (!campos)
            break; // a line garbled by a power cut: nothing after it was written whole either
        linhas.push_back(std::move(*campos));
        inicio = fim + 1;
        fimDasValidas = inicio;
    }
    try {
        std::size_t i = 0;
        // Takes the next line if it has the expected tag and at least `minimo` fields, tag
        // included, and otherwise throws. The references it returns stay valid because `linhas` no
        // longer changes.
        auto linha = [&](const char* tipo, std::size_t minimo) -> const std::vector<std::string>& {
            if (i >= linhas.size() || linhas[i].empty() || linhas[i][0] != tipo || linhas[i].size() < minimo)
                throw std::runtime_error(std::string("falta ") + tipo);
            return linhas[i++];
        };
        linha(kVersao, 2);
        const auto& banco = linha("BANCO", 3);
        // The file name carries only a hash of server and path, so the real values are compared
        // here.
        if (banco[1] != m_servidor || banco[2] != m_caminho)
            return false;
        m_quando = linha("INICIO", 2)[1];
        // Every text box, then the profile, the note type and its CFOP, the regime and "Destacar ICMS".
        const auto& dados = linha("DADOS", 1 + std::size(kCamposDaNota) + 5);
        // Field 0 is the tag. From here on the order must be exactly the one iniciar writes, since
        // the fields carry no names.
        std::size_t c = 1;
        for (const CampoDaNota& campo : kCamposDaNota)
            m_entradas.nota.*campo.texto = dados[c++];
        m_entradas.nota.perfil = dados[c++] == "V" ? Perfil::Venda : Perfil::Transferencia;
        m_entradas.nota.codigoTipoNota = ValorDe(dados[c++]);
        m_entradas.nota.cfopMesmoEstado = ValorDe(dados[c++]);
        m_entradas.nota.regime = dados[c++];
        m_entradas.destacarIcms = dados[c++] == "1";
        // The count marks where the products end and the events begin; a file cut short inside the
        // list fails for want of a "P" line.
        const std::size_t total = std::stoul(linha("PRODUTOS", 2)[1]);
        for (std::size_t p = 0; p < total; ++p) {
            const auto& produto = linha("P", 5);
            m_produtos.push_back({produto[1], produto[2], Valor(produto[3]), Valor(produto[4])});
        }
        // The remaining lines are events, replayed in the order they happened.
        for (; i < linhas.size(); ++i)
            aplicar(linhas[i]);
    } catch (const std::exception& erro) {
        m_problema = std::string("o arquivo ") + m_arquivo + " não pôde ser lido (" + erro.what() + ")";
        m_notas.clear();
        m_produtos.clear();
        return false;
    }
    // What a power cut left after the last whole line goes, so that the lines added from now on are read.
    if (fimDasValidas < texto.size() && ::truncate(m_arquivo.c_str(), static_cast<off_t>(fimDasValidas)) != 0)
        Falhar(m_arquivo, "reparar");
    m_aberto = true;
    return true;
}

// Changes the notes in memory by one event, whether just written by acrescentar or read back by
// carregar. Throws on an event it can't place.
void RegistroGeracao::aplicar(const std::vector<std::string>& campos)
{
    if (campos.size() < 2)
        throw std::runtime_error("linha sem nota");
    const std::string& tipo = campos[0];
    const int numero = std::stoi(campos[1]);
    if (tipo == "NOTA") {
        NotaDoRegistro n;
        n.numero = numero;
        n.total = Valor(campos.at(2));
        const std::size_t produtos = std::stoul(campos.at(3));
        // After tag, number, total and count come all the codes and then all the items. With 2
        // products that makes 8 fields: codes in 4 and 5, items in 6 and 7.
        if (campos.size() != 4 + 2 * produtos)
            throw std::runtime_error("nota incompleta");
        for (std::size_t k = 0; k < produtos; ++k) {
            n.produtos.push_back(campos[4 + k]);
            n.itens.push_back(std::stoll(campos[4 + produtos + k]));
        }
        m_notas.push_back(std::move(n));
        return;
    }
    // Every other event refers to a note whose "NOTA" line came earlier.
    NotaDoRegistro* n = nota(numero);
    if (!n)
        throw std::runtime_error("nota desconhecida");
    // A note not registered is removed altogether, which returns its products to restantes and
    // frees its number. "SO-OPERADOR" only sets a flag and leaves the situation as it was.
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

// The pointer leads into m_notas and is good only until a note is added or removed.
NotaDoRegistro* RegistroGeracao::nota(int numero)
{
    for (auto& n : m_notas)
        if (n.numero == numero)
            return &n;
    return nullptr;
}

// Walks m_produtos rather than the codes, so the result keeps the run's order. `dentre` chooses
// the products in the set or those outside it; a set's count is 0 or 1, which is what the
// comparison uses.
std::vector<ProdutoSemNota> RegistroGeracao::produtosCom(
    const std::unordered_set<std::string>& codigos, bool dentre) const
{
    std::vector<ProdutoSemNota> v;
    for (const auto& p : m_produtos)
        if (codigos.count(p.codigo) == (dentre ? 1u : 0u))
            v.push_back(p);
    return v;
}

// Leaves out the products of every note still recorded, undecided ones too, so that a continuation
// can't put them in a second note. With 450 products and two notes of 200, 50 remain.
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

// Returns copies, so a caller may record outcomes, which change m_notas, while walking the result.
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
    // The list must exist even when nothing remains: an empty one means no products, while an
    // absent one would mean every product with stock.
    e.produtos.emplace();
    for (const auto& p : restantes())
        e.produtos->push_back(p.codigo);
    e.primeiraNota = proximaNota();
    return e;
}

// Replaces any earlier record for this database. Memory changes only after the new file is in
// place, so a failure before that leaves the former record in use.
void RegistroGeracao::iniciar(const EntradasGeracao& entradas, std::vector<ProdutoSemNota> produtos)
{
    CriarPasta(m_pasta);
    std::string texto = Linha({kVersao, "1"}) + Linha({"BANCO", m_servidor, m_caminho});
    const std::string quando = Agora();
    texto += Linha({"INICIO", quando});
    // The same order in which carregar reads the fields back: the text boxes first, then the five
    // fixed values.
    std::vector<std::string> dados {"DADOS"};
    for (const CampoDaNota& campo : kCamposDaNota)
        dados.push_back(entradas.nota.*campo.texto);
    dados.push_back(entradas.nota.perfil == Perfil::Venda ? "V" : "T");
    dados.push_back(TextoDe(entradas.nota.codigoTipoNota));
    dados.push_back(TextoDe(entradas.nota.cfopMesmoEstado));
    dados.push_back(entradas.nota.regime);
    dados.push_back(entradas.destacarIcms ? "1" : "0");
    texto += Linha(dados);
    texto += Linha({"PRODUTOS", std::to_string(produtos.size())});
    for (const auto& p : produtos)
        texto += Linha({"P", p.codigo, p.nome, Texto(p.estoque), Texto(p.valorUnitario)});

    // A new file, on disk before it takes the old one's name: the record is the old run's or the new one's, whole.
    const std::string novo = m_arquivo + ".novo";
    // Truncation discards what an interrupted attempt may have left under this name. The mode
    // keeps the note's data readable by its owner alone.
    const int fd = ::open(novo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Falhar(novo, "criar");
    // The sync comes before the rename; otherwise a power cut could leave the final name on a file
    // whose content never reached the disk.
    if (!EscreverTudo(fd, texto) || ::fsync(fd) != 0)
        FecharEFalhar(fd, novo, "gravar");
    ::close(fd);
    if (::rename(novo.c_str(), m_arquivo.c_str()) != 0)
        Falhar(m_arquivo, "substituir");
    ForcarPasta(m_pasta);

    m_entradas = entradas;
    // The record covers a run over its whole product list, which is kept in m_produtos;
    // continuacao fills this field again with what remains.
    m_entradas.produtos.reset();
    m_quando = quando;
    m_produtos = std::move(produtos);
    m_notas.clear();
    m_aberto = true;
}

// Adds one event to the file and then to memory. `forcar` waits for the disk, for events that
// later steps depend on. The file must already exist, as it is opened without being created.
void RegistroGeracao::acrescentar(const std::vector<std::string>& campos, bool forcar)
{
    const int fd = ::open(m_arquivo.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        Falhar(m_arquivo, "abrir");
    // The size before writing is the point to return to if the write fails halfway.
    struct stat antes {};
    if (::fstat(fd, &antes) != 0)
        FecharEFalhar(fd, m_arquivo, "abrir");
    if (!EscreverTudo(fd, Linha(campos))) {
        // A line written in part would hide every line after it: the file goes back to what it was.
        const int erro = errno;
        if (::ftruncate(fd, antes.st_size) != 0) { }
        errno = erro;
        FecharEFalhar(fd, m_arquivo, "gravar");
    }
    if (forcar && ::fdatasync(fd) != 0)
        FecharEFalhar(fd, m_arquivo, "gravar");
    ::close(fd);
    // Applied only after the file has taken the line, so memory never runs ahead of the record.
    aplicar(campos);
}

// Records the note as under way, with the items that can later tell its outcome. It is forced to
// disk, so it must be called before the registration starts.
void RegistroGeracao::notaEmAndamento(
    int numero, std::vector<std::string> produtos, std::vector<std::int64_t> itens, Currency total)
{
    std::vector<std::string> campos {"NOTA", std::to_string(numero), Texto(total), std::to_string(produtos.size())};
    campos.insert(campos.end(), produtos.begin(), produtos.end());
    for (std::int64_t item : itens)
        campos.push_back(std::to_string(item));
    // Checked before anything is written, because aplicar splits codes and items by a single
    // count.
    if (itens.size() != produtos.size())
        throw std::logic_error("uma nota tem um item por produto");
    acrescentar(campos, true);
}

void RegistroGeracao::notaCadastrada(int numero)
{
    // Not forced: if a power cut takes it, the note reads as under way, and its items, gone, tell the same.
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

// From then on DecidirNotasPendentes stops asking the database about this note and returns it as
// undecided each time.
void RegistroGeracao::soOperador(int numero)
{
    acrescentar({"SO-OPERADOR", std::to_string(numero)}, true);
}

void RegistroGeracao::encerrar()
{
    // A file already gone is accepted, so ending twice does no harm.
    if (::unlink(m_arquivo.c_str()) != 0 && errno != ENOENT)
        Falhar(m_arquivo, "apagar");
    ForcarPasta(m_pasta);
    m_aberto = false;
    m_notas.clear();
    m_produtos.clear();
}

// Settles each pending note and returns those that stay undecided. `espera` applies to each note
// separately, so several held notes can add up their waits.
std::vector<NotaDoRegistro> DecidirNotasPendentes(
    db::Connection& conexao, RegistroGeracao& registro, std::chrono::milliseconds espera)
{
    std::vector<NotaDoRegistro> indecisas;
    for (const NotaDoRegistro& nota : registro.pendentes()) {
        const DesfechoPerda desfecho
            = nota.soOperador ? DesfechoPerda::Incerta : DecidirPelosItens(conexao, nota.itens, espera);
        switch (desfecho) {
        case DesfechoPerda::Cadastrada:
            registro.notaCadastrada(nota.numero);
            break;
        case DesfechoPerda::NaoCadastrada:
            registro.notaNaoCadastrada(nota.numero);
            break;
        case DesfechoPerda::Incerta:
            // Written only on the change from under way, so repeated calls don't add the same line
            // again.
            if (nota.situacao == SituacaoNota::EmAndamento)
                registro.notaIncerta(nota.numero);
            // This copy was taken before the event above, so it still shows the situation the note
            // had on entry.
            indecisas.push_back(nota);
            break;
        }
    }
    return indecisas;
}
