// What the operator is told when the connection cannot be opened.
#include "app/FalhaDeConexao.h"

#include <ibase.h>

#include <algorithm>
#include <initializer_list>

namespace {

struct Conselho
{
    std::initializer_list<long> codigos;
    const char* texto;
};

// The first row with a code the server gave wins: the server names the exact cause (a lookup failure) before the
// general one (a network request that could not complete).
const Conselho kConselhos[] = {
    {{isc_login, isc_psw_attach},
        "O servidor recusou o usuário ou a senha: confira as chaves Usuario e Senha do Tarvisk.ini (a senha "
        "distingue maiúsculas de minúsculas)."},
    {{isc_net_lookup_err},
        "O nome do servidor não foi encontrado na rede: confira a chave Servidor do Tarvisk.ini (o nome ou o "
        "endereço do computador onde está o banco de dados) e a rede deste computador."},
    {{isc_io_error, isc_io_open_err, isc_io_access_err, isc_conf_access_denied},
        "O servidor não conseguiu abrir o banco de dados: confira a chave Caminho do Tarvisk.ini, que é o arquivo "
        "do banco como o computador do servidor o vê (por exemplo C:\\Dados\\LOJA.FDB)."},
    {{isc_bad_db_format, isc_wrong_ods},
        "O arquivo da chave Caminho do Tarvisk.ini não é um banco de dados que este servidor abra (é outro "
        "arquivo, ou de outra versão do Firebird): confira o caminho."},
    {{isc_shutdown, isc_unavailable},
        "O banco de dados está fechado para manutenção, ou o servidor não o deixa abrir agora: aguarde o fim da "
        "manutenção ou fale com o responsável pelo servidor."},
    {{isc_wirecrypt_incompatible, isc_miss_wirecrypt},
        "O servidor e este computador não combinam a criptografia da conexão: fale com o responsável pelo "
        "servidor."},
    {{isc_net_connect_err, isc_network_error, isc_net_read_err, isc_conn_lost},
        "O servidor não respondeu: confira a chave Servidor do Tarvisk.ini, se o computador do servidor está "
        "ligado e com o Firebird em execução, e a rede (o cabo, o Wi-Fi, o firewall liberando a porta 3050)."},
};

} // namespace

std::string OQueConferirNaConexao(const std::vector<long>& codigos)
{
    for (const Conselho& c : kConselhos)
        for (long codigo : c.codigos)
            if (std::find(codigos.begin(), codigos.end(), codigo) != codigos.end())
                return c.texto;
    return "Confira no Tarvisk.ini o servidor, o caminho do banco de dados, o usuário e a senha, e a rede deste "
           "computador.";
}

std::string MensagemFalhaDeConexao(
    const std::string& configuracao, const std::vector<long>& codigos, const std::string& textoDoServidor)
{
    // What to check comes in the operator's words; the server's own text last, for support.
    return "Falha na conexão: " + configuracao + "\n" + OQueConferirNaConexao(codigos)
        + "\n\nTexto do servidor, para o suporte:\n" + textoDoServidor;
}

std::string MensagemFalhaDeConexao(const std::string& configuracao, const std::string& problema)
{
    return "Falha na conexão: " + configuracao + "\n" + problema;
}
