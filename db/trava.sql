/*
  Optional, for the store's administrator: keeps two copies of Velmora from
  running a generation on this database at once, whatever database users
  they log in as. Without it, copies are kept apart only when they log in as
  the same user (the server shows each user only its own attachments).

  Run once, as the database's owner or SYSDBA. A run locks the table's one
  row until it ends; the server drops the lock with the run's attachment,
  also when the program is killed. Written for the user VELMORA: repeat the
  GRANT for every user Velmora logs in as.
*/

SET SQL DIALECT 3;
SET BAIL ON;

CREATE TABLE VELMORA_TRAVA (
    ID INTEGER NOT NULL,
    CONSTRAINT PK_VELMORA_TRAVA PRIMARY KEY (ID)
);
COMMIT;

INSERT INTO VELMORA_TRAVA (ID) VALUES (1);

/* Locking a row takes both rights. */
GRANT SELECT, UPDATE ON VELMORA_TRAVA TO USER VELMORA;
COMMIT;
