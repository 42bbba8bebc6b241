#pragma once

#include "tests/app/JanelaDeTeste.h"
#include "tests/generation/BaseDeTeste.h"

// The test store, made once for a test program's cases; for each case a fresh configuration and data folder that
// attaches as the program's own database user (with only the README's rights), and the message boxes captured.
class JanelaComLoja : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new testsupport::TestDatabase();
        s_db->runScript(kLojaDeTeste);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { pasta.escreverComoPrograma(*s_db); }

    static inline testsupport::TestDatabase* s_db = nullptr;
    PastaDeConfiguracao pasta;
    MessageCapture mensagens;
};
