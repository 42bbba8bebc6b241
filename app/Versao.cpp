#include "app/Versao.h"

#include "VersaoDoPrograma.h"
#include "platform/db/Query.h"

std::string VersaoDoPrograma()
{
    return std::string(VELMORA_VERSAO) + " (commit " + VELMORA_COMMIT + ")";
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
