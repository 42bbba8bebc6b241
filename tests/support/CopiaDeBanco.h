#pragma once

#include "tests/support/TestDatabase.h"

#include <string>

namespace testsupport {

// A test database saved to a backup file, and restored from it over its own path, as a store's administrator
// does with gbak: the restored database is a new one to the server (a new creation date), with the old contents.
// Throws when gbak fails, with what it said.
void CopiarBanco(const TestDatabase& banco, const std::string& arquivo);
void RestaurarBanco(const TestDatabase& banco, const std::string& arquivo);

} // namespace testsupport
