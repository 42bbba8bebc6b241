#include "app/Versoes.h"

#include "app/Versao.h" // written by the build
#include "platform/db/Query.h"

std::string VersaoDoPrograma()
{
    return std::string(kVersao) + " (commit " + kCommit + ")";
}

std::string VersaoDoServidor(db::Connection& conexao)
{
    db::Query consulta(conexao);
    consulta.setSqlLines({"SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS VERSAO FROM RDB$DATABASE"});
    consulta.open();
    std::string versao = consulta.fieldByName("VERSAO").asString();
    consulta.close();
    return versao;
}
