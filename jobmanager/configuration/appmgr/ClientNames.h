#pragma once
// Types of the client-name lookups.
#include <cstddef>
#include <list>
#include <string>

class DBtran;

// A client's names, as getClientNamesFromID fills them.
struct ClientNames {
    std::string shortName;
    std::string hostName;
    std::string mangledHostName;
};
