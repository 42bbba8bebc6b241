/*
  The rights of the program's database user, exactly what it uses: it reads
  six tables, writes only the pending items, draws item numbers and runs the
  registration procedure, whose own rights cover the note tables. Written for
  the user VELMORA; scripts/create-demo-db.sh and the tests put their user's
  name in its place.
*/

GRANT SELECT ON PADRAO TO USER VELMORA;
GRANT SELECT ON CONFIGURACAONOTASFISCAIS TO USER VELMORA;
GRANT SELECT ON PRODUTOS TO USER VELMORA;
GRANT SELECT ON NOTASENTRADASESAIDAS TO USER VELMORA;
GRANT SELECT ON MUNICIPIOS TO USER VELMORA;
GRANT SELECT, INSERT, UPDATE, DELETE ON AUXCADASTRANOTA TO USER VELMORA;
GRANT USAGE ON GENERATOR GEN_AUXCADASTRANOTA_ID TO USER VELMORA;
GRANT EXECUTE ON PROCEDURE PROC_CADASTRANOTA TO USER VELMORA;
COMMIT;
