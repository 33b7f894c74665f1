#pragma once
// Loading of the platform's separately shipped libraries. A library is named
// by a logical name; its file is lib<name>.so in the platform's library
// folder, which the host sets once at start-up from its own installation
// (never from a request or the database), so a load cannot be steered to
// another file or searched for along a path.
#include "platform/error/CFeError.h"

#include <string>

class CFeLibrary {
public:
    // unloadOnDestroy: false keeps the library loaded after this object
    // ends, for entry points kept by the caller.
    explicit CFeLibrary(bool unloadOnDestroy = true);
    ~CFeLibrary();
    CFeLibrary(const CFeLibrary&) = delete;
    CFeLibrary& operator=(const CFeLibrary&) = delete;

    // The platform's library folder: an absolute path, set by the host.
    // Thread-safe. An empty or relative folder leaves no library loadable.
    static void setLibraryFolder(const std::string& folder);
    static std::string getLibraryFolder();

    // The file of the library with that logical name (letters, digits, '_'
    // and '-' only), in the library folder.
    static CFeError GetLibraryNameForName(const std::string& logicalName, std::string& fileName);

    // Loads the file (an absolute path); the flag asks for every symbol to
    // be resolved now. An error when it cannot be loaded.
    CFeError Load(const std::string& fileName, bool resolveNow);
    // The address of an exported symbol of the loaded library.
    CFeError GetAddress(const std::string& symbol, void*& address);

private:
    bool m_unload;
    void* m_handle = nullptr;
};
