// libFuzzer harness for the run record's parser (LerRegistro), which reads damaged files by design. Each input is
// read twice: as the file's bytes, and as lines whose fields are separated by tabs, each line given its checksum
// (a line that starts with '#' goes in as it is, without it), so that the layout past the checksums is reached.

#include "generation/LeiauteDoRegistro.h"
#include "generation/LinhasComSoma.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reading and writing use this same identity, so a record written here is read back against the
// database it names.
const IdentidadeBanco kBanco {"/dados/LOJA.FDB", "2026-03-01 08:00:00.0000"};

// abort() makes libFuzzer keep the input that broke the rule.
void check(bool ok, const char* rule)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

// Cuts the input at line feeds and tabs and hands each line's fields to LinhaComSoma, so that
// mutated text still carries matching checksums.
std::string ComSomas(std::string_view entrada)
{
    std::string texto;
    std::size_t inicio = 0;
    // The comparison includes the end, so an input that is empty or ends in a line feed gives one
    // more, empty line: "a\n" gives "a" and then a line with a single empty field.
    while (inicio <= entrada.size()) {
        std::size_t fim = entrada.find('\n', inicio);
        if (fim == std::string_view::npos)
            fim = entrada.size();
        const std::string_view linha = entrada.substr(inicio, fim - inicio);
        if (!linha.empty() && linha[0] == '#') {
            // The mark itself is dropped, so "##x" goes in as "#x".
            texto += linha.substr(1);
            texto += '\n';
        } else {
            std::vector<std::string> campos;
            std::size_t c = 0;
            while (true) {
                const std::size_t tab = linha.find('\t', c);
                // Empty fields are kept: "a\t\tb" gives "a", "" and "b".
                campos.emplace_back(linha.substr(c, tab == std::string_view::npos ? std::string_view::npos : tab - c));
                if (tab == std::string_view::npos)
                    break;
                c = tab + 1;
            }
            texto += LinhaComSoma(campos);
        }
        inicio = fim + 1;
    }
    return texto;
}

// Compares member by member, so a member added to the record's state must be added here too, or
// its loss in a round trip goes unseen. Text fields listed in kCamposDaNota are covered by the
// loop.
bool Iguais(const EstadoDaGeracao& a, const EstadoDaGeracao& b)
{
    const DadosNota& x = a.entradas().nota;
    const DadosNota& y = b.entradas().nota;
    for (const CampoDaNota& campo : kCamposDaNota)
        if (x.*campo.texto != y.*campo.texto)
            return false;
    // Two nulls are equal and a null differs from any number; the integers are read only when
    // neither is null.
    auto mesmoValor = [](const db::Value& v, const db::Value& w) {
        return v.isNull() == w.isNull() && (v.isNull() || v.asInteger() == w.asInteger());
    };
    // The number of notes is compared here, before the loop below uses one index for both lists.
    if (x.perfil != y.perfil || !mesmoValor(x.codigoTipoNota, y.codigoTipoNota)
        || !mesmoValor(x.cfopMesmoEstado, y.cfopMesmoEstado) || x.regime != y.regime
        || x.descricaoTipoNota != y.descricaoTipoNota || a.entradas().destacarIcms != b.entradas().destacarIcms
        || a.quando() != b.quando() || a.produtos() != b.produtos() || a.notas().size() != b.notas().size())
        return false;
    for (std::size_t i = 0; i < a.notas().size(); ++i) {
        const NotaDoRegistro& n = a.notas()[i];
        const NotaDoRegistro& m = b.notas()[i];
        if (n.numero != m.numero || n.situacao != m.situacao || n.geracao != m.geracao || n.anexo != m.anexo
            || n.produtos != m.produtos || n.itens != m.itens || n.total != m.total || n.soOperador != m.soOperador)
            return false;
    }
    return true;
}

// Reads the text once and checks the result against itself, then reads it again in two ways: cut
// where the parser says, and written out anew. Both must give the same state.
void Conferir(const std::string& texto)
{
    LeituraDoRegistro r;
    try {
        r = LerRegistro(texto, kBanco);
    } catch (...) {
        // Damage has to be told through the result's state and problem. check() aborts here, so an
        // r that was never filled is not used below.
        check(false, "the parser threw");
    }
    const EstadoDaGeracao& g = r.geracao;
    for (const NotaDoRegistro& n : g.notas())
        check(n.produtos.size() == n.itens.size(), "a note has one item per product");
    check(g.restantes().size() <= g.produtos().size(), "products left are products of the run");
    check(g.pendentes().size() <= g.notas().size(), "notes to decide are notes of the run");
    const EntradasGeracao continuacao = g.continuacao();
    check(continuacao.produtos && continuacao.produtos->size() == g.restantes().size(), "the continuation's list");
    check(r.problema.empty() == (r.estado == EstadoRegistro::Aberto || r.estado == EstadoRegistro::Nenhum),
        "a problem is said exactly when there is one");
    if (r.cortarEm) {
        check(r.estado == EstadoRegistro::Aberto, "only an open record is cut");
        // A cut at the very end would drop nothing, so the offset must be strictly smaller than
        // the size.
        check(*r.cortarEm < texto.size(), "the cut drops something");
        const LeituraDoRegistro cortado = LerRegistro(std::string_view(texto).substr(0, *r.cortarEm), kBanco);
        // The cut has to settle the matter in one go: with 120 bytes and a cut at 100, the first
        // 100 must read as an open record that asks for no further cut.
        check(cortado.estado == EstadoRegistro::Aberto && !cortado.cortarEm, "the cut record reads whole");
        check(Iguais(cortado.geracao, g), "the cut keeps what was read");
    }
    if (r.estado == EstadoRegistro::Aberto) {
        // Only an open record is written out again. The new text need not equal the input, so the
        // states are compared and not the bytes.
        const LeituraDoRegistro deNovo = LerRegistro(TextoDoRegistro(kBanco, g), kBanco);
        check(deNovo.estado == EstadoRegistro::Aberto && !deNovo.cortarEm, "what was read, written, reads whole");
        check(Iguais(deNovo.geracao, g), "what was read, written, reads the same");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view entrada(reinterpret_cast<const char*>(data), size);
    Conferir(std::string(entrada));
    Conferir(ComSomas(entrada));
    return 0;
}
