/*
 * Builds the SQL script that swaps the registration procedure for a recorder, so that a test can
 * read back what each call passed. One table of names and types feeds everything: the columns of
 * CHAMADAS, the procedure's parameters, and both lists of its INSERT. They therefore agree in
 * name, order and size by construction. The script is text for an isql-style runner, since it
 * relies on SET TERM.
 */
#pragma once

#include <iterator>
#include <string>

namespace testsupport {

// Both strings go into the SQL unquoted and unchanged, so they must be valid Firebird identifiers
// and types.
struct ParametroDeclarado
{
    const char* nome;
    const char* tipo;
};

// The registration procedure's 68 input parameters, in order, as the store database declares them.
inline constexpr ParametroDeclarado kParametrosDoCadastro[] = {
    {"CAIXA", "INTEGER"},
    {"CONFIGURACAONOTA", "INTEGER"},
    {"TIPOVENDA", "VARCHAR(1)"},
    {"DATANOTA", "DATE"},
    {"DATAEMISSAO", "DATE"},
    {"CPFCNPJ", "VARCHAR(18)"},
    {"INSCRICAOESTADUAL", "VARCHAR(20)"},
    {"NOME", "VARCHAR(60)"},
    {"ENDERECO", "VARCHAR(70)"},
    {"ENDER_NUMERO", "INTEGER"},
    {"ENDER_COMPLEMENTO", "VARCHAR(25)"},
    {"BAIRRO", "VARCHAR(25)"},
    {"CIDADE", "VARCHAR(60)"},
    {"CODCIDADEIBGE", "INTEGER"},
    {"ESTADO", "VARCHAR(2)"},
    {"CEP", "VARCHAR(9)"},
    {"TELEFONE", "VARCHAR(13)"},
    {"EMAIL", "VARCHAR(60)"},
    {"MODELONOTAFISCAL", "VARCHAR(2)"},
    {"SERIENOTAFISCAL", "VARCHAR(3)"},
    {"SUBSERIENOTAFISCAL", "VARCHAR(3)"},
    {"NUMERONOTAFISCAL", "INTEGER"},
    {"TOTALPRODUTOSNOTA", "NUMERIC(15,4)"},
    {"DESCONTONOTA", "NUMERIC(15,4)"},
    {"BCIPINOTA", "NUMERIC(15,4)"},
    {"VALORIPINOTA", "NUMERIC(15,4)"},
    {"VALORIPIDEVOLNOTA", "NUMERIC(15,4)"},
    {"BASECALCULOICMSNOTA", "NUMERIC(15,4)"},
    {"VALORICMSNOTA", "NUMERIC(15,4)"},
    {"BASECALCULOICMSSTNOTA", "NUMERIC(15,4)"},
    {"VALORICMSSTNOTA", "NUMERIC(15,4)"},
    {"SEGUROSNOTA", "NUMERIC(15,4)"},
    {"FRETENOTA", "NUMERIC(15,4)"},
    {"OUTROSNOTA", "NUMERIC(15,4)"},
    {"RESSARCIMENTO", "NUMERIC(15,4)"},
    {"COMPLEMENTO", "NUMERIC(15,4)"},
    {"BCPISNOTA", "NUMERIC(15,4)"},
    {"VALORPISNOTA", "NUMERIC(15,4)"},
    {"BCCOFINSNOTA", "NUMERIC(15,4)"},
    {"VALORCOFINSNOTA", "NUMERIC(15,4)"},
    {"VALOR_FCP_UF_DEST_NOTA", "NUMERIC(15,4)"},
    {"VALOR_ICMS_UF_DEST_NOTA", "NUMERIC(15,4)"},
    {"VALOR_ICMS_UF_REMET_NOTA", "NUMERIC(15,4)"},
    {"VALOR_FCP_NOTA", "NUMERIC(15,4)"},
    {"VALOR_FCP_ST_NOTA", "NUMERIC(15,4)"},
    {"VALOR_FCP_ST_RETIDO_NOTA", "NUMERIC(15,4)"},
    {"VALORDESONERACAOICMS", "NUMERIC(15,4)"},
    {"TOTALGERALNOTA", "NUMERIC(15,4)"},
    {"TIPOFRETE", "INTEGER"},
    {"CHAVENFE", "VARCHAR(44)"},
    {"INFORMACOESADICIONAIS", "VARCHAR(5000)"},
    {"NFE", "VARCHAR(1)"},
    {"STATUSNFE", "VARCHAR(1)"},
    {"ENQUADRAMENTO", "VARCHAR(1)"},
    {"FINALIDADE", "VARCHAR(1)"},
    {"CODIGOOPERADOR", "INTEGER"},
    {"LANCFINANCEIROFATURA", "INTEGER"},
    {"PERFILDESTINATARIO", "INTEGER"},
    {"FORMAVENDA", "VARCHAR(1)"},
    {"PERFILCONSUMIDOR", "VARCHAR(1)"},
    {"FORMAPAGAMENTO", "VARCHAR(2)"},
    {"TIPOPAGAMENTO", "VARCHAR(20)"},
    {"TRANSPCNPJ", "VARCHAR(18)"},
    {"TRANSPINSCRICAOESTADUAL", "VARCHAR(20)"},
    {"TRANSPRAZAOSOCIAL", "VARCHAR(60)"},
    {"TRANSPENDERECO", "VARCHAR(70)"},
    {"TRANSPCIDADE", "VARCHAR(60)"},
    {"TRANSPUF", "VARCHAR(2)"},
};
// Stops the build when an entry is added or dropped without this count being changed too; it does
// not notice a swapped order or a wrong type.
static_assert(std::size(kParametrosDoCadastro) == 68);

// The names joined by ", ", each after `prefixo` (":" for the values of a PSQL statement).
inline std::string ListaDosParametros(const char* prefixo)
{
    // An empty list means the first name, which gets no separator: with ":" the result starts
    // ":CAIXA, :CONFIGURACAONOTA".
    std::string lista;
    for (const auto& p : kParametrosDoCadastro)
        lista += (lista.empty() ? "" : ", ") + std::string(prefixo) + p.nome;
    return lista;
}

// PROC_CADASTRANOTA replaced by one with the same parameters that stores every value it receives, in the order of
// the calls (ORDEM), in the table CHAMADAS and, with `comItens`, the code and total of each pending item it would
// register in ITENS_CHAMADAS. INFORMACOESADICIONAIS and TELEFONE may be declared with other sizes, as a store's own
// database may have them.
inline std::string ScriptProcedimentoGravador(
    int tamanhoInformacoes = 5000, bool comItens = false, int tamanhoTelefone = 13)
{
    // Used twice below, as the table's columns and as the procedure's parameters, so a value that
    // the procedure accepts also fits its column.
    std::string declaracao;
    for (const auto& p : kParametrosDoCadastro) {
        const std::string nome = p.nome;
        // Only these two names take their size from the arguments; with tamanhoTelefone 20,
        // TELEFONE becomes VARCHAR(20) in both the table and the procedure.
        const std::string tipo = nome == "INFORMACOESADICIONAIS" ? "VARCHAR(" + std::to_string(tamanhoInformacoes) + ")"
            : nome == "TELEFONE"                                 ? "VARCHAR(" + std::to_string(tamanhoTelefone) + ")"
                                                                 : std::string(p.tipo);
        declaracao += (declaracao.empty() ? "    " : ",\n    ") + std::string(p.nome) + " " + tipo;
    }
    // GEN_ID with step 0 reads the generator without advancing it. This statement runs after the
    // INSERT into CHAMADAS, which advanced it by 1, so the items carry the same ORDEM as their
    // call: the first call's row and its items all have 1. The items are those in AUXCADASTRANOTA
    // for the call's CAIXA.
    const std::string itens = comItens
        ? "    INSERT INTO ITENS_CHAMADAS (ORDEM, CST, TOTAL) SELECT GEN_ID(GEN_CHAMADAS, 0), CST, TOTAL\n"
          "    FROM AUXCADASTRANOTA WHERE CAIXA = :CAIXA;\n"
        : "";
    // The order matters: the generator and tables are committed before the procedure that names
    // them is compiled. SET TERM makes ^ the terminator meanwhile, so the semicolons inside the
    // body don't end the statement early. ITENS_CHAMADAS is created even without comItens, because
    // the grant below names it and a test can then query it and find it empty. The plain CREATE
    // statements fail where these objects already exist, so the script runs once per database.
    return "CREATE GENERATOR GEN_CHAMADAS;\n"
           "CREATE TABLE CHAMADAS (ORDEM INTEGER,\n"
        + declaracao
        + ");\n"
          "CREATE TABLE ITENS_CHAMADAS (ORDEM INTEGER, CST VARCHAR(3), TOTAL NUMERIC(15,4));\n"
          "COMMIT;\n"
          "SET TERM ^ ;\n"
          "CREATE OR ALTER PROCEDURE PROC_CADASTRANOTA (\n"
        + declaracao
        + ")\nAS\nBEGIN\n"
          "    INSERT INTO CHAMADAS (ORDEM, "
        + ListaDosParametros("") + ")\n    VALUES (GEN_ID(GEN_CHAMADAS, 1), " + ListaDosParametros(":") + ");\n" + itens
        + "END^\nSET TERM ; ^\n"
          "GRANT INSERT ON CHAMADAS TO PROCEDURE PROC_CADASTRANOTA;\n"
          "GRANT INSERT ON ITENS_CHAMADAS TO PROCEDURE PROC_CADASTRANOTA;\n"
          "GRANT USAGE ON GENERATOR GEN_CHAMADAS TO PROCEDURE PROC_CADASTRANOTA;\n"
          "COMMIT;\n";
}

} // namespace testsupport
