// Message records localised for the host, message ids as event codes, the
// reason a user typed for a job, and whether a job's reasons hold a message.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetLocalizedMessage.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMMisc.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Item of JMMisc that holds the reason a user typed.
constexpr int kUserReasonItem = 15;

// Layout of the host's message record.
constexpr size_t kTextOffset = 4;
constexpr size_t kTextSize = 2048;
constexpr size_t kIdListOffset = 1034;

}  // namespace

void KMManageDBForJM::localizeBeforeSend(char* record, unsigned long locale)
{
    // The id list lies inside the text area that is rewritten: read it from
    // a copy. The extra zero keeps a list without its own end inside.
    char copy[KM_MESSAGE_RECORD_SIZE + 1];
    std::memcpy(copy, record, KM_MESSAGE_RECORD_SIZE);
    copy[KM_MESSAGE_RECORD_SIZE] = '\0';

    JMGetLocalizedMessage messages(nullptr);
    messages.setIsolationType(4);
    messages.setValues(static_cast<int>(static_cast<uint32_t>(locale)), copy + kIdListOffset);

    std::string text;
    const auto append = [&text](const char* part) {
        const size_t room = kTextSize - 1 - text.size();
        text.append(part, std::min(std::strlen(part), room));
    };
    kmdb::forEachRow(messages, [&](const JMGetLocalizedMessage_t& row) {
        append(row.r_LocalizedMessage);
        append("\n");
    });

    std::memset(record + kTextOffset, 0, kTextSize);
    std::memcpy(record + kTextOffset, text.data(), text.size());
}

std::string KMManageDBForJM::getEventCode(int id)
{
    // Bits 18 and up name the component only when bit 17 says so.
    const int component = (id & 0x20000) != 0 ? ((id >> 18) & 0xFFFF) : ((id >> 24) & 0xFF);
    const int number = id & 0x7FFF;
    char componentText[19];
    char numberText[19];
    std::snprintf(componentText, sizeof componentText, "%d", component);
    std::snprintf(numberText, sizeof numberText, "%d", number);
    return std::string("[") + componentText + ":" + numberText + "]";
}

bool KMManageDBForJM::updateUserEnteredFailureReasonString(long long jobId, const char* reason, DBtran* tran)
{
    if (reason == nullptr || *reason == '\0')
        return true;
    const long zorbitId = static_cast<long>(getDefaultZorbitID());
    JMMisc item(tran);
    item.setWhere("jobId = %ld AND zorbitId = %ld  AND itemType = %d", low32(jobId), zorbitId, kUserReasonItem);
    int rc = getOneRow(&item, false, -1, 0);
    if (rc == DB_NO_DATA)
        return insertOneRowInJMMiscTable(jobId, kUserReasonItem, 0, 0, reason, tran,
                                         static_cast<unsigned long>(zorbitId)) == 0;
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to lookup database row in table [JMMisc], Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Typed by a user: the quotes are doubled so the text stays one literal.
    item.setWhere("jobId = %ld AND zorbitId = %ld  AND itemType = %d", low32(jobId), zorbitId, kUserReasonItem);
    rc = item.rowUpdate("data = N'%s'", kmdb::escapeSqlText(reason).c_str());
    if (rc == 0)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to update a database row in table [JMMisc], Error [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::getUserEnteredFailureReasonString(long long jobId, std::string& reason, DBtran* tran)
{
    JMMisc item(tran);
    item.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d", low32(jobId),
                  static_cast<long>(getDefaultZorbitID()), kUserReasonItem);
    if (tran == nullptr)
        item.setIsolationType(4);
    const int rc = getOneRow(&item, false, -1, 0);
    if (rc == 0) {
        const char* data = item.getDataPtr()->data;
        reason = data != nullptr ? data : "";
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getUserEnteredFailureReasonString(), Failed to lookup database row in table "
                         "[JMMisc], Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::isJobLevelJPRSet(long long jobId, int messageId, int zorbitId)
{
    JMJobInfo job(nullptr);
    job.setIsolationType(4);
    // The row holds the job id's low 32 bits, as every other text here.
    job.setWhere("jobId = %lld AND zorbitId = %d AND \t\t\t\t\t  EXISTS(SELECT 1 FROM dbo.SplitIDs(JMJobInfo.failureReason) "
                 "SI \t\t\t\t\t\t\t INNER JOIN JMFailureReasonMsg JF ON JMJobInfo.jobId = JF.jobId AND "
                 "JMJobInfo.zorbitId = JF.zorbitId AND JF.id = SI._ID \t\t\t\t\t\t\t WHERE JF.messageId = %d)",
                 static_cast<long long>(low32(jobId)), zorbitId, messageId);
    const int rc = getOneRow(&job, false, -1, 0);
    return rc == 0 || rc == 1004;
}
