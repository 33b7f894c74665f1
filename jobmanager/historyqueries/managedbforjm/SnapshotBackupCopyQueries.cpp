// Snapshot jobs and their backup copies, as stored procedures answer them.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetLastIncrJobWithBackupCopyDone.h"
#include "Db/Proc/JMGetLastJobWithBackupCopyDone.h"
#include "Db/Proc/JMGetSCCompletedJobs.h"
#include "Db/Proc/JMGetSnapJobInfoForBackupCpy.h"
#include "platform/db/DBtable.h"

#include <string>
#include <vector>

namespace {
long long flag(int column) { return column != 0 ? 1 : 0; }
}

int KMManageDBForJM::getSnapJobInfoForBkpCpy(long long jobId, JobManager::GetSnapJobInfoForBackupCpyResp& response)
{
    JMGetSnapJobInfoForBackupCpy procedure(nullptr);
    // The procedure takes an int, so only the low 32 bits of jobId reach it.
    procedure.setValues(static_cast<int>(jobId));
    // Any nonzero code, including the code for no data, is returned as it is and leaves response
    // untouched.
    const int rc = getOneRow(&procedure, false, -1, 0);
    if (rc != 0)
        return rc;
    const JMGetSnapJobInfoForBackupCpy_t* row = procedure.getDataPtr();
    response.setInt64(1, row->o_snapJobId);
    response.setInt64(2, row->o_jobStartTime);
    // Fields 3 and 4 hold only 0 or 1, whatever nonzero value the column holds.
    response.setInt64(3, flag(row->o_isBlockLevel));
    response.setInt64(4, flag(row->o_isMetadataCollected));
    return 0;
}

int KMManageDBForJM::getLastIncrJobWithBackupCopyDone(unsigned long zorbitId, int appId,
                                                      JobManager::GetLastIncrJobWithBackupCopyDoneResp& response)
{
    // Unlike the overload below, this one fills four response fields, the last of them the
    // destination copy ID of the row.
    JMGetLastIncrJobWithBackupCopyDone procedure(nullptr);
    procedure.setValues(appId, static_cast<int>(zorbitId));
    const int rc = getOneRow(&procedure, false, -1, 0);
    if (rc != 0)
        return rc;
    const JMGetLastIncrJobWithBackupCopyDone_t* row = procedure.getDataPtr();
    response.setInt64(1, row->o_snapJobId);
    response.setInt64(2, flag(row->o_isBlockLevel));
    response.setInt64(3, flag(row->o_isMetadataCollected));
    response.setInt64(4, row->o_DestinationCopyID);
    return 0;
}

// This overload shares the name but runs a different procedure, JMGetLastJobWithBackupCopyDone,
// and returns only its last job id; lastJobId keeps its old value on any nonzero code.
int KMManageDBForJM::getLastIncrJobWithBackupCopyDone(unsigned long zorbitId, int appId, long long& lastJobId)
{
    JMGetLastJobWithBackupCopyDone procedure(nullptr);
    procedure.setValues(appId, static_cast<int>(zorbitId));
    const int rc = getOneRow(&procedure, false, -1, 0);
    if (rc != 0)
        return rc;
    lastJobId = procedure.getDataPtr()->o_lastJobId;
    return 0;
}

// Rows become one entry per run of consecutive rows with the same appId. For example, rows (app 5,
// job 10), (5, 11), (7, 12), (5, 13) give four... no, three runs: {GUID of 5, [10, 11]}, {GUID of
// 7, [12]}, {GUID of 5, [13]}. A later row of an app that appeared before therefore opens a new
// entry.
int KMManageDBForJM::getSCCompletedJobs(JobManager::GetNextCompletedJobsReq& request,
                                        JobManager::GetNextCompletedJobsResp& response)
{
    std::string text;
    // The procedure receives the whole request as serialized text.
    request.serialize(text, false);
    JMGetSCCompletedJobs procedure(nullptr);
    procedure.setValues(text);

    // Entries of earlier calls stay; a run joins only an entry made here.
    std::vector<WXMessageBase> entries = response.getMessageList(1);
    const size_t firstNew = entries.size();
    // With the firstNew check, the first row of this call always opens a new entry, even if an
    // earlier entry has the same app.
    long long previousAppId = -1;
    const int rc = kmdb::forEachRow(procedure, [&](const JMGetSCCompletedJobs_t& row) {
        if (row.o_appId == previousAppId && entries.size() > firstNew) {
            std::vector<long long> jobs = entries.back().getInt64List(2);
            jobs.push_back(row.o_jobId);
            entries.back().setInt64List(2, jobs);
            return;
        }
        JobManager::SubClientJobInfoResp entry;
        // A null GUID column is stored as an empty string.
        entry.setString(1, row.o_appGUID ? row.o_appGUID : "");
        entry.setInt64List(2, {static_cast<long long>(row.o_jobId)});
        entries.push_back(entry);
        previousAppId = row.o_appId;
    });
    // The response list is rewritten only when this call added entries. After a failing code, any
    // entries added before it are still written.
    if (entries.size() > firstNew)
        response.setMessageList(1, entries);
    // The end of the rows comes back as DB_NO_DATA, which counts as success here.
    return rc == DB_NO_DATA ? 0 : rc;
}
