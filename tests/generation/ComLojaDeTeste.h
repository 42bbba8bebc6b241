#pragma once
// The test store, made once per test program.

#include "tests/generation/BaseDeTeste.h"

#include <gtest/gtest.h>

// The test store, made once for a test program's cases and dropped after the last.
class ComLojaDeTeste : public ::testing::Test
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

    static inline testsupport::TestDatabase* s_db = nullptr;
};
