#include "app/Aplicacao.h"
#include "app/PrincipalUNT.h"

int main(int argc, char** argv)
{
    Aplicacao aplicacao(argc, argv);
    aplicacao.setApplicationDisplayName(QStringLiteral("Velmora"));
    TFrmPrincipal janela;
    janela.show();
    return aplicacao.exec();
}
