/*
 * Keeps one process-wide token checker behind a mutex. setFSDKTokenChecker replaces it;
 * getFSDKTokenInfoWrapper copies it under the lock and then calls the copy outside the lock, so a
 * slow check never holds up an install, and a replacement made meanwhile does not affect the call
 * in progress.
 */
#include "platform/sdk/FSDKToken.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& checkerLock()
{
    static std::mutex lock;
    return lock;
}

FSDKTokenChecker& installedChecker()
{
    static FSDKTokenChecker checker;
    return checker;
}

}  // namespace

void setFSDKTokenChecker(FSDKTokenChecker checker)
{
    std::lock_guard<std::mutex> hold(checkerLock());
    installedChecker() = std::move(checker);
}

unsigned long getFSDKTokenInfoWrapper(_FSDKTokenFileContents* contents, const char* serverHost, const char*,
                                      const char* token, bool& valid)
{
    // Cleared first, so that every early return leaves valid false.
    valid = false;
    FSDKTokenChecker checker;
    {
        std::lock_guard<std::mutex> hold(checkerLock());
        checker = installedChecker();
    }
    if (contents == nullptr)
        return FSDK_BAD_ARGUMENT;
    if (!checker)
        return FSDK_NO_CHECKER;
    const unsigned long rc = checker(serverHost ? serverHost : "", token ? token : "", *contents, valid);
    // The GUID field is read as a zero-terminated text.
    contents->sessionGuid[sizeof contents->sessionGuid - 1] = '\0';
    return rc;
}
