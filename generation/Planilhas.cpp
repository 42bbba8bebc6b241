#include "generation/Planilhas.h"

namespace {

// "12.3400" → "12,34"; "2.0000" → "2"; "0.1250" → "0,125".
std::string Decimal(Currency valor)
{
    std::string texto = valor.toString();
    while (!texto.empty() && texto.back() == '0')
        texto.pop_back();
    if (!texto.empty() && texto.back() == '.')
        texto.pop_back();
    for (char& c : texto)
        if (c == '.')
            c = ',';
    return texto;
}

// A field with the separator, a quote or a line break goes between quotes, its quotes doubled.
std::string Campo(const std::string& texto)
{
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

void Linha(std::string& csv, const ProdutoSemNota& p, const std::string& situacao)
{
    csv += Campo(p.codigo) + ';' + Campo(p.nome) + ';' + Decimal(p.estoque) + ';' + Decimal(p.valorUnitario) + ';'
        + situacao + "\r\n";
}

} // namespace

std::string CsvProdutosSemNota(const std::vector<ProdutoSemNota>& semNota, const std::vector<NotaIncerta>& incertas)
{
    std::string csv = "\xEF\xBB\xBF"
                      "Código;Produto;Estoque;Valor unitário;Situação\r\n";
    for (const ProdutoSemNota& p : semNota)
        Linha(csv, p, "sem nota");
    for (const NotaIncerta& nota : incertas)
        for (const ProdutoSemNota& p : nota.produtos)
            Linha(csv, p, "na nota " + std::to_string(nota.numero) + ", que pode ter sido cadastrada: confira no sistema");
    return csv;
}

const std::vector<std::pair<const char*, Currency TTotaisNota::*>>& ColunasDosTotais()
{
    static const std::vector<std::pair<const char*, Currency TTotaisNota::*>> colunas = {
        {"Produtos", &TTotaisNota::TotalProdutos},
        {"BC do ICMS", &TTotaisNota::TotalBCICMS},
        {"ICMS", &TTotaisNota::TotalICMS},
        {"BC do ICMS ST", &TTotaisNota::TotalBCICMSST},
        {"ICMS ST", &TTotaisNota::TotalICMSST},
        {"FCP", &TTotaisNota::TotalFCP},
        {"FCP ST", &TTotaisNota::TotalFCPST},
        {"FCP ST retido", &TTotaisNota::TotalFCPRet},
        {"IPI", &TTotaisNota::TotalIPI},
        {"IPI devolvido", &TTotaisNota::TotalDevolIPI},
        {"ICMS desonerado", &TTotaisNota::TotalDesoneracao},
        {"Seguro", &TTotaisNota::TotalSeguro},
        {"Frete", &TTotaisNota::TotalFrete},
        {"Outras despesas", &TTotaisNota::TotalDespAces},
        {"BC do PIS", &TTotaisNota::TotalBCPIS},
        {"PIS", &TTotaisNota::TotalValorPIS},
        {"BC da COFINS", &TTotaisNota::TotalBCCOFINS},
        {"COFINS", &TTotaisNota::TotalValorCOFINS},
        {"FCP da UF de destino", &TTotaisNota::TotalFCPUFDest},
        {"ICMS da UF de destino", &TTotaisNota::TotalICMSUFDest},
        {"ICMS da UF do remetente", &TTotaisNota::TotalFCPUFRemet},
        {"Total da nota", &TTotaisNota::TotalNota},
    };
    return colunas;
}

std::string ValorEmPlanilha(Currency valor)
{
    return Decimal(valor);
}

std::string CsvPrevia(const Previa& previa)
{
    std::string csv = "\xEF\xBB\xBF"
                      "Nota;Itens";
    for (const auto& [titulo, campo] : ColunasDosTotais())
        csv += std::string(";") + titulo;
    csv += "\r\n";
    for (const NotaPrevista& n : previa.notas) {
        csv += std::to_string(n.numero) + ';' + std::to_string(n.itens);
        for (const auto& [titulo, campo] : ColunasDosTotais())
            csv += ';' + Decimal(n.totais.*campo);
        csv += "\r\n";
    }
    csv += "\r\nNota;Código;Produto;Aviso\r\n";
    for (const AvisoPrevia& a : previa.avisos)
        csv += std::to_string(a.nota) + ';' + Campo(a.codigo) + ';' + Campo(a.produto) + ';' + Campo(a.aviso) + "\r\n";
    return csv;
}

std::string CsvHistorico(const std::vector<GeracaoConcluida>& geracoes)
{
    std::string csv = "\xEF\xBB\xBF"
                      "Concluída em;Destinatário;CNPJ;Perfil;Tipo de nota;Notas;Produtos;Total\r\n";
    for (const GeracaoConcluida& g : geracoes)
        csv += Campo(g.quando) + ';' + Campo(g.destinatario) + ';' + Campo(g.cnpj) + ';'
            + (g.perfil == Perfil::Venda ? "Venda" : "Transferência") + ';' + Campo(g.tipoNota) + ';'
            + std::to_string(g.notas) + ';' + std::to_string(g.produtos) + ';' + Decimal(g.total) + "\r\n";
    return csv;
}
