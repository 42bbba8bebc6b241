#include "platform/db/ClientVersion.h"

#include "platform/db/Fb.h"

namespace db {

std::string clientLibraryVersion()
{
    // The major version in the high byte, the minor in the low one.
    const unsigned version = master()->getUtilInterface()->getClientVersion();
    return std::to_string(version >> 8) + '.' + std::to_string(version & 0xFFu);
}

} // namespace db
