#pragma once

#include "platform/db/DbError.h"

#include <string>
#include <vector>

namespace Firebird {
class IMaster;
}

namespace db {

// On Windows the client library (fbclient.dll) is loaded when first needed, not linked: the program starts, and
// says what is missing, on a machine that has none. Elsewhere it is linked as usual.
//
// Where Windows looks, in order: beside the executable, then the Firebird installations the machine records
// (the default instance of Firebird's installer, in the registry: its folder for Firebird 3 and later, its bin
// folder for older ones), then the system's search path.
std::vector<std::string> clientLibraryPlaces();

// No place gave the client library. Nothing reached a server: the text, in Portuguese, is the whole message for the
// operator (which file, every place looked in and what stopped each, what to install), not a server's.
class ClientLibraryMissing : public DbError
{
public:
    using DbError::DbError;
};

// The two entries the layer calls, from the first place that loads. When none does, ClientLibraryMissing.
struct ClientLibrary
{
    Firebird::IMaster* master = nullptr;
    long long (*portableInteger)(const unsigned char* bytes, short length) = nullptr;
};
ClientLibrary loadClientLibrary(const std::vector<std::string>& places);

} // namespace db
