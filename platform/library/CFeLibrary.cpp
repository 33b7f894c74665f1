/*
 * Turns logical library names into files under one process-wide folder and loads them with dlopen.
 * Each failure comes back as a CFeError carrying one of the negative codes below. The folder is a
 * function-local static with its own mutex, and getLibraryFolder returns a copy of it. GetAddress
 * fails with kNotLoaded until a Load has succeeded.
 */
#include "platform/library/CFeLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

constexpr int kNotConfigured = -2;
constexpr int kBadName = -3;
constexpr int kLoadFailed = -4;
constexpr int kNoSymbol = -5;
constexpr int kNotLoaded = -6;

std::mutex& folderLock()
{
    static std::mutex lock;
    return lock;
}

std::string& folder()
{
    static std::string value;
    return value;
}

// Only ASCII letters, digits, '_' and '-' pass, so names such as "../x" or "a/b" are rejected
// before any path is built.
bool isPlainName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

std::string dlText()
{
    const char* why = dlerror();
    return why ? why : "";
}

}  // namespace

CFeLibrary::CFeLibrary(bool unloadOnDestroy) : m_unload(unloadOnDestroy) {}

CFeLibrary::~CFeLibrary()
{
    if (m_unload && m_handle)
        dlclose(m_handle);
}

void CFeLibrary::setLibraryFolder(const std::string& value)
{
    std::lock_guard<std::mutex> hold(folderLock());
    folder() = value;
}

std::string CFeLibrary::getLibraryFolder()
{
    std::lock_guard<std::mutex> hold(folderLock());
    return folder();
}

CFeError CFeLibrary::GetLibraryNameForName(const std::string& logicalName, std::string& fileName)
{
    if (!isPlainName(logicalName))
        return CFeError(kBadName, "not a library name: " + logicalName);
    const std::string dir = getLibraryFolder();
    if (dir.empty() || dir[0] != '/')
        return CFeError(kNotConfigured, "the platform's library folder is not set");
    // Folder "/opt/lib" and name "zip" give "/opt/lib/libzip.so", and "/opt/lib/" gives the same
    // file.
    fileName = dir + (dir.back() == '/' ? "" : "/") + "lib" + logicalName + ".so";
    return CFeError();
}

CFeError CFeLibrary::Load(const std::string& fileName, bool resolveNow)
{
    // A bare name would be searched for along the loader's path.
    if (fileName.empty() || fileName[0] != '/')
        return CFeError(kBadName, "not an absolute path: " + fileName);
    // RTLD_LOCAL keeps this library's symbols out of symbol resolution for libraries loaded later.
    void* handle = dlopen(fileName.c_str(), (resolveNow ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
    if (handle == nullptr)
        return CFeError(kLoadFailed, dlText());
    // The old handle is closed only after the new one has opened, so a failed Load leaves the
    // previous library in place.
    if (m_handle && m_unload)
        dlclose(m_handle);
    m_handle = handle;
    return CFeError();
}

CFeError CFeLibrary::GetAddress(const std::string& symbol, void*& address)
{
    if (m_handle == nullptr)
        return CFeError(kNotLoaded, "no library loaded");
    // Clears any stale error, so that dlText after dlsym describes this lookup only.
    dlerror();
    void* found = dlsym(m_handle, symbol.c_str());
    if (found == nullptr)
        return CFeError(kNoSymbol, dlText());
    address = found;
    return CFeError();
}
