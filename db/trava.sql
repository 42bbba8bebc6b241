/*
  Optional, for the store's administrator; we recommend it in every store.
  Run as the database's owner or SYSDBA. Written for the user VELMORA:
  repeat the GRANTs at the end for every user Velmora logs in as.

  Safe to run again, and at any time: on a database that has these tables
  already (from this or an earlier version of this script) it keeps their
  rows and only adds what is missing, and a run under way goes on as if
  nothing happened. Every statement works on Firebird 2.5 and later.

  VELMORA_TRAVA keeps two copies of Velmora from running a generation on this
  database at once, whatever database users they log in as. A run locks the
  table's one row until it ends; the server drops the lock with the run's
  attachment, also when the program is killed.

  VELMORA_GERACOES holds each run: its key, its inputs and products, who
  started it and when, whether it is under way, completed or given up, and
  how many of its notes are registered (advanced in each registration's own
  commit). Any workstation continues a run under way from it.

  VELMORA_PROVAS is the proof of each note: one row per note, written in the
  registration's own commit, naming its run. VELMORA_NOTAS holds the proofs
  of earlier versions of Velmora and serves workstations still running one.

  Cleaning: runs completed or given up may be removed at any time, their
  proofs first. Never remove a run under way.

    DELETE FROM VELMORA_PROVAS P WHERE EXISTS (SELECT 1 FROM VELMORA_GERACOES G
      WHERE G.GERACAO = P.GERACAO AND G.SITUACAO <> 'ANDAMENTO');
    DELETE FROM VELMORA_GERACOES WHERE SITUACAO <> 'ANDAMENTO';
    COMMIT;

  Proofs of earlier versions may be removed at any time none of them has a
  run under way: DELETE FROM VELMORA_NOTAS; COMMIT;
*/

SET SQL DIALECT 3;
SET BAIL ON;
SET TERM ^;

/* Each object only when it is missing: EXECUTE BLOCK and EXECUTE STATEMENT
   (Firebird 2.0), looking it up in the system tables. Committed one by one,
   so that each is there for the statements after it. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_TRAVA')) THEN
    EXECUTE STATEMENT
      'CREATE TABLE VELMORA_TRAVA (
         ID INTEGER NOT NULL,
         CONSTRAINT PK_VELMORA_TRAVA PRIMARY KEY (ID))';
END^
COMMIT^

/* The one row, unless it is there: a run under way may hold it locked, and
   this only reads it. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM VELMORA_TRAVA)) THEN
    INSERT INTO VELMORA_TRAVA (ID) VALUES (1);
END^
COMMIT^

/* A run: its key (a UUID, never repeated whatever is reset or restored);
   ANDAMENTO, CONCLUIDA or DESCARTADA; how many of its notes are registered
   (note k is, exactly when NOTAS is at least k), with their products and
   total; the workstation and database user that started it, and when; when
   it was completed or given up; the recipient, the profile (V sale, T
   transfer) and the note type; its inputs and its products in the order
   walked, with the stock and value used. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_GERACOES')) THEN
    EXECUTE STATEMENT
      'CREATE TABLE VELMORA_GERACOES (
         GERACAO            VARCHAR(36) NOT NULL,
         SITUACAO           VARCHAR(10) DEFAULT ''ANDAMENTO'' NOT NULL,
         NOTAS              INTEGER DEFAULT 0 NOT NULL,
         PRODUTOS_EM_NOTAS  INTEGER DEFAULT 0 NOT NULL,
         TOTAL              NUMERIC(18,4) DEFAULT 0 NOT NULL,
         ESTACAO            VARCHAR(63),
         USUARIO            VARCHAR(63) DEFAULT CURRENT_USER NOT NULL,
         INICIADA_EM        TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
         ENCERRADA_EM       TIMESTAMP,
         DESTINATARIO       VARCHAR(60),
         CPFCNPJ            VARCHAR(18),
         PERFIL             VARCHAR(1),
         TIPO_NOTA          INTEGER,
         DESCRICAO_TIPO     VARCHAR(60),
         ENTRADAS           BLOB SUB_TYPE TEXT,
         PRODUTOS           BLOB SUB_TYPE TEXT,
         CONSTRAINT PK_VELMORA_GERACOES PRIMARY KEY (GERACAO),
         CONSTRAINT CK_VELMORA_GERACOES_SITUACAO
           CHECK (SITUACAO IN (''ANDAMENTO'', ''CONCLUIDA'', ''DESCARTADA'')))';
END^
COMMIT^

/* The proof of each note of a run, written in the registration's own commit
   by the statement that removes its items and advances its run's count: its
   first and last ITEM, its items and total, the workstation, and its
   products as their places in its run's list (PRODUTOS of VELMORA_GERACOES,
   from 0), in ranges: "0-199", "200-263,270-405". No foreign key: its index
   and its check would cost every note a page and a read; the cleaning
   removes a run's proofs with it. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_PROVAS')) THEN
    EXECUTE STATEMENT
      'CREATE TABLE VELMORA_PROVAS (
         GERACAO         VARCHAR(36) NOT NULL,
         NOTA            INTEGER NOT NULL,
         PRIMEIRO_ITEM   INTEGER NOT NULL,
         ULTIMO_ITEM     INTEGER NOT NULL,
         ITENS           INTEGER NOT NULL,
         TOTAL           NUMERIC(18,4) NOT NULL,
         ESTACAO         VARCHAR(63),
         POSICOES        VARCHAR(4000) NOT NULL,
         CADASTRADA_EM   TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
         CONSTRAINT PK_VELMORA_PROVAS PRIMARY KEY (GERACAO, NOTA))';
END^
COMMIT^

/* The proofs of earlier versions of Velmora, which name a run by a number
   drawn from a generator: left as they are, for workstations still running
   one. Once none does, the table may be dropped. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_NOTAS')) THEN
    EXECUTE STATEMENT
      'CREATE TABLE VELMORA_NOTAS (
         GERACAO         VARCHAR(19) NOT NULL,
         NOTA            INTEGER NOT NULL,
         PRIMEIRO_ITEM   INTEGER NOT NULL,
         ULTIMO_ITEM     INTEGER NOT NULL,
         ITENS           INTEGER NOT NULL,
         TOTAL           NUMERIC(18,4) NOT NULL,
         ESTACAO         VARCHAR(63),
         CADASTRADA_EM   TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
         CONSTRAINT PK_VELMORA_NOTAS PRIMARY KEY (GERACAO, NOTA))';
END^
COMMIT^

SET TERM ;^

/* Locking a row takes both rights. A right given again is no error. */
GRANT SELECT, UPDATE ON VELMORA_TRAVA TO USER VELMORA;
GRANT SELECT, INSERT, UPDATE ON VELMORA_GERACOES TO USER VELMORA;
GRANT SELECT, INSERT ON VELMORA_PROVAS TO USER VELMORA;
GRANT SELECT, INSERT ON VELMORA_NOTAS TO USER VELMORA;
COMMIT;
