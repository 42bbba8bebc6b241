/*
  Optional, for the store's administrator. Run once, as the database's owner
  or SYSDBA. Written for the user VELMORA: repeat the GRANTs for every user
  Velmora logs in as.

  VELMORA_TRAVA keeps two copies of Velmora from running a generation on this
  database at once, whatever database users they log in as. Without it,
  copies are kept apart only when they log in as the same user (the server
  shows each user only its own attachments). A run locks the table's one row
  until it ends; the server drops the lock with the run's attachment, also
  when the program is killed.

  VELMORA_NOTAS is the proof of each note Velmora registers: one row per
  note, written in the registration's own commit. After a lost answer, the
  row tells whether the note is in the database, even when something else
  removed the note's pending items. Velmora only adds rows; the table may be
  emptied of old rows at any time no run is under way.
*/

SET SQL DIALECT 3;
SET BAIL ON;

CREATE TABLE VELMORA_TRAVA (
    ID INTEGER NOT NULL,
    CONSTRAINT PK_VELMORA_TRAVA PRIMARY KEY (ID)
);

CREATE TABLE VELMORA_NOTAS (
    GERACAO         VARCHAR(19) NOT NULL,  /* the run's ticket */
    NOTA            INTEGER NOT NULL,      /* the note's place in the run */
    PRIMEIRO_ITEM   INTEGER NOT NULL,      /* ITEM of its first and last pending item */
    ULTIMO_ITEM     INTEGER NOT NULL,
    ITENS           INTEGER NOT NULL,
    TOTAL           NUMERIC(18,4) NOT NULL,
    ESTACAO         VARCHAR(63),           /* the workstation */
    CADASTRADA_EM   TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    CONSTRAINT PK_VELMORA_NOTAS PRIMARY KEY (GERACAO, NOTA)
);
COMMIT;

INSERT INTO VELMORA_TRAVA (ID) VALUES (1);

/* Locking a row takes both rights. */
GRANT SELECT, UPDATE ON VELMORA_TRAVA TO USER VELMORA;
GRANT SELECT, INSERT ON VELMORA_NOTAS TO USER VELMORA;
COMMIT;
