/*
  Tables and generators of the store database that Velmora works in.
  Load into an empty database created with DEFAULT CHARACTER SET ISO8859_1
  (dialect 3), then load procedure.sql. Plain ASCII on purpose: the file
  loads the same whatever character set the connection uses.
*/

SET SQL DIALECT 3;
SET BAIL ON;
SET AUTODDL ON;

/* Company defaults: the management system keeps one row per company and
   everything reads the first one. */
CREATE TABLE PADRAO (
    CODIGO                INTEGER NOT NULL,
    RAZAOSOCIAL           VARCHAR(60),
    NOME                  VARCHAR(60),
    ENDERECO              VARCHAR(60),
    NUMERO                VARCHAR(10),
    BAIRRO                VARCHAR(40),
    COMPLEMENTO           VARCHAR(40),
    CIDADE                VARCHAR(60),
    ESTADO                VARCHAR(2),
    CEP                   VARCHAR(9),
    CODIGOMUNICIPIO       INTEGER,
    CGC                   VARCHAR(18),
    INSCRICAOESTADUAL     VARCHAR(20),
    INSCRICAOMUNICIPAL    VARCHAR(20),
    TELEFONE              VARCHAR(14),
    FAX                   VARCHAR(14),
    EMAIL                 VARCHAR(60),
    CONTATO               VARCHAR(40),
    /* "SN" is the simplified regime (Simples Nacional); anything else a normal one */
    SPEDREGIMETRIBUTARIO  VARCHAR(2),
    /* "Y": searches run on Enter only */
    ENTERPARAPESQUISAR    VARCHAR(1),
    CONSTRAINT PK_PADRAO PRIMARY KEY (CODIGO)
);

/* Note types. EMISSOR 'P' = issued by the store itself, 'T' = by a third
   party; NATUREZA 'E' = entry, 'S' = exit. CODIGO 0 is the system's
   placeholder row and is never offered. */
CREATE TABLE CONFIGURACAONOTASFISCAIS (
    CODIGO                  INTEGER NOT NULL,
    DESCRICAO               VARCHAR(60) NOT NULL,
    NATUREZA                VARCHAR(1) NOT NULL,
    EMISSOR                 VARCHAR(1) NOT NULL,
    ALTERARESTOQUE          VARCHAR(1) DEFAULT 'Y',
    /* 'C' cost price, 'V' sale price */
    TIPOPRECO               VARCHAR(1) DEFAULT 'C',
    PERMITIRALTERACAOPRECO  VARCHAR(1) DEFAULT 'N',
    CFOPMESMOESTADO         INTEGER,
    CFOPOUTROESTADO         INTEGER,
    CFOPSTMESMOESTADO       INTEGER,
    CFOPSTOUTROESTADO       INTEGER,
    LANCAMENTOSPED          VARCHAR(1) DEFAULT 'Y',
    NAODESTACARICMS         VARCHAR(1) DEFAULT 'N',
    CONSTRAINT PK_CONFIGURACAONOTASFISCAIS PRIMARY KEY (CODIGO),
    CONSTRAINT CK_CONFIGNOTAS_NATUREZA CHECK (NATUREZA IN ('E', 'S')),
    CONSTRAINT CK_CONFIGNOTAS_EMISSOR CHECK (EMISSOR IN ('P', 'T'))
);

CREATE TABLE PRODUTOS (
    CODIGO          INTEGER NOT NULL,
    PRODUTO         VARCHAR(80) NOT NULL,
    APRESENTACAO    VARCHAR(40),
    LABORATORIO     VARCHAR(40),
    /* cost keeps four decimals: supplier discounts leave fractions of a cent */
    PRECOCUSTO      NUMERIC(15,4),
    PRECOVENDA      NUMERIC(15,2),
    UNIDADE         VARCHAR(6),
    NCM             VARCHAR(8),
    CEST            VARCHAR(7),
    /* 'Base de Calculo Integral', 'Base de Calculo Reduzida', 'Isenta',
       'Nao Tributada', 'Substituicao Tributaria' (with their accents) */
    TRIBUTACAO      VARCHAR(30),
    /* origin of the goods, NF-e codes 0 to 8 */
    ORIGEMPRODUTO   VARCHAR(1),
    ALIQUOTA        NUMERIC(15,2),
    /* fractional: blister packs are sold by the tablet */
    ESTOQUEATUAL    NUMERIC(15,3),
    CONSTRAINT PK_PRODUTOS PRIMARY KEY (CODIGO)
);

CREATE GENERATOR GEN_PRODUTOS_ID;

/* Note headers, entries and exits alike. The registration procedure fills
   one row per note from its parameters. EMISSAO 'P' = own note. */
CREATE TABLE NOTASENTRADASESAIDAS (
    SEQUENCIAL                INTEGER NOT NULL,
    EMISSAO                   VARCHAR(1) NOT NULL,
    ENTRADASAIDA              VARCHAR(1) NOT NULL,
    CONFIGURACAONOTA          INTEGER,
    NATUREZAOPERACAO          VARCHAR(60),
    TIPOVENDA                 VARCHAR(1),
    DATANOTA                  DATE,
    DATAEMISSAO               DATE,
    CPFCNPJ                   VARCHAR(18),
    INSCRICAOESTADUAL         VARCHAR(20),
    NOME                      VARCHAR(60),
    ENDERECO                  VARCHAR(70),
    ENDER_NUMERO              INTEGER,
    ENDER_COMPLEMENTO         VARCHAR(25),
    BAIRRO                    VARCHAR(25),
    CIDADE                    VARCHAR(60),
    CODCIDADEIBGE             INTEGER,
    ESTADO                    VARCHAR(2),
    CEP                       VARCHAR(9),
    TELEFONE                  VARCHAR(13),
    EMAIL                     VARCHAR(60),
    MODELONOTAFISCAL          VARCHAR(2) NOT NULL,
    SERIENOTAFISCAL           VARCHAR(3),
    SUBSERIENOTAFISCAL        VARCHAR(3),
    NUMERONOTAFISCAL          INTEGER,
    TOTALPRODUTOSNOTA         NUMERIC(15,4) DEFAULT 0,
    DESCONTONOTA              NUMERIC(15,4) DEFAULT 0,
    BCIPINOTA                 NUMERIC(15,4) DEFAULT 0,
    VALORIPINOTA              NUMERIC(15,4) DEFAULT 0,
    VALORIPIDEVOLNOTA         NUMERIC(15,4) DEFAULT 0,
    BASECALCULOICMSNOTA       NUMERIC(15,4) DEFAULT 0,
    VALORICMSNOTA             NUMERIC(15,4) DEFAULT 0,
    BASECALCULOICMSSTNOTA     NUMERIC(15,4) DEFAULT 0,
    VALORICMSSTNOTA           NUMERIC(15,4) DEFAULT 0,
    SEGUROSNOTA               NUMERIC(15,4) DEFAULT 0,
    FRETENOTA                 NUMERIC(15,4) DEFAULT 0,
    OUTROSNOTA                NUMERIC(15,4) DEFAULT 0,
    RESSARCIMENTO             NUMERIC(15,4) DEFAULT 0,
    COMPLEMENTO               NUMERIC(15,4) DEFAULT 0,
    BCPISNOTA                 NUMERIC(15,4) DEFAULT 0,
    VALORPISNOTA              NUMERIC(15,4) DEFAULT 0,
    BCCOFINSNOTA              NUMERIC(15,4) DEFAULT 0,
    VALORCOFINSNOTA           NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP_UF_DEST_NOTA    NUMERIC(15,4) DEFAULT 0,
    VALOR_ICMS_UF_DEST_NOTA   NUMERIC(15,4) DEFAULT 0,
    VALOR_ICMS_UF_REMET_NOTA  NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP_NOTA            NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP_ST_NOTA         NUMERIC(15,4) DEFAULT 0,
    VALOR_FCP_ST_RETIDO_NOTA  NUMERIC(15,4) DEFAULT 0,
    VALORDESONERACAOICMS      NUMERIC(15,4) DEFAULT 0,
    TOTALGERALNOTA            NUMERIC(15,4) DEFAULT 0,
    /* NF-e modFrete: 9 = no transport */
    TIPOFRETE                 INTEGER,
    CHAVENFE                  VARCHAR(44),
    INFORMACOESADICIONAIS     VARCHAR(5000),
    NFE                       VARCHAR(1),
    /* 'G' generated, waiting to be transmitted */
    STATUSNFE                 VARCHAR(1),
    ENQUADRAMENTO             VARCHAR(1),
    FINALIDADE                VARCHAR(1),
    CODIGOOPERADOR            INTEGER,
    LANCFINANCEIROFATURA      INTEGER,
    PERFILDESTINATARIO        INTEGER,
    FORMAVENDA                VARCHAR(1),
    PERFILCONSUMIDOR          VARCHAR(1),
    FORMAPAGAMENTO            VARCHAR(2),
    TIPOPAGAMENTO             VARCHAR(20),
    TRANSPCNPJ                VARCHAR(18),
    TRANSPINSCRICAOESTADUAL   VARCHAR(20),
    TRANSPRAZAOSOCIAL         VARCHAR(60),
    TRANSPENDERECO            VARCHAR(70),
    TRANSPCIDADE              VARCHAR(60),
    TRANSPUF                  VARCHAR(2),
    QUANTIDADEITENS           INTEGER DEFAULT 0,
    DATAHORACADASTRO          TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_NOTASENTRADASESAIDAS PRIMARY KEY (SEQUENCIAL)
);

CREATE GENERATOR GEN_NOTASENTRADASESAIDAS_ID;

/* The series lookup reads the latest own note of a model. */
CREATE DESCENDING INDEX IDX_NOTAS_MODELO_SEQ ON NOTASENTRADASESAIDAS (MODELONOTAFISCAL, EMISSAO, SEQUENCIAL);

/* Items of a note, numbered 1..n inside the note as the NF-e numbers them. */
CREATE TABLE NOTASENTRADASESAIDASITENS (
    SEQUENCIAL                  INTEGER NOT NULL,
    ITEM                        INTEGER NOT NULL,
    CODIGOPRODUTO               VARCHAR(20),
    PRODUTO                     VARCHAR(120),
    QUANTIDADE                  NUMERIC(15,4),
    FRACIONAMENTO               INTEGER,
    UNIDADE                     VARCHAR(6),
    VALORUNITARIO               NUMERIC(15,4),
    SUBTOTAL                    NUMERIC(15,4),
    DESCONTO                    NUMERIC(15,4),
    TOTAL                       NUMERIC(15,4),
    CFOP                        INTEGER,
    TRIBUTACAO                  VARCHAR(30),
    CST                         VARCHAR(3),
    ORIGEM                      VARCHAR(1),
    NCM                         VARCHAR(8),
    CEST                        VARCHAR(7),
    BC                          NUMERIC(15,4),
    BASECALCULO                 NUMERIC(15,4),
    ALIQUOTA                    NUMERIC(15,4),
    ICMS                        NUMERIC(15,4),
    SEGURO                      NUMERIC(15,4),
    FRETE                       NUMERIC(15,4),
    OUTROS                      NUMERIC(15,4),
    PERCALIQSIMPLES             NUMERIC(15,4),
    VALALIQSIMPLES              NUMERIC(15,4),
    CSTPIS                      VARCHAR(2),
    BCPIS                       NUMERIC(15,4),
    PORCPIS                     NUMERIC(15,4),
    VALORPIS                    NUMERIC(15,4),
    CSTCOFINS                   VARCHAR(2),
    BCCOFINS                    NUMERIC(15,4),
    PORCCOFINS                  NUMERIC(15,4),
    VALORCOFINS                 NUMERIC(15,4),
    CSTIPI                      VARCHAR(2),
    BCIPI                       NUMERIC(15,4),
    PORCIPI                     NUMERIC(15,4),
    VALORIPI                    NUMERIC(15,4),
    PRCUSTO                     NUMERIC(15,4),
    TEM_ST                      VARCHAR(1),
    BC_ICMS_ST                  NUMERIC(15,4),
    ALIQ_ICMS_ST                NUMERIC(15,4),
    VALOR_ICMS_ST               NUMERIC(15,4),
    ALIQ_FCP                    NUMERIC(15,4),
    VALOR_FCP                   NUMERIC(15,4),
    ALIQ_FCP_ST                 NUMERIC(15,4),
    VALOR_FCP_ST                NUMERIC(15,4),
    BC_ICMS_ST_RET              NUMERIC(15,4),
    ALIQ_ICMS_ST_RET            NUMERIC(15,4),
    VALOR_ICMS_ST_RET           NUMERIC(15,4),
    VALORICMSSUBSTITUTO         NUMERIC(15,4),
    ALIQ_FCP_ST_RET             NUMERIC(15,4),
    VALOR_FCP_ST_RET            NUMERIC(15,4),
    DIFAL_BC_UF_DEST            NUMERIC(15,4),
    DIFAL_BC_FCP_UF_DEST        NUMERIC(15,4),
    DIFAL_ALIQ_FCP_UF_DEST      NUMERIC(15,4),
    DIFAL_ALIQ_ICMS_UF_DEST     NUMERIC(15,4),
    DIFAL_ALIQ_ICMS_INTER       NUMERIC(15,4),
    DIFAL_ALIQ_ICMS_INTER_PART  NUMERIC(15,4),
    DIFAL_VALOR_FCP_UF_DEST     NUMERIC(15,4),
    DIFAL_VALOR_ICMS_UF_DEST    NUMERIC(15,4),
    DIFAL_VALOR_ICMS_UF_REMET   NUMERIC(15,4),
    DEVOLUCAO_IPI               NUMERIC(15,4),
    DESONERACAOICMS             NUMERIC(15,4),
    LOTE                        VARCHAR(20),
    LOTE_FAB                    DATE,
    LOTE_VAL                    DATE,
    CONSTRAINT PK_NOTASENTRADASESAIDASITENS PRIMARY KEY (SEQUENCIAL, ITEM),
    CONSTRAINT FK_NOTASITENS_NOTA FOREIGN KEY (SEQUENCIAL)
        REFERENCES NOTASENTRADASESAIDAS (SEQUENCIAL) ON DELETE CASCADE
);

/* Pending items: the staging area where the items of a note gather per
   cash register until PROC_CADASTRANOTA turns them into a note. Column
   order matters to the programs that select them all. */
CREATE TABLE AUXCADASTRANOTA (
    CAIXA                       INTEGER NOT NULL,
    ITEM                        INTEGER NOT NULL,
    CODIGOPRODUTO               VARCHAR(20),
    PRODUTO                     VARCHAR(120),
    QUANTIDADE                  NUMERIC(15,4),
    FRACIONAMENTO               INTEGER,
    SALDO                       NUMERIC(15,4) DEFAULT 0,
    UNIDADE                     VARCHAR(6),
    VALORUNITARIO               NUMERIC(15,4),
    SUBTOTAL                    NUMERIC(15,4),
    DESCONTO                    NUMERIC(15,4),
    TOTAL                       NUMERIC(15,4),
    TRIBUTACAO                  VARCHAR(30),
    ALIQUOTA                    NUMERIC(15,4),
    /* percentage of base reduction (pRedBC), not an amount */
    BASECALCULO                 NUMERIC(15,4),
    /* CST, or CSOSN under the simplified regime */
    CST                         VARCHAR(3),
    NCM                         VARCHAR(8),
    ALTERARPRECO                VARCHAR(1),
    /* 'SIM' when the product was identified */
    IDENTIFICADO                VARCHAR(3),
    CHECADO                     VARCHAR(1),
    BC                          NUMERIC(15,4),
    ICMS                        NUMERIC(15,4),
    LOTE                        VARCHAR(20),
    LOTE_FAB                    DATE,
    LOTE_VAL                    DATE,
    SEGURO                      NUMERIC(15,4),
    FRETE                       NUMERIC(15,4),
    OUTROS                      NUMERIC(15,4),
    VALORREDUCAO                NUMERIC(15,4),
    PERCALIQSIMPLES             NUMERIC(15,4),
    VALALIQSIMPLES              NUMERIC(15,4),
    DESCITEMAPOSRATEIO          NUMERIC(15,4),
    BCPIS                       NUMERIC(15,4),
    CSTPIS                      VARCHAR(2),
    PORCPIS                     NUMERIC(15,4),
    VALORPIS                    NUMERIC(15,4),
    BCCOFINS                    NUMERIC(15,4),
    CSTCOFINS                   VARCHAR(2),
    PORCCOFINS                  NUMERIC(15,4),
    VALORCOFINS                 NUMERIC(15,4),
    CSTIPI                      VARCHAR(2),
    BCIPI                       NUMERIC(15,4),
    PORCIPI                     NUMERIC(15,4),
    VALORIPI                    NUMERIC(15,4),
    LUCRO                       NUMERIC(15,4),
    PRCUSTO                     NUMERIC(15,4),
    PRECOVENDA                  NUMERIC(15,4),
    DESCPROMVISTA               NUMERIC(15,4),
    PRECOPROMVISTA              NUMERIC(15,4),
    DESCPROMPRAZO               NUMERIC(15,4),
    PRECOPROMPRAZO              NUMERIC(15,4),
    /* health-ministry registration, 13 digits */
    REGISTROMS                  VARCHAR(13),
    /* SNGPC: 1 antimicrobial, 2 special control */
    CLASSETERAPEUTICA           VARCHAR(1),
    UNIDADESNGPC                VARCHAR(1),
    LANCARNOSNGPC               VARCHAR(1),
    CONFIGURACAONOTA            INTEGER,
    COMPCUSTOPRODUTO            VARCHAR(1),
    COMPCUSTOST                 VARCHAR(1),
    COMPCUSTOIPI                VARCHAR(1),
    COMPCUSTOSEGURO             VARCHAR(1),
    COMPCUSTOFRETE              VARCHAR(1),
    COMPCUSTOOUTROS             VARCHAR(1),
    TIPOPROMOCAO                VARCHAR(1),
    PROMQTDMINIMAVISTA          NUMERIC(15,4),
    PROMQTDMINIMAPRAZO          NUMERIC(15,4),
    PROMPAGUEVISTA              INTEGER,
    PROMLEVEVISTA               INTEGER,
    PROMPAGUEPRAZO              INTEGER,
    PROMLEVEPRAZO               INTEGER,
    PROMKITQTDVISTA             INTEGER,
    PROMKITQTDPRAZO             INTEGER,
    PROMKITVALORVISTA           NUMERIC(15,4),
    PROMKITVALORPRAZO           NUMERIC(15,4),
    INICIOPROM                  DATE,
    FINALPROM                   DATE,
    SECAO                       VARCHAR(40),
    SUBSECAO                    VARCHAR(40),
    TEM_ST                      VARCHAR(1),
    BC_ICMS_ST                  NUMERIC(15,4),
    ALIQ_ICMS_ST                NUMERIC(15,4),
    VALOR_ICMS_ST               NUMERIC(15,4),
    ALIQ_FCP                    NUMERIC(15,4),
    VALOR_FCP                   NUMERIC(15,4),
    ALIQ_FCP_ST                 NUMERIC(15,4),
    VALOR_FCP_ST                NUMERIC(15,4),
    FORMATONOVO                 VARCHAR(1),
    BC_ICMS_ST_RET              NUMERIC(15,4),
    ALIQ_ICMS_ST_RET            NUMERIC(15,4),
    VALOR_ICMS_ST_RET           NUMERIC(15,4),
    VALORICMSSUBSTITUTO         NUMERIC(15,4),
    ALIQ_FCP_ST_RET             NUMERIC(15,4),
    VALOR_FCP_ST_RET            NUMERIC(15,4),
    DIFAL_BC_UF_DEST            NUMERIC(15,4),
    DIFAL_BC_FCP_UF_DEST        NUMERIC(15,4),
    DIFAL_ALIQ_FCP_UF_DEST      NUMERIC(15,4),
    DIFAL_ALIQ_ICMS_UF_DEST     NUMERIC(15,4),
    DIFAL_ALIQ_ICMS_INTER       NUMERIC(15,4),
    DIFAL_ALIQ_ICMS_INTER_PART  NUMERIC(15,4),
    DIFAL_VALOR_FCP_UF_DEST     NUMERIC(15,4),
    DIFAL_VALOR_ICMS_UF_DEST    NUMERIC(15,4),
    DIFAL_VALOR_ICMS_UF_REMET   NUMERIC(15,4),
    DEVOLUCAO_IPI               NUMERIC(15,4),
    ID_LOTE                     INTEGER,
    LOTECORRETO                 VARCHAR(1),
    EXCLUSAOPARALTERACAO        VARCHAR(1),
    DESONERACAOICMS             NUMERIC(15,4),
    CEST                        VARCHAR(7),
    PMC                         NUMERIC(15,4),
    /* PIS/COFINS list of the medicine: positive, negative or neutral */
    LISTA                       VARCHAR(1),
    ORIGEM                      VARCHAR(1),
    CONSTRAINT PK_AUXCADASTRANOTA PRIMARY KEY (CAIXA, ITEM)
);

/* Pending item numbers; shared by every cash register. */
CREATE GENERATOR GEN_AUXCADASTRANOTA_ID;

/* IBGE municipalities. IDUF is the state's two-letter code. */
CREATE TABLE MUNICIPIOS (
    ID    INTEGER NOT NULL,
    NOME  VARCHAR(60) NOT NULL,
    IDUF  CHAR(2) NOT NULL,
    CONSTRAINT PK_MUNICIPIOS PRIMARY KEY (ID)
);

CREATE INDEX IDX_MUNICIPIOS_NOME ON MUNICIPIOS (NOME);
/* The search compares UPPER(NOME) with STARTING WITH, which this index serves. */
CREATE INDEX IDX_MUNICIPIOS_NOME_UPPER ON MUNICIPIOS COMPUTED BY (UPPER(NOME));

COMMIT;
