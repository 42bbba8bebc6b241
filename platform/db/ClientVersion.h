#pragma once

#include <string>

namespace db {

// The client library's version as it reports it ("3.0"), for the About box. Throws DbError where no client library
// loads (see ClientLibrary.h).
std::string clientLibraryVersion();

} // namespace db
