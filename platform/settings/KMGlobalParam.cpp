/*
 * Reads and writes named text settings in the KMGlobalParam table through the service query layer.
 * The integer getter parses the text getter's result, the int getter narrows the integer one with
 * a range check, and the flag getters build on the int one. A missing row becomes
 * KM_PROP_NOT_FOUND. set inserts or overwrites, and remove deletes. The transaction pointers reach
 * no query.
 */
#include "platform/settings/KMGlobalParam.h"

#include "platform/db/DBResult.h"
#include "platform/db/ServiceQuery.h"

#include <cerrno>
#include <cstdlib>

namespace {

int readText(const std::string& name, std::string& value)
{
    const int rc = kmdb::serviceRead("KMGlobalParam", "SELECT value FROM KMGlobalParam WHERE name = ?1", {name},
                                     [&](const kmdb::ServiceRow& row) { value = row.text(0); });
    // DB_NO_DATA means the name has no row; if the query returned several rows, the lambda would
    // keep the last one's value.
    return rc == DB_NO_DATA ? KM_PROP_NOT_FOUND : rc;
}

// A value to set, or none to remove the setting.
int writeText(const std::string& name, const std::string* value)
{
    // The upsert lets set create a new name and overwrite an existing one with a single statement.
    const int rc = value ? kmdb::serviceWrite(kmdb::FaultKind::Insert, "KMGlobalParam",
                                              "INSERT INTO KMGlobalParam (name, value) VALUES (?1, ?2) "
                                              "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
                                              {name, *value})
                         : kmdb::serviceWrite(kmdb::FaultKind::Delete, "KMGlobalParam",
                                              "DELETE FROM KMGlobalParam WHERE name = ?1", {name});
    // DB_NO_DATA from either write is reported as KM_PROP_NOT_FOUND, the same code a missing read
    // gives.
    return rc == DB_NO_DATA ? KM_PROP_NOT_FOUND : rc;
}

bool parseInteger(const std::string& text, long long& out)
{
    // strtoll sets errno only on overflow, so errno is cleared first; "99999999999999999999" then
    // fails with ERANGE.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // end equal to the start means no digits were read, as with "" or "abc"; strtoll has already
    // skipped any leading whitespace.
    if (errno != 0 || end == text.c_str())
        return false;
    // Only trailing spaces are accepted: " 42 " parses to 42, while "42x" and "4 2" fail.
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

} // namespace

int KMGlobalParam::get(const std::string& name, std::string& value, void*)
{
    std::string text;
    const int rc = readText(name, text);
    // value is written only on success, so the caller's value survives KM_PROP_NOT_FOUND or a
    // database error.
    if (rc == 0)
        value = text;
    return rc;
}

int KMGlobalParam::get(const std::string& name, long long& value, void*)
{
    std::string text;
    const int rc = readText(name, text);
    if (rc != 0)
        return rc;
    long long v = 0;
    if (!parseInteger(text, v))
        return KM_PROP_BAD_VALUE;
    value = v;
    return 0;
}

int KMGlobalParam::get(const std::string& name, int& value, void* tran)
{
    long long v = 0;
    const int rc = get(name, v, tran);
    if (rc != 0)
        return rc;
    // Text such as "3000000000" parses as a long long but is out of int range, so it is reported
    // as KM_PROP_BAD_VALUE rather than truncated.
    if (v < INT32_MIN || v > INT32_MAX)
        return KM_PROP_BAD_VALUE;
    value = static_cast<int>(v);
    return 0;
}

int KMGlobalParam::set(const std::string& name, int value, void*)
{
    // Stored as decimal text, so the integer getters read it back unchanged.
    const std::string text = std::to_string(value);
    return writeText(name, &text);
}

int KMGlobalParam::set(const std::string& name, const std::string& value, void*) { return writeText(name, &value); }

int KMGlobalParam::remove(const std::string& name, void*) { return writeText(name, nullptr); }

int KMGlobalParam::getFlag(const char* name, bool& value)
{
    int v = 0;
    const int rc = get(name, v, nullptr);
    // Any non-zero number counts as true, e.g. "2" or "-1"; text that is not a number gives
    // KM_PROP_BAD_VALUE with value untouched.
    if (rc == 0)
        value = v != 0;
    return rc;
}

int KMGlobalParam::IsThrottleJobsEnabled(bool& value, void*) { return getFlag(KM_PARAM_THROTTLE_JOBS, value); }
int KMGlobalParam::getEnableCommitOption(bool& value, void*) { return getFlag(KM_PARAM_ENABLE_COMMIT, value); }
int KMGlobalParam::getJobsQueuedIfJobsRunningOption(bool& value, void*)
{
    return getFlag(KM_PARAM_JOBS_QUEUED_IF_RUNNING, value);
}
int KMGlobalParam::getJobsCompleteIfActDisabledOption(bool& value, void*)
{
    return getFlag(KM_PARAM_JOBS_COMPLETE_IF_ACT_DISABLED, value);
}
int KMGlobalParam::getJobsCompletePastOperWindowOption(bool& value, void*)
{
    return getFlag(KM_PARAM_JOBS_COMPLETE_PAST_OPER_WINDOW, value);
}

int KMGlobalParam::getAppPriority(const int& appType, int& priority, void*)
{
    // The key is the prefix followed by the agent type in decimal, e.g. appType 33 reads
    // "JMAppTypePriority_33".
    return get(std::string(KM_PARAM_APP_PRIORITY_PREFIX) + std::to_string(appType), priority, nullptr);
}

int KMGlobalParam::isERPathValid(void*)
{
    std::string path;
    // Any failed read, whether not found or a database error, is treated like an empty path and
    // returns 0.
    if (get(KM_PARAM_ER_PATH, path, nullptr) != 0 || path.empty())
        return 0;
    // Example: "/var/er" gives 2, while "host:/er" gives 1.
    return path[0] == '/' ? 2 : 1;
}
