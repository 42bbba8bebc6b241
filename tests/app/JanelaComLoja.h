#pragma once
// The test store with a fresh window folder per case, as the program's own database user.

#include "tests/app/JanelaAberta.h"
#include "tests/generation/ComLojaDeTeste.h"

// The test store, and for each case a fresh configuration and data folder that attaches as the program's own
// database user (with only the README's rights), and the message boxes captured.
class JanelaComLoja : public ComLojaDeTeste
{
protected:
    void SetUp() override { pasta.escreverComoPrograma(*s_db); }

    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};
