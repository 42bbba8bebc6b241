/*
 * Words the last question before notes are registered, from the totals of a preview already worked
 * out.
 */
#include "app/PerguntaDaGeracao.h"

#include "generation/Planilhas.h"
#include "generation/Textos.h"

#include <QString>

#include <set>

namespace {

std::string SemBrancosNasPontas(const std::string& texto)
{
    return QString::fromStdString(texto).trimmed().toStdString();
}

} // namespace

std::size_t ProdutosQueASefazRecusa(const Previa& previa)
{
    std::set<std::string> produtos;
    // Other warnings are passed over, and the set keeps one entry per code: three refused warnings
    // over two codes give 2.
    for (const AvisoPrevia& a : previa.avisos)
        if (TipoDoAviso(a.aviso).recusada)
            produtos.insert(a.codigo);
    return produtos.size();
}

std::string PerguntaAntesDeGerar(const Previa& previa, const DadosNota& nota)
{
    // Both sums run over the notes alone, so a product the preview left out of them is not
    // counted.
    std::size_t produtos = 0;
    Currency total;
    for (const NotaPrevista& n : previa.notas) {
        produtos += n.itens;
        total += n.totais.TotalNota;
    }
    std::string texto = "Serão cadastradas " + Contagem(previa.notas.size()) + " nota(s) com " + Contagem(produtos)
        + " produto(s), total " + Reais(total) + ", para " + SemBrancosNasPontas(nota.destinatario) + " ("
        + SemBrancosNasPontas(nota.cpfCnpj) + ").";
    // With no refused product the sentence is left out, rather than saying zero.
    if (const std::size_t recusados = ProdutosQueASefazRecusa(previa); recusados > 0) {
        texto += ' ';
        texto += Contagem(recusados);
        texto += " produto(s) têm avisos que a SEFAZ recusa (veja “Visualizar”).";
    }
    texto += "\n\nGerar as notas agora?";
    return texto;
}
