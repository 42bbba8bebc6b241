#include "app/Aplicacao.h"
#include "app/Encerramento.h"
#include "app/PrincipalUNT.h"

int main(int argc, char** argv)
{
    Aplicacao aplicacao(argc, argv);
    TFrmPrincipal janela;
    janela.setDepoisDoInicio([&janela] { EncerrarAoSinal([&janela] { janela.Encerrar(); }); });
    janela.show();
    return aplicacao.exec();
}
