// The spreadsheets (CSV) the operator saves: products left without a note, the preview, the history.
#include "generation/Planilhas.h"

#include "generation/Textos.h"

#include <algorithm>
#include <iterator>

namespace {

// "12.3400" → "12,34"; "2.0000" → "2"; "0.1250" → "0,125".
std::string Decimal(Currency valor)
{
    std::string texto = valor.toString();
    // Relies on toString writing a decimal point: the point stops the loop, so "100.0000" becomes
    // "100." and then "100", instead of losing the zeros of its whole part.
    while (!texto.empty() && texto.back() == '0')
        texto.pop_back();
    if (!texto.empty() && texto.back() == '.')
        texto.pop_back();
    for (char& c : texto)
        if (c == '.')
            c = ',';
    return texto;
}

// Without the blanks a fixed-length column or a box left around the text.
std::string Aparado(const std::string& texto)
{
    // Only spaces and tabs count as blanks; a text made of nothing else comes back empty.
    const auto inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string::npos)
        return {};
    // The last position is certain to exist, since a non-blank was found above. For "  ab " the
    // positions are 2 and 3, so the length is 3 - 2 + 1 = 2.
    return texto.substr(inicio, texto.find_last_not_of(" \t") - inicio + 1);
}

// A field with the separator, a quote or a line break goes between quotes, its quotes doubled.
std::string Campo(const std::string& texto)
{
    // A comma needs no quotes, as the separator is ";". The text a;"b" is written "a;""b""".
    if (texto.find_first_of(";\"\r\n") == std::string::npos)
        return texto;
    std::string entre = "\"";
    for (char c : texto) {
        if (c == '"')
            entre += '"';
        entre += c;
    }
    return entre + '"';
}

// The byte-order mark must be the file's very first bytes, so each of the files begins with this
// text. An empty recipient drops its separator too, leaving no blank field in the heading.
std::string Inicio(const CabecalhoPlanilha& c)
{
    return "\xEF\xBB\xBF" + Campo(c.titulo) + ';' + Campo("Gerado em " + c.quando) + ';'
        + (c.destinatario.empty() ? std::string() : Campo("Destinatário: " + c.destinatario) + ';')
        + Campo("Banco de dados: " + c.banco) + "\r\n";
}

// Code and name pass through Campo, but situacao is written as it stands: callers must give it a
// text without ";", quotes or line breaks.
void Linha(std::string& csv, const ProdutoSemNota& p, const std::string& situacao)
{
    csv += Campo(p.codigo) + ';' + Campo(p.nome) + ';' + Decimal(p.estoque) + ';' + Decimal(p.valorUnitario) + ';'
        + situacao + "\r\n";
}

// Pairs the opening words of a warning with its kind; the wording must match the sentences the
// preview writes, byte for byte.
struct InicioDoAviso
{
    std::string_view comeco;
    TipoDeAviso tipo;
};

// Each warning of the preview begins its sentence in its own way; the refused ones come first.
constexpr InicioDoAviso kTipos[] = {
    {"NCM em branco", {0, true, "NCM em branco no cadastro"}},
    {"NCM \"", {1, true, "NCM sem 8 dígitos"}},
    {"Unidade em branco", {2, true, "Unidade em branco no cadastro"}},
    {"Substituição tributária sem CEST", {3, true, "Substituição tributária sem CEST"}},
    {"Tributado com ICMS destacado e alíquota zero", {4, false, "ICMS destacado com alíquota zero"}},
    {"Sem NCM no cadastro", {5, false, "Sem NCM no cadastro (a nota leva o de medicamento)"}},
    {"Sem unidade no cadastro", {6, false, "Sem unidade no cadastro (a nota leva a padrão)"}},
    {"Nome com ", {7, false, "Nome maior do que a nota leva"}},
};
// Its order, 8, comes after the 0 to 7 of the table, so unrecognised warnings form the last group.
constexpr TipoDeAviso kOutros {8, false, "Outros avisos"};

} // namespace

std::string CsvProdutosSemNota(const CabecalhoPlanilha& cabecalho, const std::vector<ProdutoSemNota>& semNota,
    const std::vector<NotaIncerta>& incertas)
{
    std::string csv = Inicio(cabecalho) + "Código;Produto;Estoque;Valor unitário;Situação\r\n";
    for (const ProdutoSemNota& p : semNota)
        Linha(csv, p, "sem nota");
    // One line per product, not per note, each repeating the note's number so that it still makes
    // sense if the operator sorts the sheet.
    for (const NotaIncerta& nota : incertas)
        for (const ProdutoSemNota& p : nota.produtos)
            Linha(csv, p,
                "na nota " + std::to_string(nota.numero) + ", que pode ter sido cadastrada: confira no sistema");
    return csv;
}

// CsvPrevia takes its headings, its rows and its grand total from this one list, so a column added
// or moved here changes all three together. The list is built on the first call and lives until
// the program ends, so the reference can be kept.
const std::vector<std::pair<const char*, Currency TTotaisNota::*>>& ColunasDosTotais()
{
    static const std::vector<std::pair<const char*, Currency TTotaisNota::*>> colunas = {
        {"Total da nota", &TTotaisNota::TotalNota},
        {"Produtos", &TTotaisNota::TotalProdutos},
        {"ICMS", &TTotaisNota::TotalICMS},
        {"ICMS ST", &TTotaisNota::TotalICMSST},
        {"IPI", &TTotaisNota::TotalIPI},
        {"PIS", &TTotaisNota::TotalValorPIS},
        {"COFINS", &TTotaisNota::TotalValorCOFINS},
        {"BC do ICMS", &TTotaisNota::TotalBCICMS},
        {"BC do ICMS ST", &TTotaisNota::TotalBCICMSST},
        {"FCP", &TTotaisNota::TotalFCP},
        {"FCP ST", &TTotaisNota::TotalFCPST},
        {"FCP ST retido", &TTotaisNota::TotalFCPRet},
        {"IPI devolvido", &TTotaisNota::TotalDevolIPI},
        {"ICMS desonerado", &TTotaisNota::TotalDesoneracao},
        {"Seguro", &TTotaisNota::TotalSeguro},
        {"Frete", &TTotaisNota::TotalFrete},
        {"Outras despesas", &TTotaisNota::TotalDespAces},
        {"BC do PIS", &TTotaisNota::TotalBCPIS},
        {"BC da COFINS", &TTotaisNota::TotalBCCOFINS},
        {"FCP da UF de destino", &TTotaisNota::TotalFCPUFDest},
        {"ICMS da UF de destino", &TTotaisNota::TotalICMSUFDest},
        {"ICMS da UF do remetente", &TTotaisNota::TotalFCPUFRemet},
    };
    return colunas;
}

std::string ValorEmPlanilha(Currency valor)
{
    return Decimal(valor);
}

const TipoDeAviso& TipoDoAviso(std::string_view aviso)
{
    // The first match wins, and no opening in the table is the start of another, so the table's
    // order does not change the answer. A warning shorter than an opening is simply compared whole
    // and does not match. A sentence starting with NCM, a space and a quote skips the first entry
    // and gets order 1.
    for (const InicioDoAviso& i : kTipos)
        if (aviso.substr(0, i.comeco.size()) == i.comeco)
            return i.tipo;
    return kOutros;
}

// Several tables in one file, each set apart by a blank line and opened by its own title and
// header.
std::string CsvPrevia(const CabecalhoPlanilha& cabecalho, const Previa& previa)
{
    std::string csv = Inicio(cabecalho) + "\r\nNotas\r\nNota;Itens";
    for (const auto& [titulo, campo] : ColunasDosTotais())
        csv += std::string(";") + titulo;
    csv += "\r\n";
    TTotaisNota soma;
    std::size_t itens = 0;
    for (const NotaPrevista& n : previa.notas) {
        csv += std::to_string(n.numero) + ';' + std::to_string(n.itens);
        for (const auto& [titulo, campo] : ColunasDosTotais()) {
            csv += ';' + Decimal(n.totais.*campo);
            // Adds the exact amounts, not the text written for them, through the same member
            // pointer that chose the column.
            soma.*campo = soma.*campo + n.totais.*campo;
        }
        itens += n.itens;
        csv += "\r\n";
    }
    // The word takes the place of the note's number, which keeps the item count and the sums under
    // their own headings.
    csv += "Total;" + std::to_string(itens);
    for (const auto& [titulo, campo] : ColunasDosTotais())
        csv += ';' + Decimal(soma.*campo);
    csv += "\r\n";

    csv += "\r\nPor código\r\nCST/CSOSN;Itens;Valor\r\n";
    for (const ItensPorCodigo& c : previa.porCodigo)
        csv += Campo(c.cst) + ';' + std::to_string(c.itens) + ';' + Decimal(c.valor) + "\r\n";

    // Products without stock are only counted; those without value are listed below.
    csv += "\r\nFora da geração\r\n"
        + Campo(std::to_string(previa.semEstoque) + " produto(s) sem estoque (não listados)")
        + "\r\nCódigo;Produto;Estoque;Valor\r\n";
    for (const ProdutoSemNota& p : previa.semValor)
        csv += Campo(p.codigo) + ';' + Campo(p.nome) + ';' + Decimal(p.estoque) + ';' + Decimal(p.valorUnitario)
            + "\r\n";

    // The warnings by kind, as the screen groups them; in each kind in the order the run met them.
    std::vector<const AvisoPrevia*> avisos;
    // Pointers into the preview, which stays unchanged during the call: sorting them reorders the
    // output without copying or touching the warnings.
    for (const AvisoPrevia& a : previa.avisos)
        avisos.push_back(&a);
    // The sort has to be stable to keep the run's order within a kind: warnings of orders 4, 0, 4
    // come out as 0, 4, 4 with the two of order 4 as they were met.
    std::stable_sort(avisos.begin(), avisos.end(), [](const AvisoPrevia* x, const AvisoPrevia* y) {
        return TipoDoAviso(x->aviso).ordem < TipoDoAviso(y->aviso).ordem;
    });
    csv += "\r\nAvisos\r\nTipo;A SEFAZ recusa;Nota;Código;Produto;Aviso\r\n";
    for (const AvisoPrevia* a : avisos) {
        const TipoDeAviso& tipo = TipoDoAviso(a->aviso);
        csv += Campo(tipo.titulo) + ';' + (tipo.recusada ? "sim" : "não") + ';' + std::to_string(a->nota) + ';'
            + Campo(a->codigo) + ';' + Campo(a->produto) + ';' + Campo(a->aviso) + "\r\n";
    }
    return csv;
}

std::string CsvHistorico(const CabecalhoPlanilha& cabecalho, const std::vector<GeracaoConcluida>& geracoes)
{
    std::string csv = Inicio(cabecalho) + "Concluída em;Destinatário;CNPJ;Perfil;Tipo de nota;Notas;Produtos;Total\r\n";
    // Blanks are trimmed before Campo decides on quotes. A profile other than Venda is written as
    // Transferência.
    for (const GeracaoConcluida& g : geracoes)
        csv += Campo(DataHora(g.quando)) + ';' + Campo(Aparado(g.destinatario)) + ';' + Campo(Aparado(g.cnpj)) + ';'
            + (g.perfil == Perfil::Venda ? "Venda" : "Transferência") + ';' + Campo(Aparado(g.tipoNota)) + ';'
            + std::to_string(g.notas) + ';' + std::to_string(g.produtos) + ';' + Decimal(g.total) + "\r\n";
    return csv;
}
