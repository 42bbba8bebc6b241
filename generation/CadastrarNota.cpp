// The registration call: one note from the pending items, its parameters filled from the note's data and totals.
#include "generation/CadastrarNota.h"

#include "generation/Destinatario.h"
#include "generation/Execucao.h"
#include "generation/Totais.h"
#include "items/Constantes.h"
#include "platform/db/StoredProc.h"

#include <cstdint>

namespace {

// In-state sales of goods bought for resale, 5403 and 5405 under tax substitution: these notes are paid in cash.
// Any other note type (a transfer, a NULL CFOP) carries no payment.
bool PagamentoEmDinheiro(const db::Value& cfop)
{
    if (cfop.isNull())
        return false;
    const Currency valor = cfop.asCurrency();
    for (std::int64_t codigo : {5102, 5403, 5405})
        if (valor == Currency::fromInteger(codigo))
            return true;
    return false;
}

// The company's regime as the procedure codes it: "S" for the simplified regime, "R" for "SE", "N" for any other.
// Compared exactly: "sn" is not the simplified regime.
std::string Enquadramento(const std::string& regime)
{
    if (RegimeSimples(regime))
        return "S";
    if (regime == "SE")
        return "R";
    return "N";
}

} // namespace

CamposDestinatario CamposDoDestinatario(const DadosNota& nota)
{
    return {nota.destinatario, nota.endereco, nota.numero, nota.bairro, nota.codigoIbge, nota.cep, nota.cpfCnpj,
        nota.inscricaoEstadual, nota.estado};
}

std::string InformacoesDoMemo(std::string_view memo)
{
    std::string texto;
    texto.reserve(memo.size());
    for (char c : memo) {
        if (c == '\n')
            texto += '\r';
        texto += c;
    }
    return texto;
}

std::string MemoDasInformacoes(std::string_view informacoes)
{
    std::string texto;
    texto.reserve(informacoes.size());
    for (std::size_t i = 0; i < informacoes.size(); ++i)
        if (!(informacoes[i] == '\r' && i + 1 < informacoes.size() && informacoes[i + 1] == '\n'))
            texto += informacoes[i];
    return texto;
}

bool CadastrarNota(db::StoredProc& ProcCadastraNota, db::Query& TBCalculaValores, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem)
{
    std::string erro;
    DesfechoExecucao desfecho
        = CadastrarNota(ProcCadastraNota, TBCalculaValores, dados, NumeroSerie, mostrarMensagem, erro);
    if (desfecho == DesfechoExecucao::ConexaoPerdida)
        mostrarMensagem(MensagemFalhaOperacao(erro));
    return desfecho == DesfechoExecucao::Sucesso;
}

DesfechoExecucao CadastrarNota(db::StoredProc& ProcCadastraNota, db::Query& TBCalculaValores, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro)
{
    // Before the frame: the totals cover exactly the items stored at this moment, and their errors stay outside.
    const TTotaisNota totais = Atualizavalores(TBCalculaValores);
    return CadastrarNota(ProcCadastraNota, totais, dados, NumeroSerie, mostrarMensagem, erro, {});
}

DesfechoExecucao CadastrarNota(db::StoredProc& ProcCadastraNota, const TTotaisNota& totais, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro,
    const std::function<void()>& antesDoCommit, bool executar)
{
    IniciarTransacao(ProcCadastraNota);

    const bool venda = dados.perfil == Perfil::Venda;
    auto param = [&](const char* nome) -> db::Param& { return ProcCadastraNota.paramByName(nome); };

    param("CAIXA").setInteger(kNumeroCaixa);
    param("CONFIGURACAONOTA").setInteger(dados.codigoTipoNota.asInteger());
    param("TIPOVENDA").setString(venda ? "V" : "N");
    param("DATANOTA").setDate(dados.hoje);
    param("DATAEMISSAO").setDate(dados.hoje);
    // The procedure stores the recipient's documents as typed, with their punctuation.
    param("CPFCNPJ").setString(dados.cpfCnpj);
    param("INSCRICAOESTADUAL").setString(dados.inscricaoEstadual);
    param("NOME").setString(dados.destinatario);
    param("ENDERECO").setString(dados.endereco);
    param("ENDER_NUMERO").setInteger(ConverterInteiro(dados.numero));
    param("ENDER_COMPLEMENTO").setString(dados.complemento);
    param("BAIRRO").setString(dados.bairro);
    param("CIDADE").setString(dados.cidade);
    param("CODCIDADEIBGE").setInteger(ConverterInteiro(dados.codigoIbge));
    param("ESTADO").setString(dados.estado);
    param("CEP").setString(dados.cep);
    param("TELEFONE").setString(dados.telefone);
    param("EMAIL").setString(dados.email);
    param("MODELONOTAFISCAL").setString("55");
    param("SERIENOTAFISCAL").setString(NumeroSerie);
    param("SUBSERIENOTAFISCAL").setString("");
    // Numbering is the management system's business: the note goes unnumbered.
    param("NUMERONOTAFISCAL").setInteger(0);
    param("TOTALPRODUTOSNOTA").setCurrency(totais.TotalProdutos);
    param("DESCONTONOTA").setInteger(0);
    // The items carry no IPI; TotalIPI only enters the grand total.
    param("BCIPINOTA").setInteger(0);
    param("VALORIPINOTA").setInteger(0);
    param("VALORIPIDEVOLNOTA").setCurrency(totais.TotalDevolIPI);
    param("BASECALCULOICMSNOTA").setCurrency(totais.TotalBCICMS);
    param("VALORICMSNOTA").setCurrency(totais.TotalICMS);
    param("BASECALCULOICMSSTNOTA").setCurrency(totais.TotalBCICMSST);
    param("VALORICMSSTNOTA").setCurrency(totais.TotalICMSST);
    param("SEGUROSNOTA").setCurrency(totais.TotalSeguro);
    param("FRETENOTA").setCurrency(totais.TotalFrete);
    param("OUTROSNOTA").setCurrency(totais.TotalDespAces);
    param("RESSARCIMENTO").setInteger(0);
    param("COMPLEMENTO").setInteger(0);
    param("BCPISNOTA").setCurrency(totais.TotalBCPIS);
    param("VALORPISNOTA").setCurrency(totais.TotalValorPIS);
    param("BCCOFINSNOTA").setCurrency(totais.TotalBCCOFINS);
    param("VALORCOFINSNOTA").setCurrency(totais.TotalValorCOFINS);
    param("VALOR_FCP_UF_DEST_NOTA").setCurrency(totais.TotalFCPUFDest);
    param("VALOR_ICMS_UF_DEST_NOTA").setCurrency(totais.TotalICMSUFDest);
    param("VALOR_ICMS_UF_REMET_NOTA").setCurrency(totais.TotalFCPUFRemet);
    param("VALOR_FCP_NOTA").setCurrency(totais.TotalFCP);
    param("VALOR_FCP_ST_NOTA").setCurrency(totais.TotalFCPST);
    param("VALOR_FCP_ST_RETIDO_NOTA").setCurrency(totais.TotalFCPRet);
    param("VALORDESONERACAOICMS").setCurrency(totais.TotalDesoneracao);
    param("TOTALGERALNOTA").setCurrency(totais.TotalNota);
    param("TIPOFRETE").setInteger(9); // NF-e modFrete 9: no transport
    // No access key: the note is signed and transmitted later, by the management system.
    param("CHAVENFE").setString("");
    param("INFORMACOESADICIONAIS").setString(dados.informacoesAdicionais);
    param("NFE").setString("Y");
    param("STATUSNFE").setString("G");
    param("ENQUADRAMENTO").setString(Enquadramento(dados.regime));
    param("FINALIDADE").setString("N"); // a normal note, not a complement, adjustment or return
    param("CODIGOOPERADOR").setInteger(0);
    param("LANCFINANCEIROFATURA").setInteger(0);
    param("PERFILDESTINATARIO").setInteger(RegimeSimples(dados.regime) ? 1 : 0);
    param("FORMAVENDA").setString(venda ? "P" : "N");
    param("PERFILCONSUMIDOR").setString(venda ? "C" : "N");
    param("FORMAPAGAMENTO").setString(venda ? "DI" : "SP");
    if (PagamentoEmDinheiro(dados.cfopMesmoEstado))
        param("TIPOPAGAMENTO").setString("DINHEIRO");
    // No carrier, as freight mode 9 says.
    for (const char* nome :
        {"TRANSPCNPJ", "TRANSPINSCRICAOESTADUAL", "TRANSPRAZAOSOCIAL", "TRANSPENDERECO", "TRANSPCIDADE", "TRANSPUF"})
        param(nome).setString("");

    return FinalizarTransacao(ProcCadastraNota, true, executar, mostrarMensagem, erro, antesDoCommit);
}
