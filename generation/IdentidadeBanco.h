#pragma once
// Which database a record belongs to, as the server tells it.

#include <string>

// What the server says of the database it serves: the file as the server resolves it, and when the database was
// created. The same whatever name the server is reached by (an address, "localhost", a host name, an alias); a
// database restored from a backup over the same path has a new creation date.
struct IdentidadeBanco
{
    std::string arquivo;
    std::string criacao;
    bool operator==(const IdentidadeBanco&) const = default;
};
