#include "app/Aplicacao.h"
#include "app/Configuracao.h"
#include "app/Fontes.h"

#include <gtest/gtest.h>

// The window tests run inside the program's own application object, so an uncaught error of a handler reaches
// the general error report (captured by the tests) as it does in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Aplicacao app(argc, argv);
    // The faces the program brings, as it loads them: without them the offscreen window system of a Windows build
    // has no font at all and draws every letter as a box as wide as it is high.
    CarregarFontesDoPrograma(PastaDoExecutavel());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
