#include "app/FalhaDeConexao.h"

#include <ibase.h>

#include <gtest/gtest.h>

namespace {

constexpr const char* kConfiguracao = "configuração lida de \"/loja/Tarvisk.ini\": servidor 10.0.0.5, usuário VELMORA";

// The file, what to check and the server's text, in that order and nothing else: the operator's words first.
TEST(FalhaDeConexao, MensagemInteira)
{
    struct Caso
    {
        const char* nome;
        std::vector<long> codigos;
        const char* servidor;
        const char* mensagem;
    };
    const Caso kCasos[] = {
        {"senha recusada", {isc_login}, "Your user name and password are not defined.",
            "Falha na conexão: configuração lida de \"/loja/Tarvisk.ini\": servidor 10.0.0.5, usuário VELMORA\n"
            "O servidor recusou o usuário ou a senha: confira as chaves Usuario e Senha do Tarvisk.ini (a senha "
            "distingue maiúsculas de minúsculas).\n\nTexto do servidor, para o suporte:\n"
            "Your user name and password are not defined."},
        {"um erro sem código conhecido", {}, "algo deu errado",
            "Falha na conexão: configuração lida de \"/loja/Tarvisk.ini\": servidor 10.0.0.5, usuário VELMORA\n"
            "Confira no Tarvisk.ini o servidor, o caminho do banco de dados, o usuário e a senha, e a rede deste "
            "computador.\n\nTexto do servidor, para o suporte:\nalgo deu errado"},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(MensagemFalhaDeConexao(kConfiguracao, c.codigos, c.servidor), c.mensagem);
    }
}

// A setting found wrong before trying has no server text to keep.
TEST(FalhaDeConexao, ProblemaAntesDeTentar)
{
    EXPECT_EQ(MensagemFalhaDeConexao(kConfiguracao, "A chave Servidor tem \"loja/3051\"."),
        "Falha na conexão: configuração lida de \"/loja/Tarvisk.ini\": servidor 10.0.0.5, usuário VELMORA\n"
        "A chave Servidor tem \"loja/3051\".");
}

} // namespace
