/*
 * Builds the text of a Firebird EXECUTE BLOCK that turns products in stock into pending items and
 * registers them as a note, all inside the server, and then times it over the whole product table.
 * The run loops over that block: each round hands back the last product code it took, which
 * becomes the starting point of the next, and commits before going on. Items and registration go
 * either in one block or in two, with a retained commit between them. When the products run out,
 * the tables are counted and a mismatch throws, so a result comes back only for a complete run.
 */
#include "bench/geracao/LimiteNoServidor.h"

#include "bench/support/ContadorDeTurnos.h"
#include "items/ItensPendentes.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

// The item columns the product gives, as the block's variables hold them.
struct DoProduto
{
    // Compared by exact name with the item columns; a name that matches none is silently ignored
    // and the fixed value stays.
    const char* coluna;
    const char* valor;
};
// SUBTOTAL and TOTAL share one variable, so an item of 3 at 2.50 stores 7.5000 in both.
constexpr DoProduto kDoProduto[] = {
    {"ITEM", ":V_ITEM"},
    {"CODIGOPRODUTO", ":V_CODIGOPRODUTO"},
    {"PRODUTO", ":V_PRODUTO"},
    {"QUANTIDADE", ":V_QUANTIDADE"},
    {"UNIDADE", ":V_UNIDADE"},
    {"VALORUNITARIO", ":V_VALORUNITARIO"},
    {"SUBTOTAL", ":V_TOTAL"},
    {"TOTAL", ":V_TOTAL"},
    {"TRIBUTACAO", ":V_TRIBUTACAO"},
    {"NCM", ":V_NCM"},
    {"ORIGEM", ":V_ORIGEM"},
};

// Every other column as the floor's insert fills it: the cash register, the fixed codes and flags, zeros, NULLs.
std::string ValorFixo(const ColunaItem& c)
{
    // The results are pasted into the SQL as they stand, so text carries its own quotes.
    switch (c.tipo) {
    case TipoColuna::Inteiro:
        // The same 888888 selects the rows to sum and delete in the registration text, so the two
        // must change together.
        return c.nome == "CAIXA" ? "888888" : "1";
    case TipoColuna::Texto:
        return c.nome == "CST" ? "'40'" : c.nome == "IDENTIFICADO" ? "'SIM'" : c.nome == "LOTECORRETO" ? "'Y'" : "'N'";
    case TipoColuna::Valor:
        return "0";
    case TipoColuna::Nula:
    case TipoColuna::DefinidaNoBanco:
        break;
    }
    return "NULL";
}

// The columns the note's totals sum, as the program's totals query sums them.
constexpr const char* kSomadas[]
    = {"TOTAL", "DESCONTO", "BC", "ICMS", "BC_ICMS_ST", "VALOR_ICMS_ST", "DESONERACAOICMS", "SEGURO", "FRETE", "OUTROS",
        "BCIPI", "VALORIPI", "DEVOLUCAO_IPI", "BCPIS", "VALORPIS", "BCCOFINS", "VALORCOFINS", "DIFAL_VALOR_FCP_UF_DEST",
        "DIFAL_VALOR_ICMS_UF_DEST", "DIFAL_VALOR_ICMS_UF_REMET", "VALOR_FCP", "VALOR_FCP_ST", "VALOR_FCP_ST_RET"};

} // namespace

// Parte chooses the shape: items only, registration only, or both in sequence. The pieces share
// variable names, so the registration text works unchanged whether ITENS, V_ITEM and V_PRIMEIRO
// are inputs, outputs or locals.
std::string TextoDoLimiteNoServidor(bool comProva, Parte parte)
{
    std::string colunas, valores;
    for (const ColunaItem& c : kColunasItem) {
        // Left out of the insert altogether, because an explicit NULL would keep a column default
        // from applying.
        if (c.tipo == TipoColuna::DefinidaNoBanco)
            continue;
        // The fixed value comes first and a product column then replaces it.
        std::string valor = ValorFixo(c);
        for (const DoProduto& p : kDoProduto)
            if (c.nome == p.coluna)
                valor = p.valor;
        // Both lists grow in the same pass, which keeps the nth value under the nth column.
        colunas += (colunas.empty() ? "" : ", ") + std::string(c.nome);
        valores += (valores.empty() ? "" : ", ") + valor;
    }
    std::string declaracoes, somas, destinos;
    // One name makes three pieces: FRETE gives the variable T_FRETE, a sum of FRETE and the target
    // :T_FRETE. Sums and targets pair up by position. The COALESCE turns a column that is NULL in
    // every row into 0; a NULL there would make the grand total NULL too.
    for (const char* c : kSomadas) {
        declaracoes += "DECLARE T_" + std::string(c) + " NUMERIC(18,4);\n";
        somas += std::string(somas.empty() ? "" : ", ") + "CAST(SUM(COALESCE(" + c + ", 0.00)) AS NUMERIC(18,4))";
        destinos += std::string(destinos.empty() ? "" : ", ") + ":T_" + c;
    }
    // The question marks are bound by position, so their order must match the argument lists in
    // executar. ULTIMO and ITENS open the outputs of both shapes that read products, which lets
    // the loop read them at 0 and 1 in either mode.
    const std::string cabeca = parte == Parte::Registro
        ? "EXECUTE BLOCK (NOTA INTEGER = ?, V_PRIMEIRO INTEGER = ?, V_ITEM INTEGER = ?, ITENS INTEGER = ?)\n"
          "RETURNS (ULTIMO INTEGER)\n"
          "AS\n"
        : parte == Parte::Itens ? "EXECUTE BLOCK (DEPOIS INTEGER = ?)\n"
                                  "RETURNS (ULTIMO INTEGER, ITENS INTEGER, PRIMEIRO INTEGER, ULTIMO_ITEM INTEGER)\n"
                                  "AS\n"
                                  "DECLARE V_ITEM INTEGER;\n"
                                  "DECLARE V_PRIMEIRO INTEGER;\n"
                                : "EXECUTE BLOCK (DEPOIS INTEGER = ?, NOTA INTEGER = ?)\n"
                                  "RETURNS (ULTIMO INTEGER, ITENS INTEGER)\n"
                                  "AS\n"
                                  "DECLARE V_ITEM INTEGER;\n"
                                  "DECLARE V_PRIMEIRO INTEGER;\n";
    // Paging relies on the ORDER BY: ULTIMO ends as the highest code taken, and the next call asks
    // for codes above it. A missing cost price falls back to 60% of the sale price, 10.00 giving
    // 6.00, and the filter repeats that expression so that prices under 0.01 never become items.
    // With no product left, ITENS stays 0 and ULTIMO stays NULL.
    const std::string itens
        = "  ITENS = 0;\n"
          // The products as the floor reads them, in code order, 200 after the last one taken.
          "  FOR SELECT FIRST 200 CODIGO, CAST(CODIGO AS VARCHAR(20)),\n"
          "      CAST(TRIM(PRODUTO || ' ' || COALESCE(APRESENTACAO, '')) AS VARCHAR(120)),\n"
          "      CAST(ESTOQUEATUAL AS NUMERIC(18,4)), CAST(COALESCE(UNIDADE, 'UN') AS VARCHAR(6)),\n"
          "      CAST(COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) AS NUMERIC(18,4)),\n"
          "      CAST(TRIBUTACAO AS VARCHAR(30)), CAST(COALESCE(NCM, '30045090') AS VARCHAR(8)),\n"
          "      CAST(COALESCE(ORIGEMPRODUTO, '0') AS VARCHAR(1))\n"
          "    FROM PRODUTOS\n"
          "    WHERE CODIGO > :DEPOIS AND COALESCE(ESTOQUEATUAL, 0.000) > 0.000\n"
          "      AND COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01\n"
          "    ORDER BY CODIGO\n"
          "    INTO :ULTIMO, :V_CODIGOPRODUTO, :V_PRODUTO, :V_QUANTIDADE, :V_UNIDADE, :V_VALORUNITARIO,\n"
          "      :V_TRIBUTACAO, :V_NCM, :V_ORIGEM\n"
          "  DO BEGIN\n"
          "    V_ITEM = GEN_ID(GEN_AUXCADASTRANOTA_ID, 1);\n"
          "    IF (ITENS = 0) THEN V_PRIMEIRO = V_ITEM;\n"
          "    ITENS = ITENS + 1;\n"
          "    V_TOTAL = CAST(V_QUANTIDADE * V_VALORUNITARIO AS NUMERIC(18,4));\n"
          "    INSERT INTO AUXCADASTRANOTA ("
        + colunas + ")\n    VALUES (" + valores + ");\n  END\n";
    // The sums cover every row of the cash register, not a range of items, so the DELETE at the
    // end keeps this note's items out of the next note's totals. With 100 in items, 5 of
    // VALOR_ICMS_ST and 10 of FRETE, V_GERAL is 115. Without items, nothing is registered.
    const std::string registro = "  IF (ITENS > 0) THEN BEGIN\n"
                                 "    SELECT "
        + somas + "\n      FROM AUXCADASTRANOTA WHERE CAIXA = 888888\n      INTO " + destinos
        + ";\n"
          "    V_GERAL = T_TOTAL + T_VALOR_ICMS_ST + T_VALOR_FCP_ST + T_SEGURO + T_FRETE + T_OUTROS + T_VALORIPI\n"
          "      + T_DEVOLUCAO_IPI;\n"
          // The floor's call, with the note's totals in their places.
          "    EXECUTE PROCEDURE PROC_CADASTRANOTA (888888, 1, 'V', CURRENT_DATE, CURRENT_DATE,\n"
          "      '11.222.333/0001-81', '110.042.490.114', 'Destino', 'Avenida', 1000, NULL, 'Centro', 'São Paulo',\n"
          "      3550308, 'SP', '01310-100', NULL, NULL, '55', '1', NULL, 0,\n"
          "      :T_TOTAL, 0, 0, 0, :T_DEVOLUCAO_IPI, :T_BC, :T_ICMS, :T_BC_ICMS_ST, :T_VALOR_ICMS_ST, :T_SEGURO,\n"
          "      :T_FRETE, :T_OUTROS, 0, 0, :T_BCPIS, :T_VALORPIS, :T_BCCOFINS, :T_VALORCOFINS,\n"
          "      :T_DIFAL_VALOR_FCP_UF_DEST, :T_DIFAL_VALOR_ICMS_UF_DEST, :T_DIFAL_VALOR_ICMS_UF_REMET, :T_VALOR_FCP,\n"
          "      :T_VALOR_FCP_ST, :T_VALOR_FCP_ST_RET, :T_DESONERACAOICMS, :V_GERAL,\n"
          "      9, NULL, NULL, 'Y', 'G', 'N', 'N', 0, 0, 0, 'P', 'C', 'DI', 'DINHEIRO', NULL, NULL, NULL, NULL, "
          "NULL,\n"
          "      NULL);\n"
          "    DELETE FROM AUXCADASTRANOTA WHERE CAIXA = 888888;\n"
        + (comProva
                ? "    INSERT INTO VELMORA_NOTAS (GERACAO, NOTA, PRIMEIRO_ITEM, ULTIMO_ITEM, ITENS, TOTAL, ESTACAO)\n"
                  "      VALUES ('limite', :NOTA, :V_PRIMEIRO, :V_ITEM, :ITENS, :V_GERAL, 'bench');\n"
                : "")
        + "  END\n";
    const std::string fim = parte == Parte::Itens ? "  PRIMEIRO = V_PRIMEIRO;\n  ULTIMO_ITEM = V_ITEM;\n  SUSPEND;\nEND"
                                                  : "  SUSPEND;\nEND"; // a block with outputs gives them as a row
    // V_ITEM and V_PRIMEIRO are not declared here, because the registration shape already has them
    // as inputs; the other headings declare them.
    return cabeca
        + "DECLARE V_CODIGOPRODUTO VARCHAR(20);\n"
          "DECLARE V_PRODUTO VARCHAR(120);\n"
          "DECLARE V_QUANTIDADE NUMERIC(18,4);\n"
          "DECLARE V_UNIDADE VARCHAR(6);\n"
          "DECLARE V_VALORUNITARIO NUMERIC(18,4);\n"
          "DECLARE V_TOTAL NUMERIC(18,4);\n"
          "DECLARE V_TRIBUTACAO VARCHAR(30);\n"
          "DECLARE V_NCM VARCHAR(8);\n"
          "DECLARE V_ORIGEM VARCHAR(1);\n"
          "DECLARE V_GERAL NUMERIC(18,4);\n"
        + declaracoes + "BEGIN\n" + (parte == Parte::Registro ? "" : itens) + (parte == Parte::Itens ? "" : registro)
        + fim;
}

LimiteNoServidor::LimiteNoServidor(const testsupport::TestDatabase& db, const std::string& servidor, bool itensAntes)
    : m_db(db)
    , m_servidor(servidor)
    , m_itensAntes(itensAntes)
{
}

// The note, item and pending tables must be empty beforehand, and VELMORA_NOTAS too where it
// exists, since the final check counts whole tables. The counter may be null; turnos is then left
// as it was.
Resultado LimiteNoServidor::executar(ContadorDeTurnos* contador)
{
    // Naming a table that does not exist would make the prepare fail, so the proof insert enters
    // the text only when the table is there.
    const bool comProva
        = m_db.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_NOTAS'").asInteger() > 0;
    db::Connection conexao;
    conexao.params() = m_db.params(m_servidor);
    conexao.open();
    db::Transaction transacao(conexao);
    transacao.setAutoCommit(false);
    db::Statement nota(conexao), registro(conexao);
    nota.setPositionalSql(TextoDoLimiteNoServidor(comProva, m_itensAntes ? Parte::Itens : Parte::Inteira));
    nota.prepare(transacao); // before the clock: a bound has no start-up of its own
    if (m_itensAntes) {
        registro.setPositionalSql(TextoDoLimiteNoServidor(comProva, Parte::Registro));
        registro.prepare(transacao);
    }
    // Ends the transaction used for preparing, so the first timed note begins with a new one.
    transacao.commit();

    Resultado r;
    const long antes = contador ? contador->turnos() : 0;
    const auto t0 = Relogio::now();
    const double cpu0 = CpuDoProcesso();
    auto agora = [&] { return std::chrono::duration<double>(Relogio::now() - t0).count(); };
    // Starting from 0 means only product codes above 0 are taken.
    db::Value depois = db::Value::integer(0);
    std::vector<db::Value> saida;
    std::int64_t itensNasNotas = 0;
    for (;;) {
        const db::Value numero = db::Value::integer(static_cast<std::int64_t>(r.notas) + 1);
        if (m_itensAntes) {
            nota.execute(transacao, {&depois}, &saida);
            // An empty round has no first or last item to hand over, so the registration is
            // skipped.
            if (saida.at(1).asInteger() > 0) {
                // Retained for the registration, whose commit ends it, as the program does.
                transacao.commitRetaining();
                std::vector<db::Value> ultimo;
                // Outputs 2, 3 and 1 of the item block are the first item, the last item and the
                // item count, in the order the registration block expects them.
                registro.execute(transacao, {&numero, &saida.at(2), &saida.at(3), &saida.at(1)}, &ultimo);
            }
        } else {
            nota.execute(transacao, {&depois, &numero}, &saida);
        }
        transacao.commit(); // a fresh transaction for every note: nothing holds the server's garbage collection back
        const std::int64_t itens = saida.at(1).asInteger();
        // Reached when the products are an exact multiple of 200: with 400, the third round is
        // empty and is not counted as a note. Leaving here also keeps the NULL code out of depois.
        if (itens == 0)
            break;
        ++r.notas;
        itensNasNotas += itens;
        // Taken after the commit, so each note's time includes it.
        r.fimDasNotas.push_back(agora());
        depois = saida.at(0);
        // A short round was the last one: 450 products give 200, 200 and 50, with no further call.
        // The number must equal the FIRST 200 of the block.
        if (itens < 200)
            break;
    }
    // Read before the elapsed time, as its start was read after the clock's, so the CPU interval
    // lies within the elapsed one. The checks below are outside both.
    r.cpu = CpuDoProcesso() - cpu0;
    r.segundos = agora();
    if (contador)
        r.turnos = contador->turnos() - antes;
    conexao.close();
    // It did the whole job, or it is not the bound of it.
    const std::int64_t notas = m_db.scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS").asInteger();
    const std::int64_t itensGravados = m_db.scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDASITENS").asInteger();
    const std::int64_t pendentes = m_db.scalar("SELECT COUNT(*) FROM AUXCADASTRANOTA").asInteger();
    // Without the proof table the note count stands in, and that comparison then holds by itself.
    const std::int64_t provas = comProva ? m_db.scalar("SELECT COUNT(*) FROM VELMORA_NOTAS").asInteger() : notas;
    if (notas != static_cast<std::int64_t>(r.notas) || itensGravados != itensNasNotas || pendentes != 0
        || provas != notas)
        throw std::runtime_error("o limite no servidor não fez o trabalho todo: " + std::to_string(notas)
            + " nota(s) com " + std::to_string(itensGravados) + " item(ns) e " + std::to_string(provas)
            + " prova(s) para " + std::to_string(r.notas) + " nota(s) com " + std::to_string(itensNasNotas)
            + " item(ns); " + std::to_string(pendentes) + " item(ns) pendente(s)");
    return r;
}
