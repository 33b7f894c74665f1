// The filters: what each takes out of a job's option message.
#include "jobmanager/tasks/jmfilterjoboptions/JMFilterJobOptions.h"

#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/tasks/jmfilterjoboptions/JobOptionMembers.h"
#include "objmodel/AppGroupDef.h"
#include "objmodel/ApplicationId.h"

namespace {

using jobopt::Member;

bool isSet(const WXMessageBase& object, const Member& member)
{
    return object.isSet(member.id, member.classKey, member.memberKey);
}

// Clears the member by name. Should the object carry numbers the name is not
// registered for, the member still goes (by id): a reset that was logged
// must happen.
void clear(WXMessageBase& object, const Member& member)
{
    if (object.setMemberTestBit(member.name, false) != WXMSG_OK)
        object.remove(member.id);
}

// Takes the member out when set, logging the reset first.
void reset(EvEvent& event, const char* tag, int jobId, WXMessageBase* object, const Member& member, const char* text)
{
    // A null object is allowed: subObject returns null when the sub-object is absent, so callers
    // pass its result straight in, and then nothing is logged or cleared.
    if (object && isSet(*object, member)) {
        // The log line comes before the clear, so the reset is recorded even when clear has to
        // fall back to removing by id.
        event.DebugJob(3, tag, jobId, text);
        clear(*object, member);
    }
}

// Takes the member out when set to anything but 0.
void resetIfOn(EvEvent& event, const char* tag, int jobId, WXMessageBase* object, const Member& member,
               const char* text)
{
    // Unlike reset, a member that is present but holds 0 is kept; for example, followMountPoints
    // set to 0 stays in the message and no log line is written.
    if (object && isSet(*object, member) && object->getint64(member.id, member.classKey, member.memberKey) != 0) {
        event.DebugJob(3, tag, jobId, text);
        clear(*object, member);
    }
}

// Agents that cannot take an incremental in place of a full.
void resetIncremental(EvEvent& event, const char* tag, int jobId, WXMessageBase& options)
{
    // The two switches are tested apart, since either may be present without the other.
    reset(event, tag, jobId, &options, jobopt::kRunIncrementalBackup, "Run Incremental backup reset");
    reset(event, tag, jobId, &options, jobopt::kIncLevel, "Incremental Level reset");
}

// The nested objects are only reached when present: a filter takes options
// out of the message and never adds an empty object to it.
WXMessageBase* backupOptions(TMMsg::JobOption& jobOption)
{
    const Member& m = jobopt::kBackupOptions;
    // Absent backup options mean there is nothing to filter; callers treat the null as success.
    if (!isSet(jobOption, m))
        return nullptr;
    return jobOption.getObjectAccessor(false, true, m.id, 1, m.classKey, m.memberKey, jobopt::kBackupOptionsNamespace,
                                       jobopt::kBackupOptionsMessage);
}

// markSet is handed to the accessor unchanged: the backup filter passes false, and the SharePoint
// filter passes true.
WXMessageBase* subObject(WXMessageBase& backupOptions, bool markSet)
{
    const Member& m = jobopt::kSubObject;
    if (!isSet(backupOptions, m))
        return nullptr;
    return backupOptions.getObjectAccessor(false, markSet, m.id, m.id, m.classKey, m.memberKey,
                                           jobopt::kSubObjectNamespace, jobopt::kSubObjectMessage);
}

// Agent types whose backups take "followMountPoints".
bool takesFollowMountPoints(int appType)
{
    // A type outside this list has followMountPoints cleared whenever it is set to a non-zero
    // value.
    switch (appType) {
    case 1: case 11: case 17: case 18: case 19: case 20: case 21: case 29: case 33: case 34: case 36: case 38:
    case 42: case 43: case 63: case 64: case 74: case 93:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returns 0 without touching the message, so a job with no real filter still filters successfully.
int DefaultJobOptionsFilter::FilteredJobOptions(TMMsg::JobOption*) { return 0; }

int AdminJobOptionsFilter::FilteredJobOptions(TMMsg::JobOption* jobOption)
{
    // Only operation type 80 is changed, and then the whole backup options member goes by id;
    // other jobs and a null message pass through with 0.
    if (jobOption && m_opType == 80)
        jobOption->remove(jobopt::kBackupOptions.id);
    return 0;
}

int BackupJobOptionsFilter::FilteredJobOptions(TMMsg::JobOption* jobOption)
{
    const char* const tag = "FilteredJobOptions";
    // A null message and missing backup options both count as success, not failure.
    if (!jobOption)
        return 0;
    WXMessageBase* options = backupOptions(*jobOption);
    if (!options)
        return 0;
    EvEvent event;

    // Agent types 3 and 105, and any type in the synthetic-full-not-supported group, lose both
    // incremental switches.
    if (m_appType == 3 || m_appType == 105 ||
        AppTypes::APPGRP_SynthFullNotSupported_OBJ.isIdExists(static_cast<unsigned long>(m_appType))) {
        resetIncremental(event, tag, m_jobId, *options);
    }

    // The sub-object is fetched for each test with markSet false; when it is absent, resetIfOn
    // gets null and does nothing.
    if (!takesFollowMountPoints(m_appType))
        resetIfOn(event, tag, m_jobId, subObject(*options, false), jobopt::kFollowMountPoints,
                  "Follow mount points reset");

    // Only agent type 106 keeps a non-zero granularrecovery.
    if (m_appType != 106)
        resetIfOn(event, tag, m_jobId, subObject(*options, false), jobopt::kGranularRecovery,
                  "Granular recovery for backup copy reset");
    // Always 0: no step of this filter reports failure.
    return 0;
}

int MSSharepointDocV2JobOptionsFilter::FilteredJobOptions(TMMsg::JobOption* jobOption)
{
    // Only operations whose job category is 1 reach the backup filtering; any other category
    // returns 0 with the message untouched.
    if (KMManageDBForJM::getJobCategoryFromOpType(static_cast<KMOpType>(m_opType)) != 1)
        return 0;
    return BackupFilteredJobOptions(jobOption);
}

int MSSharepointDocV2JobOptionsFilter::BackupFilteredJobOptions(TMMsg::JobOption* jobOption)
{
    const char* const tag = "BackupFilteredJobOptions";
    if (!jobOption)
        return 0;
    EvEvent event;

    // The app id comes from its own KMManageDBForJM, scoped so that it is gone before the backup
    // set is looked up.
    int appId = 0;
    {
        KMManageDBForJM db;
        // A failed lookup returns 1, which the filterer logs before going on to its next filter.
        if (db.GetAppIDForBackupJob(m_jobId, appId, 2) != 0) {
            event.Error(tag, "Error in retrieving backupset job info");
            return 1;
        }
    }
    ApplicationId application(2, static_cast<unsigned int>(appId));
    application.getApplicationId(nullptr);
    BackupSet* backupSet = application.getBackupSet(nullptr);
    // A missing backup set is a failure (1), unlike a missing message or missing backup options.
    if (!backupSet) {
        event.Error(tag, "backupset ptr is null");
        return 1;
    }
    bool database = false;
    // A failed check is logged and taken as false, so the log-switch resets below still run.
    if (backupSet->isSPDB(database, nullptr) != 0) {
        event.Error(tag, "Error in checking whether its a sharepoint DB subclient");
        database = false;
    }
    bool siteCollection = false;
    if (backupSet->isSPSiteCollection(siteCollection, nullptr) != 0) {
        event.Error(tag, "Error in checking whether its a sharepoint Site backupset");
        siteCollection = false;
    }

    // The database lookups above run even when the message has no backup options; that case still
    // returns 0.
    WXMessageBase* options = backupOptions(*jobOption);
    if (!options)
        return 0;

    // Database or site-collection backup sets also lose the incremental switches and both
    // synthetic-full switches; sub may be null, and reset then skips them.
    if (database || siteCollection) {
        resetIncremental(event, tag, m_jobId, *options);
        WXMessageBase* sub = subObject(*options, true);
        reset(event, tag, m_jobId, sub, jobopt::kIgnorErrorInSynthFull, "ignorErrorInSynthFull is reset.");
        reset(event, tag, m_jobId, sub, jobopt::kVerifySynthFull, "verifySynthFull is reset.");
    }

    // These four resets apply to every backup set of this agent type, whatever the two checks
    // above found.
    reset(event, tag, m_jobId, options, jobopt::kDoNotTruncateLog, "Do not truncate log");
    reset(event, tag, m_jobId, options, jobopt::kSybaseSkipFullAfterLogBkp,
          "sybaseSkipFullafterLogBkp is removed for Sharepoint OVU.");
    reset(event, tag, m_jobId, options, jobopt::kTruncateLogsOnSource,
          "truncateLogsOnSource is removed for Sharepoint OVU.");
    reset(event, tag, m_jobId, subObject(*options, true), jobopt::kEnforceTransactionLogUsage,
          "enforceTransactionLogUsage is removed for Sharepoint OVU.");
    return 0;
}
