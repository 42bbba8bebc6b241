#include "app/Aplicacao.h"
#include "app/Configuracao.h"
#include "app/Encerramento.h"
#include "app/Fontes.h"
#include "app/PrincipalUNT.h"

int main(int argc, char** argv)
{
    ReterSinaisDeEncerramento();
    Aplicacao aplicacao(argc, argv);
    CarregarFontesDoPrograma(PastaDoExecutavel());
    TFrmPrincipal janela;
    janela.setDepoisDoInicio([&janela] { EncerrarAoSinal([&janela] { janela.Encerrar(); }); });
    janela.show();
    return aplicacao.exec();
}
