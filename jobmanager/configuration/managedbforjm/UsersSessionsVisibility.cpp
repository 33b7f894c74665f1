// Users of SDK sessions and the user-visibility check. Tokens and session
// GUIDs are credentials: they reach SQL only as bound procedure inputs and
// the log only masked.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/FSDK_GetSessionInfo.h"
#include "jobmanager/JMLogTags.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"
#include "platform/library/CFeLibrary.h"
#include "platform/sdk/FSDKToken.h"

#include <atomic>
#include <cstring>

namespace {

constexpr size_t kHostNameSize = 256;

using CanUserSeeAllFn = int (*)(unsigned long long, unsigned long long);

// Enough of a credential to tell two apart in a log, never enough to use it.
std::string maskedCredential(const char* secret)
{
    // A null secret counts as length 0, so null and any secret of at most 8 characters all log as
    // "****".
    const size_t length = secret ? std::strlen(secret) : 0;
    if (length <= 8)
        return "****";
    // Longer secrets keep their first 4 characters: a 10-character token "abcdefghij" logs as
    // "abcd****".
    return std::string(secret, 4) + "****";
}

// Resolved once and kept for the process; threads that race to resolve it
// store the same address.
std::atomic<CanUserSeeAllFn> g_canUserSeeAll{nullptr};

}  // namespace

// Turns an SDK token into a user id in three steps: read the token through the server host name,
// take the session GUID from its contents, then look up that GUID's user. Any step that fails logs
// and returns false.
bool KMManageDBForJM::ValidateFSDKTokenAndGetUserID(const char* token, int& userId, EvMessageContainer*)
{
    // A null or empty token is rejected before any lookup, so the host name is never read for it.
    if (token == nullptr || token[0] == '\0') {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() Invalid FSDK token passed");
        return false;
    }
    // The masked form is computed once and used by both log lines that show the token.
    const std::string shownToken = maskedCredential(token);
    m_event.DebugJob(5, kDbTag, 0, "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() Received FSDK Token [%s]",
                     shownToken.c_str());

    // Zeroed, so the host name stays terminated if the call writes less than the full buffer.
    char host[kHostNameSize] = {};
    KMPlatformInfo info;
    // A zero result from the host-name lookup is treated as failure.
    if (info.getTarvexServerHostName(host, sizeof host) == 0) {
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() Failed to get tarvexserver hostname from "
                         "registry");
        return false;
    }

    _FSDKTokenFileContents contents;
    bool valid = false;
    const unsigned long rc = getFSDKTokenInfoWrapper(&contents, host, "", token, valid);
    // Both a nonzero return code and a false validity flag reject the token; rc is logged in
    // either case.
    if (rc != 0 || !valid) {
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() Failed to validate SFDK token, ErrorCode [%lu]",
                         rc);
        return false;
    }

    // strnlen is bounded by the array size, so a sessionGuid that fills the array without a
    // terminator is not read past its end.
    const std::string guid(contents.sessionGuid, strnlen(contents.sessionGuid, sizeof contents.sessionGuid));
    const std::string shownGuid = maskedCredential(guid.c_str());
    m_event.DebugJob(5, kDbTag, 0, "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() GUID is [%s]", shownGuid.c_str());

    // A user id of 0 also counts as failure. GetUserIdFromSessionGUID may already have written
    // that 0 into userId before false is returned here.
    if (!GetUserIdFromSessionGUID(guid, userId) || userId == 0) {
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() failed to get userID for GUID [%s]",
                         shownGuid.c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, 0,
                     "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() UserID from FSDK token [%s] is [%d]",
                     shownToken.c_str(), userId);
    return true;
}

bool KMManageDBForJM::GetUserIdFromSessionGUID(std::string sessionGuid, int& userId)
{
    FSDK_GetSessionInfo proc(nullptr);
    proc.setValues(sessionGuid, 1, "");
    // Any nonzero result, including no matching row, is reported as a DB error.
    const int rc = getOneRow(&proc, false, -1, 0);
    const std::string shownGuid = maskedCredential(sessionGuid.c_str());
    if (rc != 0) {
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::GetUserIdFromSessionGUID() DB error [%d] occurred while extracting UserID "
                         "from GUID [%s]",
                         rc, shownGuid.c_str());
        return false;
    }
    const FSDK_GetSessionInfo_t& row = *proc.getDataPtr();
    // errorCode is the procedure's own result, separate from rc. userId is written only when it is
    // 0, and is left untouched otherwise.
    if (row.errorCode == 0) {
        userId = row.userId;
        return true;
    }
    m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::GetUserIdFromSessionGUID() failed to get userID for GUID [%s], ErrorCode [%d]",
                     shownGuid.c_str(), row.errorCode);
    return false;
}

// Returns the visibility library's answer for the two arguments, or 0 when the library or its
// entry point cannot be resolved.
int KMManageDBForJM::canUserSeeAll(unsigned long long first, unsigned long long second)
{
    // Once an address is stored, later calls go straight to it without touching the library.
    CanUserSeeAllFn entry = g_canUserSeeAll.load();
    if (entry != nullptr)
        return entry(first, second);

    // Kept loaded after the loader ends: the entry point is used for good.
    CFeLibrary library(false);
    std::string file;
    // The logical name is resolved to a file name first; if that fails, the load is skipped and
    // file may still be empty.
    CFeError error = CFeLibrary::GetLibraryNameForName(JM_USER_VISIBILITY_LIBRARY, file);
    if (!error.IsError())
        error = library.Load(file, true);
    if (error.IsError()) {
        // Falls back to the logical name in the log when no file name was resolved.
        m_event.DebugJob(kStatsTag, 0, "LoadLibrary(%s) failed! Err=%s",
                         file.empty() ? JM_USER_VISIBILITY_LIBRARY : file.c_str(), error.AsString().c_str());
        // Nothing is stored on failure, so each later call tries to load again.
        return 0;
    }
    const char* symbol = "canUserSeeAll";
    void* address = nullptr;
    error = library.GetAddress(symbol, address);
    if (error.IsError()) {
        m_event.DebugJob(kStatsTag, 0, "GetAddress(%s) failed! Err=%s", symbol, error.AsString().c_str());
        return 0;
    }
    // The symbol is called as int(unsigned long long, unsigned long long); the address is trusted
    // to have that signature.
    entry = reinterpret_cast<CanUserSeeAllFn>(address);
    g_canUserSeeAll.store(entry);
    return entry(first, second);
}
