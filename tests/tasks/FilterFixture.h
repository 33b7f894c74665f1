#pragma once
// Job option messages with every member the filters touch, the jobs and
// configuration the SharePoint rules read, and a way to see which members a
// filtered message still holds.
#include "support/ConfigFixture.h"

#include "jobmanager/tasks/jmfilterjoboptions/JMFilterJobOptions.h"
#include "platform/log/EvLogCapture.h"

#include <set>
#include <string>
#include <vector>

namespace jof {

// Member ids of the message definitions.
constexpr int kBackupOptions = 1;
constexpr int kRunIncrementalBackup = 16, kIncLevel = 17, kSubObject = 6, kDoNotTruncateLog = 32,
              kSybaseSkipFull = 37, kTruncateLogsOnSource = 47;
constexpr int kFollowMountPoints = 5, kGranularRecovery = 34, kVerifySynthFull = 9, kIgnorErrorInSynthFull = 10,
              kEnforceTransactionLogUsage = 18;
// A member of the job option message no filter touches.
constexpr int kOtherOption = 2;

// Every member the filters know; the two value-tested ones take the values given.
inline TMMsg::JobOption fullOptions(long long followMountPoints = 1, long long granularRecovery = 1)
{
    WXMessageBase sub(12, 325);
    sub.setInt64(kFollowMountPoints, followMountPoints);
    sub.setInt64(kGranularRecovery, granularRecovery);
    sub.setBool(kVerifySynthFull, true);
    sub.setBool(kIgnorErrorInSynthFull, true);
    sub.setBool(kEnforceTransactionLogUsage, true);
    WXMessageBase backup(12, 111);
    backup.setBool(kRunIncrementalBackup, true);
    backup.setInt(kIncLevel, 2);
    backup.setBool(kDoNotTruncateLog, true);
    backup.setBool(kSybaseSkipFull, true);
    backup.setBool(kTruncateLogsOnSource, true);
    backup.setMessage(kSubObject, sub);
    TMMsg::JobOption options;
    options.setMessage(kBackupOptions, backup);
    options.setString(kOtherOption, "keep me");
    return options;
}

// The names of the members the message holds, of those the filters know.
inline std::set<std::string> present(const WXMessageBase& options)
{
    std::set<std::string> names;
    if (options.has(kOtherOption))
        names.insert("other");
    const WXMessageBase* backup = options.findMessage(kBackupOptions);
    if (!backup)
        return names;
    names.insert("backupOptions");
    const std::pair<int, const char*> backupMembers[] = {
        {kRunIncrementalBackup, "runIncrementalBackup"}, {kIncLevel, "incLevel"},
        {kDoNotTruncateLog, "doNotTruncateLog"},         {kSybaseSkipFull, "sybaseSkipFullafterLogBkp"},
        {kTruncateLogsOnSource, "truncateLogsOnSource"},
    };
    for (const auto& m : backupMembers)
        if (backup->has(m.first))
            names.insert(m.second);
    const WXMessageBase* sub = backup->findMessage(kSubObject);
    if (!sub)
        return names;
    names.insert("subObject");
    const std::pair<int, const char*> subMembers[] = {
        {kFollowMountPoints, "followMountPoints"},
        {kGranularRecovery, "granularrecovery"},
        {kVerifySynthFull, "verifySynthFull"},
        {kIgnorErrorInSynthFull, "ignorErrorInSynthFull"},
        {kEnforceTransactionLogUsage, "enforceTransactionLogUsage"},
    };
    for (const auto& m : subMembers)
        if (sub->has(m.first))
            names.insert(m.second);
    return names;
}

// What fullOptions holds without the names given.
inline std::set<std::string> allBut(const std::vector<std::string>& removed)
{
    std::set<std::string> names = present(fullOptions());
    for (const std::string& name : removed)
        names.erase(name);
    return names;
}

inline std::string join(const std::set<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

inline std::vector<std::string> textsWithTag(const EvLogCapture& capture, const std::string& tag)
{
    std::vector<std::string> out;
    for (const EvLogRecord& r : capture.records())
        if (r.tag == tag)
            out.push_back(r.text);
    return out;
}

inline std::string allLines(const EvLogCapture& capture)
{
    std::string out;
    for (const EvLogRecord& r : capture.records())
        out += "[" + std::to_string(r.level) + "][" + r.tag + "] " + r.text + "\n";
    return out;
}

// Operation types by category.
constexpr int kBackupOp = 4, kSynthFullOp = 14, kRestoreOp = 5, kAdminRemovesBackupOptionsOp = 80, kOtherAdminOp = 31;
// The group of agent types without synthetic fulls.
constexpr int kSynthFullNotSupportedGroup = 72;

inline void addToGroup(int group, int appType)
{
    cfg::sql("INSERT INTO APP_AppGroupAppType (appGroupId, appTypeId) VALUES (" + std::to_string(group) + ", " +
             std::to_string(appType) + ")");
}

// A running backup of the subclient, in the local zorbit.
inline void addRunningBackup(int jobId, int appId, int opType = kBackupOp)
{
    const std::string job = std::to_string(jobId), op = std::to_string(opType);
    cfg::sql("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + job + ", 2, " + op + ")");
    cfg::sql("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, failureReason) VALUES (" + job +
             ", 2, " + op + ", 1, 100, '')");
    cfg::sql("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, currentPolicy) VALUES (" + job + ", 2, " +
             std::to_string(appId) + ", 0)");
}

}  // namespace jof

// The shared configuration: subclient 2006 "farm" is a SharePoint (78)
// subclient of backup set 402.
class JobOptionFilterTest : public ConfigTest {};
