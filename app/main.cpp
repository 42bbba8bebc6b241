#include "app/Aplicacao.h"
#include "app/Configuracao.h"
#include "app/Fontes.h"
#include "app/PrincipalUNT.h"

int main(int argc, char** argv)
{
    Aplicacao aplicacao(argc, argv);
    CarregarFontesDoPrograma(PastaDoExecutavel());
    TFrmPrincipal janela;
    janela.show();
    return aplicacao.exec();
}
