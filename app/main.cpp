/*
 * Runs the main window; Qt needs the application object constructed before it.
 */
#include "app/Aplicacao.h"
#include "app/PrincipalUNT.h"

int main(int argc, char** argv)
{
    Aplicacao aplicacao(argc, argv);
    TFrmPrincipal janela;
    janela.show();
    return aplicacao.exec();
}
