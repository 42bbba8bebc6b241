// The store's data as the program reaches it: the connection, its transactions and every query, wired once.
#include "generation/DadosDaLoja.h"

#include "generation/Destinatario.h"
#include "items/Constantes.h"
#include "items/ItensPendentes.h"
#include "items/LancarProduto.h"

namespace {

// The caller's query decides which transaction the read runs in, so both series readers share one
// rule: the series of the own-issued model 55 note with the highest SEQUENCIAL.
std::string SerieDe(db::Query& consulta)
{
    consulta.setSqlLines({"SELECT FIRST 1 SERIENOTAFISCAL FROM NOTASENTRADASESAIDAS",
        "WHERE MODELONOTAFISCAL = '55' AND EMISSAO = 'P'", "ORDER BY SEQUENCIAL DESC"});
    consulta.open();
    std::string serie = consulta.fieldByName("SERIENOTAFISCAL").asString();
    // A blank series counts as none; any other is used exactly as read.
    return EmBranco(serie) ? std::string("1") : serie;
}

} // namespace

// Only wires and sets texts; no query is opened here. A query given no transaction of its own
// falls back on the connection's two defaults.
DadosDaLoja::DadosDaLoja()
{
    TransReadOnly.setReadOnly(true);
    // Each pending item and each QExec statement is committed by the server as it runs.
    TransReadWrite.setReadOnly(false);
    TransQExec.setReadOnly(false);
    Connquintavo.setLoginPrompt(false);
    Connquintavo.setDefaultReadTransaction(&TransReadOnly);
    Connquintavo.setDefaultUpdateTransaction(&TransReadWrite);

    TBPadrao.setSqlLines(
        {"SELECT CODIGO, RAZAOSOCIAL, NOME, ENDERECO, NUMERO, BAIRRO, COMPLEMENTO, CIDADE, ESTADO, CEP,",
            "       CODIGOMUNICIPIO, CGC, INSCRICAOESTADUAL, INSCRICAOMUNICIPAL, TELEFONE, FAX, EMAIL, CONTATO,",
            "       SPEDREGIMETRIBUTARIO, ENTERPARAPESQUISAR", "FROM PADRAO"});
    // The order by CODIGO fixes the row positions, so the list from tiposDeNota and the position
    // given to selecionarTipoNota speak of the same rows.
    TBTipoNota.setSqlLines({"SELECT CODIGO, DESCRICAO, NATUREZA, EMISSOR, ALTERARESTOQUE, TIPOPRECO,",
        "       PERMITIRALTERACAOPRECO, CFOPMESMOESTADO, CFOPOUTROESTADO, CFOPSTMESMOESTADO, CFOPSTOUTROESTADO,",
        "       LANCAMENTOSPED, NAODESTACARICMS", "FROM CONFIGURACAONOTASFISCAIS", "WHERE EMISSOR = 'P'",
        "AND NATUREZA = 'S'", "AND CODIGO > 0", "ORDER BY CODIGO"});
    ConfigurarItensPendentes(TBAuxCadNota, UPAuxCadNota, gerador);
    TBProdutos.setSqlLines(TextoTBProdutos());
    // A store's every product, only read: its units, tax classes, rates and prices repeat from row to row.
    TBProdutos.setCompactRows(true);
    TBCalculaValores.setSqlLines(TextoCalculaValores());
    // A transaction apart from the pending items' one, so a statement run here does not share its
    // commits.
    QExec.setTransaction(&TransQExec);
    // The procedure gets its own transaction too, which EncerrarTransacoesOciosas leaves out of
    // its list.
    TransCadastraNota.setReadOnly(false);
    ProcCadastraNota.setProcName("PROC_CADASTRANOTA");
    ProcCadastraNota.setTransaction(&TransCadastraNota);
}

void DadosDaLoja::abrir()
{
    TBPadrao.open();
    TBTipoNota.open();
    // Closed before the parameter is set, so that the open below runs with this CAIXA even when
    // the query was already open.
    TBAuxCadNota.close();
    TBAuxCadNota.paramByName("CAIXA").setInteger(kNumeroCaixa);
    TBAuxCadNota.open();
}

std::string DadosDaLoja::regime()
{
    return TBPadrao.active() ? TBPadrao.fieldByName("SPEDREGIMETRIBUTARIO").asString() : std::string();
}

std::string DadosDaLoja::regimeAgora()
{
    // regime() alone gives the row as last fetched; the refresh brings in a change made in the
    // database since then.
    TBPadrao.refresh();
    return regime();
}

std::string DadosDaLoja::enterParaPesquisar()
{
    return TBPadrao.active() ? TBPadrao.fieldByName("ENTERPARAPESQUISAR").asString() : std::string();
}

// Walks the same cursor that completar reads, so a type must be selected after this call, not
// before it. Gives an empty list while the query is closed.
std::vector<DadosDaLoja::TipoDeNota> DadosDaLoja::tiposDeNota()
{
    std::vector<TipoDeNota> tipos;
    if (!TBTipoNota.active())
        return tipos;
    for (TBTipoNota.first(); !TBTipoNota.eof(); TBTipoNota.next())
        tipos.push_back({TBTipoNota.fieldByName("CODIGO").asInt32(), TBTipoNota.fieldByName("DESCRICAO").asString()});
    return tipos;
}

void DadosDaLoja::selecionarTipoNota(std::size_t posicao)
{
    if (TBTipoNota.active())
        TBTipoNota.setRecNo(posicao);
}

// Takes the type from the cursor's current row, so selecionarTipoNota comes first. With the types
// closed, the code and CFOP keep what the note already held, while the regime is overwritten in
// either case.
void DadosDaLoja::completar(DadosNota& nota)
{
    if (TBTipoNota.active()) {
        nota.codigoTipoNota = TBTipoNota.fieldByName("CODIGO").value();
        nota.cfopMesmoEstado = TBTipoNota.fieldByName("CFOPMESMOESTADO").value();
    }
    nota.regime = regime();
}

// Taken from the procedure's declared inputs, so the limit follows the database's own declaration;
// 0 means no input has that name.
unsigned DadosDaLoja::tamanhoInformacoesAdicionais()
{
    for (const auto& parametro : ProcCadastraNota.declaredInputs())
        if (parametro.name == "INFORMACOESADICIONAIS")
            return parametro.textLength;
    return 0;
}

unsigned DadosDaLoja::tamanhoTelefone()
{
    for (const auto& parametro : ProcCadastraNota.declaredInputs())
        if (parametro.name == "TELEFONE")
            return parametro.textLength;
    return 0;
}

// Replaces the statement held by QExec and runs in its read-write transaction; LerSerieSemEscrever
// gives the same answer without touching either.
std::string DadosDaLoja::LerSerie()
{
    return SerieDe(QExec);
}

std::string DadosDaLoja::LerSerieSemEscrever()
{
    db::Query leitura(Connquintavo); // the read-only transaction, never the statement query's
    return SerieDe(leitura);
}

void DadosDaLoja::LimparTabelasAuxiliares()
{
    QExec.setSqlLines({"DELETE FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa)});
    QExec.execSql();
    // The delete went through another query, so the rows already loaded here would still show the
    // removed items.
    TBAuxCadNota.refresh();
}

// Asks the server instead of reading TBAuxCadNota's loaded rows, and leaves that query's cursor
// where it is.
std::unordered_set<std::int64_t> DadosDaLoja::ItensPendentesAgora()
{
    QExec.setSql("SELECT ITEM FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa));
    QExec.open();
    std::unordered_set<std::int64_t> itens;
    for (std::size_t i = 0; i < QExec.recordCount(); ++i)
        itens.insert(QExec.valueAt(i, 0).asInteger());
    return itens;
}

void DadosDaLoja::EncerrarTransacoesOciosas()
{
    // Only read-only or auto-committing transactions are ended, as a commit there settles no
    // half-done work; one holding uncommitted writes stays open.
    for (db::Transaction* t : {&TransReadOnly, &TransReadWrite, &TransQExec})
        if (t->active() && (t->readOnly() || t->autoCommit()))
            t->commit();
}

TTotaisNota DadosDaLoja::Atualizavalores()
{
    // The leading :: is needed: inside the class the plain name finds this method, which takes no
    // argument, and hides the free function.
    return ::Atualizavalores(TBCalculaValores);
}
