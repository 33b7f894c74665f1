// The Exchange databases of a backup job and their outcomes, read from and
// closed in the job's ExchDbJobInfo document.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMMessageFields.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

namespace {

// JMMisc item that holds the job's serialized ExchDbJobInfo text.
constexpr int kExchangeJobInfoItem = 28;
// Outcome 5 counts as backed up and 3 as failed. Every other outcome value counts as other.
constexpr long long kBackedUp = 5;
constexpr long long kDbFailed = 3;
constexpr int kDatabases = 3;      // ExchDbJobInfo: list of ExchDbStatusTab
constexpr int kOutcome = 6;        // ExchDbStatusTab: outcome
constexpr int kApplicationSize = 2;  // ExchDbStatusTab: application size

} // namespace

// Counts the database outcomes in the document. On success the counters are only incremented,
// never reset, so callers must zero them first; they are zeroed only when the document is missing.
bool KMManageDBForJM::GetExchangeDBStatus(long long jobId, unsigned long& successful, unsigned long& failed,
                                          unsigned long& others, long long* applicationSize, DBtran* tran)
{
    std::string text;
    const int rc = getOneRowFromJMMiscTable(jobId, kExchangeJobInfoItem, nullptr, &text, tran,
                                            static_cast<unsigned long>(getDefaultZorbitID()));
    // A read code of 100 is accepted along with 0, but an empty text still counts as no document.
    if ((rc != 0 && rc != 100) || text.empty()) {
        m_event.DebugJob(kDbTag, jobId, "XML Job info not found, no Exchange database have been backed up.");
        successful = failed = others = 0;
        return false;
    }
    JobManager::ExchDbJobInfo document;
    // A text that does not parse leaves an empty document: nothing counted.
    document.unserialize(text);
    m_event.DebugJob(1, kDbTag, jobId, "KMManageDBForJM::GetExchangeDBStatus XMLJobInfo is [%s]", text.c_str());

    // Size is summed only over backed-up entries that carry the size field. For example, sizes 10
    // and 20 on two backed-up entries and 50 on a failed one give 30.
    long long size = 0;
    for (const WXMessageBase& entry : document.getMessageList(kDatabases)) {
        // Entries without an outcome field are skipped and counted nowhere.
        if (!jmHasNumberField(entry, kOutcome))
            continue;
        const long long outcome = jmNumberField(entry, kOutcome);
        if (outcome == kBackedUp) {
            ++successful;
            if (jmHasNumberField(entry, kApplicationSize))
                size += jmNumberField(entry, kApplicationSize);
        } else if (outcome == kDbFailed) {
            ++failed;
        } else {
            ++others;
        }
    }
    m_event.DebugJob(1, kDbTag, jobId,
                     "KMManageDBForJM::GetExchangeDBStatus Successful [%lu], Failed [%lu], Others [%lu], "
                     "ApplicationSize[%lld].",
                     successful, failed, others, size);
    if (applicationSize != nullptr)
        *applicationSize = size;
    return true;
}

bool KMManageDBForJM::IsAtleastOneExchangeDBBackedUp(long long jobId, DBtran* tran)
{
    unsigned long successful = 0, failed = 0, others = 0;
    // tran is not passed on, so the read runs outside any transaction. The result is true only
    // when at least one database reached outcome 5; a missing document gives false.
    GetExchangeDBStatus(jobId, successful, failed, others, nullptr, nullptr);
    return successful > 0;
}

// Every outcome other than backed up or failed is rewritten as failed, and backed-up sizes are
// summed into applicationSize. Returns 1 when the document is missing or serializing or writing
// fails, and 2 otherwise, whether or not anything was rewritten.
int KMManageDBForJM::updateExchangeDBStatus(long long jobId, long long& applicationSize, DBtran* tran)
{
    applicationSize = 0;
    const unsigned long localZorbit = static_cast<unsigned long>(getDefaultZorbitID());
    std::string text;
    const int rc = getOneRowFromJMMiscTable(jobId, kExchangeJobInfoItem, nullptr, &text, tran, localZorbit);
    if ((rc != 0 && rc != 100) || text.empty()) {
        m_event.DebugJob(kDbTag, jobId, "XML Job info not found, no Exchange database have been backed up.");
        return 1;
    }
    JobManager::ExchDbJobInfo document;
    document.unserialize(text);
    m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::GetExchangeDBStatus XMLJobInfo is [%s]", text.c_str());

    bool changed = false;
    std::vector<WXMessageBase> entries = document.getMessageList(kDatabases);
    for (WXMessageBase& entry : entries) {
        if (!jmHasNumberField(entry, kOutcome))
            continue;
        const long long outcome = jmNumberField(entry, kOutcome);
        // For example, outcomes 5, 3 and 7 keep the first two and turn 7 into 3. The rewritten
        // entry's size is not added.
        if (outcome != kBackedUp && outcome != kDbFailed) {
            jmSetNumberField(entry, kOutcome, kDbFailed);
            changed = true;
        } else if (outcome == kBackedUp && jmHasNumberField(entry, kApplicationSize)) {
            applicationSize += jmNumberField(entry, kApplicationSize);
        }
    }
    m_event.DebugJob(5, kDbTag, jobId,
                     "KMManageDBForJM::updateExchangeDBStatus ApplicationSize[%lld], resetStatus[%s].",
                     applicationSize, changed ? "TRUE" : "FALSE");
    // With nothing rewritten, the stored text is left as it is.
    if (!changed)
        return 2;

    // The loop edited only the vector's copies, so they must be put back into the document before
    // serializing.
    document.setMessageList(kDatabases, entries);
    std::string updated;
    const int written = document.serialize(updated, true);
    if (written != WXMSG_OK) {
        m_event.DebugJob(kDbTag, jobId, "Failed to serialize [JobManager::ExchDbJobInfo] with error [%d]",
                         written);
        return 1;
    }
    // The write stands alone, outside the caller's transaction.
    if (updateRowInJMMiscTable(jobId, kExchangeJobInfoItem, 0, 0, updated.c_str(), nullptr, localZorbit) != 0)
        return 1;
    m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::GetExchangeDBStatus XMLJobInfo after update [%s]",
                     updated.c_str());
    return 2;
}
