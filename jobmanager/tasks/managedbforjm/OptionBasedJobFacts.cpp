// Single facts about a job kept in its option store or read from its task:
// erase-media lists, restored paths, command-line storage policies,
// monitoring policies, override user names and retention options.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMAddJobRetentionInfo.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobOptions.h"
#include "Db/Tbl/JMJobStats.h"
#include "platform/db/DBtable.h"
#include "platform/task/EvTask.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
// The same attribute ids as JM_JOBOPT_SELECTED_MEDIA, SUCCEEDED_MEDIA, FAILED_MEDIA,
// MONITORING_POLICY_ID and OVERRIDE_USER_NAME in JobOptionStore.h.
constexpr unsigned long kSelectedMedia = 7;
constexpr unsigned long kSucceededMedia = 8;
constexpr unsigned long kFailedMedia = 9;
constexpr unsigned long kMonitoringPolicy = 45;
constexpr unsigned long kOverrideUserName = 61;
// The only operation type LookupFilesRestored reads paths for.
constexpr int kRestoreOpType = 29;
// Bit of JMBkpJobInfo.bkpattributes that marks a backup job as taking a command-line storage
// policy.
constexpr long long kCommandLinePolicyAttribute = 0x800000;
constexpr unsigned long long kStoragePolicyOption = 884434666ULL;  // STORAGEPOLICY_STORAGE_POLICY_ID
// The same size as JM_JOBOPTION_TEXT_BYTES, the buffer the single-row read expects.
constexpr size_t kUserNameBytes = 1024;
}  // namespace

bool KMManageDBForJM::setSelectedMediaForEraseMediaJob(long long jobId, std::vector<unsigned long>& mediaIds,
                                                       DBtran* tran)
{
    // One row per media id, with empty text and no replace, so a second call adds the rows again;
    // the loop stops at the first failed insert, and the rows already inserted stay in tran.
    const unsigned long zorbit = static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
    for (unsigned long media : mediaIds)
        if (!insertJobOptions(zorbit, jobId, kSelectedMedia, "Selected Media", static_cast<long long>(media), "", false,
                              tran))
            return false;
    return true;
}

bool KMManageDBForJM::addSucceededMediaForEraseMediaJob(long long jobId, unsigned long mediaId, DBtran* tran)
{
    // Each call appends a row, so reporting the same media twice gives two rows.
    return insertJobOptions(static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()), jobId, kSucceededMedia,
                            "Succeeded Media", static_cast<long long>(mediaId), "", false, tran);
}

bool KMManageDBForJM::addFailedMediaForMediaEraseJob(long long jobId, unsigned long mediaId, DBtran* tran)
{
    return insertJobOptions(static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()), jobId, kFailedMedia,
                            "Failed Media", static_cast<long long>(mediaId), "", false, tran);
}

bool KMManageDBForJM::LookupFilesRestored(long long jobId, std::vector<std::string>& paths)
{
    KMOpType jobType = static_cast<KMOpType>(0);
    KMOpType opType = static_cast<KMOpType>(0);
    // A failed type lookup, or any operation type other than restore, returns false before any row
    // is read.
    if (!GetJobTypeForJobID(jobId, jobType, 0, &opType, nullptr) || static_cast<int>(opType) != kRestoreOpType)
        return false;

    JMJobOptions t(nullptr);
    // Rows are picked by the name "Destination Path", not by attribute id, under JMAppMgr's zorbit
    // rather than the default one.
    t.setWhere("jobId = %lu AND zorbitId = %ld and attributeName = '%s' ",
               static_cast<unsigned long>(static_cast<unsigned int>(jobId)), static_cast<long>(JMAppMgr().getZorbitID()),
               "Destination Path");
    const int rc = kmdb::forEachRow(t, [&](const JMJobOptions_t& row) {
        // A row without text adds an empty string, so paths holds one entry per row.
        paths.push_back(row.attributeValue != nullptr ? std::string(row.attributeValue) : std::string());
    });
    if (rc == DB_NO_DATA)
        return true;
    // The paths read before the error stay, but the list is incomplete.
    m_event.DebugJob("KMManageDBForJM::LookupFilesRestored()", jobId,
                     "Database error encountered with table [JMJobOptions], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::bDoesJobSupportCommandLineStoragePolicy(long long jobId, KMJobType jobType, DBtran* tran)
{
    // Only job type 1 can qualify.
    if (static_cast<int>(jobType) != 1)
        return false;
    JMBkpJobInfo t(tran);
    t.setWhere("jobId = %ld AND zorbitId = %ld", static_cast<long>(static_cast<int>(jobId)),
               static_cast<long>(getDefaultZorbitID()));
    // True only when the row is read and the bit is set; a failed read counts as unsupported.
    return getOneRow(&t, false, -1, 0) == 0 && (t.getDataPtr()->bkpattributes & kCommandLinePolicyAttribute) != 0;
}

bool KMManageDBForJM::getCommandLineStoragePolicyForBackupJob(long long jobId, int& storagePolicyId, DBtran* tran)
{
    // Supported jobs take currentPolicy from their JMBkpJobInfo row; a failed read gives 0 and
    // false.
    if (bDoesJobSupportCommandLineStoragePolicy(jobId, static_cast<KMJobType>(1), tran)) {
        JMBkpJobInfo_t row{};
        if (getOneRowFromBkpJobInfoTable(jobId, static_cast<unsigned long>(getDefaultZorbitID()), &row,
                                         "getCurrentStoragePolicyForBackupJob", true, true, tran) == 0) {
            storagePolicyId = row.currentPolicy;
            return true;
        }
        storagePolicyId = 0;
        return false;
    }
    int initFrom = 0;
    // Otherwise only jobs initiated from 1 read the policy from their task option; a failed
    // initiator lookup falls through to the last case.
    if (getInitFromForJobID(jobId, initFrom) && initFrom == 1) {
        constexpr const char* tag = "getCommandLineStoragePolicyForBackupJob";
        EvBkpTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
        int policy = 0;
        if (task.getOptionInt(kStoragePolicyOption, policy) != 0) {
            m_event.DebugJob(2, tag, jobId,
                             "evBkpTask.getOptionBool(STORAGEPOLICY_STORAGE_POLICY_ID, storagePolicy) returned error.");
            storagePolicyId = 0;
            return false;
        }
        m_event.DebugJob(2, tag, jobId,
                         "evBkpTask.getOptionBool(STORAGEPOLICY_STORAGE_POLICY_ID, storagePolicy) returned [%d].", policy);
        storagePolicyId = policy;
        return true;
    }
    // No command-line policy is success with id 0, so callers get true together with 0.
    storagePolicyId = 0;
    return true;
}

bool KMManageDBForJM::setMonitoringPolicyInfoForLMJob(long long jobId, unsigned long monitoringPolicyId, DBtran* tran)
{
    // Id 0 is rejected as a failure and nothing is written.
    if (monitoringPolicyId == 0) {
        m_event.DebugJob(kDbTag, jobId, "Monitoring policy id passed is 0");
        return false;
    }
    const int zorbit = static_cast<int>(getDefaultZorbitID());
    JMJobStats_t stats{};
    const int rc = getOneRowFromJobStatsTable(jobId, &stats, "KMManageDBForJM::setMonitoringPolicyInfoForLMJob", true,
                                              true, nullptr, zorbit);
    // A job missing from JMJobStats is logged and counts as success, with no row written.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(1, kDbTag, jobId,
                         "KMManageDBForJM::setMonitoringPolicyInfoForLMJob() Job not found in JMJobStats table, not "
                         "addding Monitoring Policy [%lu] to JMJobOptions table",
                         monitoringPolicyId);
        return true;
    }
    if (rc != 0) {
        m_event.DebugJob(1, kDbTag, jobId,
                         "KMManageDBForJM::setMonitoringPolicyInfoForLMJob() Failed to add monitoring policy [%lu] to "
                         "JMJobOptions table",
                         monitoringPolicyId);
        return false;
    }
    {
        // Never started: the read runs on its own.
        const jm::ReadTran reading(nullptr, DB_HINT_READ_ALONE);
        std::vector<unsigned long> values;
        std::vector<std::string> texts;
        getJobOptions(static_cast<unsigned long>(zorbit), jobId, kMonitoringPolicy, &values, &texts, reading.get());
        // The by-id read turns NULL texts into "", so any existing row for attribute 45 counts as
        // already added, and a second call writes nothing.
        if (!texts.empty()) {
            m_event.DebugJob(3, kDbTag, jobId,
                             "KMManageDBForJM::setMonitoringPolicyInfoForLMJob() Monitoring Policy is already added to "
                             "JMJobOption table");
            return true;
        }
    }
    // The id is stored as decimal text with integer value 0; for example, 42 becomes "42", and 32
    // bytes hold any unsigned long.
    char text[32];
    std::snprintf(text, sizeof text, "%lu", monitoringPolicyId);
    // The insert runs in the caller's tran, while the check above used its own read.
    if (insertJobOptions(static_cast<unsigned long>(zorbit), jobId, kMonitoringPolicy, "Monitoring Policy ID", 0, text,
                         false, tran)) {
        m_event.DebugJob(3, kDbTag, jobId,
                         "KMManageDBForJM::setMonitoringPolicyInfoForLMJob() Added Monitoring Policy [%lu] used in the "
                         "JMJobOption table",
                         monitoringPolicyId);
        return true;
    }
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::setMonitoringPolicyInfoForLMJob() Failed to add Monitoring Policy [%lu] used in "
                     "the JMJobOption table",
                     monitoringPolicyId);
    return false;
}

std::string KMManageDBForJM::GetOverrideUserNameForJob(long long jobId, unsigned long zorbitId, DBtran* tran)
{
    const jm::ReadTran reading(tran, DB_HINT_READ_ALONE);
    std::vector<char> name(kUserNameBytes, '\0');
    long long unused = 0;
    // No row, or a failed read, gives an empty name; the integer value is read and dropped.
    if (!getJobOptions(zorbitId, jobId, kOverrideUserName, &unused, name.data(), reading.get(), name.size()))
        return "";
    name.back() = '\0';
    m_event.DebugJob(5, kDbTag, jobId, "Got override user name [%s]", name.data());
    // The string takes the characters up to the first terminator.
    return name.data();
}

bool KMManageDBForJM::SaveJobRetentionOptions(long long jobId, unsigned long& errorCode, unsigned long zorbitId,
                                              DBtran* tran)
{
    // Zorbit 0 is resolved to JMAppMgr's before the procedure runs.
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned long>(JMAppMgr().getZorbitID());
    JMAddJobRetentionInfo proc(tran);
    proc.setValues(jobId, static_cast<int>(zorbitId));
    const int rc = getOneRow(&proc, false, -1, 0);
    // The procedure's errorCode is trusted only when the call succeeded; a failed call reports 0
    // in errorCode while still returning false.
    const int code = rc == 0 ? proc.getDataPtr()->errorCode : 0;
    if (rc == 0 && code == 0)
        return true;
    // errorCode is written only on failure; a negative code such as -2 becomes a large unsigned
    // value.
    errorCode = static_cast<unsigned long>(static_cast<long>(code));
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::SaveJobRetentionOptions(), Failed to Save Job Retention options in DB ErrorCode "
                     "[%d], Error [%d], [%s].",
                     code, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
