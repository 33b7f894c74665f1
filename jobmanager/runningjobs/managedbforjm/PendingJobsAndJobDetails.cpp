// Which jobs wait in an operation-pending state, and a job's details as XML.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/KMDBWrapperInstances.h"
#include "Db/Tbl/JMJobInfo.h"
#include "platform/db/DBtable.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

namespace {

// This code is returned when the error response built by GetJobInfo cannot be serialized.
constexpr long kSerializeFailed = 0xB0002;
constexpr int kErrorCode = 1;     // JobManager::Error: 64-bit code
constexpr int kErrorMessage = 2;  // JobManager::Error: text
constexpr int kErrorList = 4;     // JobManager::GenericResp: list of errors

}  // namespace

bool KMManageDBForJM::getOperationPendingJobs(long long* jobIds, int jobIdCount, std::list<long long>& pendingJobs,
                                              DBtran* tran, unsigned long zorbitId)
{
    JMJobInfo info(tran);
    std::string ids;
    // A null jobIds or a jobIdCount of 0 or less builds nothing. For example, ids {5, 9} give
    // "5,9".
    for (int i = 0; jobIds != nullptr && i < jobIdCount; ++i) {
        if (!ids.empty())
            ids += ",";
        ids += std::to_string(jobIds[i]);
    }
    // An empty id list returns true with pendingJobs untouched and no query run, so an empty IN ()
    // is never formed.
    if (ids.empty())
        return true;

    // Only jobs of the given zorbit whose state is one of the five listed values are returned.
    info.setWhere("jobId IN (%s) AND zorbitId = %ld AND state IN (%d,%d,%d,%d,%d)", ids.c_str(),
                  static_cast<long>(zorbitId), 6, 7, 8, 13, 18);
    const int rc = kmdb::forEachRow(
        info, [&](const JMJobInfo_t& row) { pendingJobs.push_back(static_cast<long long>(row.jobId)); });
    // Only DB_NO_DATA counts as success. Rows appended before an error stay in pendingJobs.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("JMManageDB::GetOperationPendingJobs()", 0,
                         "Database error encountered when opening table [JMJobInfo], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

// xml is both the request and the reply: it is read into the cursor, then overwritten with the
// result.
long KMManageDBForJM::GetJobInfo(std::string& xml)
{
    JMGetJobDetailsSproc details("GetJobInfo", nullptr);
    JobManager::GenericResp response;

    // The request must be handed to the cursor before xml is cleared below.
    details.getCursor()->setValues(xml);
    // Clearing xml makes the reply contain only what the cursor produces.
    xml.clear();
    long result = details.getXMLFromCursor(xml, nullptr, false, true);
    // On a cursor error, xml becomes a serialized GenericResp holding one Error (code -1, "DB
    // error"). The return value is the cursor's code, or kSerializeFailed if that reply cannot be
    // serialized.
    if (result != 0) {
        JobManager::Error error;
        error.setInt64(kErrorCode, -1);
        error.setString(kErrorMessage, "DB error");
        response.setMessageList(kErrorList, std::vector<JobManager::Error>{error});
        m_event.Debug("GetJobInfo", "Error in processing the GetJobDetails");
        if (response.serialize(xml, false) != 0)
            result = kSerializeFailed;
        return result;
    }
    // A success that produced no XML is still reported as -1.
    if (xml.empty()) {
        m_event.debug("Possible error calling GetJobDetails. Return string is empty");
        return -1;
    }
    return 0;
}
