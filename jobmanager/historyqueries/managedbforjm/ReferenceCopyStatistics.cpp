// The reference-copy statistics document of a job: one entry per source
// (subclient or content container), read, shown and replaced per source.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/DM2Container.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMReferenceCopyJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMMessageFields.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "objmodel/ApplicationId.h"

#include <string>
#include <vector>

namespace {

// Returned to the display caller in place of a stored document when the job has no row or the read
// fails.
constexpr const char* kEmptyDocument = "<JobManager_RefCopyJobStats/>";

// Zero selects the default zorbit from JMAppMgr; any other id is kept.
unsigned long orLocalZorbit(unsigned long zorbitId)
{
    return zorbitId != 0 ? zorbitId : static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
}

// Reads the job's document row; 0 with text set (empty when the column is null).
int readDocument(long long jobId, unsigned long zorbitId, DBtran* tran, std::string& text)
{
    JMReferenceCopyJobStats table(tran);
    table.setIsolationType(4);
    // Every caller passes a zorbit already resolved by orLocalZorbit; this helper does not resolve
    // 0 itself.
    table.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), static_cast<long>(zorbitId));
    const int rc = getOneRow(&table, false, -1, 0);
    // A null xmlJobInfo column becomes an empty text, which then goes to the parser like any other
    // text.
    if (rc == 0)
        text = table.getDataPtr()->xmlJobInfo ? table.getDataPtr()->xmlJobInfo : "";
    return rc;
}

// A message serialised for a log line or the database: WXMSG_OK, or the code
// with its failure logged under the method's name.
int serializeLogged(EvEvent& event, const char* method, const char* className, const WXMessageBase& message,
                    std::string& text)
{
    const int rc = message.serialize(text, false);
    if (rc != WXMSG_OK)
        event.Error(method, " Error. Failed to serialize JobManager::%s errorCode [%d]", className, rc);
    return rc;
}

// The stored document parsed: WXMSG_OK, or the code with its failure logged.
int parseLogged(EvEvent& event, const char* method, const std::string& text, JobManager::RefCopyJobStats& document)
{
    const int rc = document.unserialize(text);
    if (rc != WXMSG_OK)
        event.Error(method, " Error. Failed to unserialize JobManager::RefCopyJobStats [%s], errorCode [%d]",
                    text.c_str(), rc);
    return rc;
}

// The job's document, read and parsed, for the per-source reads and writes:
// 0, or the code to hand back (a missing row included), logged.
int loadDocument(EvEvent& event, const char* method, long long jobId, unsigned long zorbitId, DBtran* tran,
                 JobManager::RefCopyJobStats& document)
{
    std::string text;
    const int rc = readDocument(jobId, zorbitId, tran, text);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        event.DebugJob(kDbTag, jobId, "KMManageDBForJM::%s(), Failed, Error [%d] = [%s].", method, rc,
                       error.c_str());
        return rc;
    }
    return parseLogged(event, method, text, document);
}

// Index of the first entry whose source id (field 2) is sourceId, or -1.
int findSource(const std::vector<WXMessageBase>& entries, long long sourceId)
{
    // The first match wins, so a later entry with the same source id is never read or replaced.
    // Entries without field 2 are passed over.
    for (size_t i = 0; i < entries.size(); ++i)
        if (jmHasNumberField(entries[i], 2) && jmNumberField(entries[i], 2) == sourceId)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// The return value and isRefCopy agree: both are true only when the job row exists with subOpType
// 94 or 97. A missing row gives false without a log line; other database codes are logged and also
// give false.
bool KMManageDBForJM::isReferenceCopyJob(long long jobId, bool& isRefCopy, unsigned long zorbitId, DBtran* tran)
{
    isRefCopy = false;
    JMJobStats job(tran);
    job.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), static_cast<long>(orLocalZorbit(zorbitId)));
    const int rc = getOneRow(&job, false, -1, 0);
    if (rc == 0) {
        const int subOpType = job.getDataPtr()->subOpType;
        if (subOpType == 94 || subOpType == 97) {
            isRefCopy = true;
            return true;
        }
    } else if (rc != DB_NO_DATA) {
        EvEvent event;
        const std::string error = DBtable::getErrorStr(rc);
        event.DebugJob(kDbTag, jobId,
                       "KMManageDBForJM::isReferenceCopyJob(), Failed get subOptype info for job [%lld], Error[%d] = [%s].",
                       jobId, rc, error.c_str());
    }
    return false;
}

// Builds a display copy of the stored document. Each entry of list 1 gets names filled in and
// lists 7 and 8 emptied, and message 2 is carried over; every other top-level part is left out. A
// missing row or a failed read yields the empty document with 0. A parse or serialise failure
// returns its own code and leaves xml untouched.
int KMManageDBForJM::getRefCopyGUIXmlInfo(long long jobId, std::string& xml, DBtran* tran, unsigned long zorbitId)
{
    zorbitId = orLocalZorbit(zorbitId);
    std::string text;
    const int rc = readDocument(jobId, zorbitId, tran, text);
    if (rc != 0) {
        if (rc != DB_NO_DATA) {
            const std::string error = DBtable::getErrorStr(rc);
            m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getRefCopyInfo(), Failed, Error [%d] = [%s].", rc,
                             error.c_str());
        }
        xml = kEmptyDocument;
        return 0;
    }

    JobManager::RefCopyJobStats document;
    if (const int parsed = parseLogged(m_event, "getRefCopyGUIXmlInfo", text, document); parsed != WXMSG_OK)
        return parsed;

    std::vector<WXMessageBase> shown;
    // Entries are taken by value, so the changes below shape only the output and the parsed
    // document stays as it was stored.
    for (WXMessageBase entry : document.getMessageList(1)) {
        // Lists 7 and 8 are emptied only where present, so an entry without them does not gain
        // them.
        for (int list : {7, 8})
            if (entry.has(list))
                entry.setMessageList(list, std::vector<WXMessageBase>());
        // When field 1 is 1, field 2 is looked up as a containerId in DM2Container; any other or
        // missing field 1 makes field 2 an application id instead.
        if (jmHasNumberField(entry, 1) && jmNumberField(entry, 1) == 1) {
            DM2Container container(nullptr);
            container.setWhere("containerId = %d", static_cast<int>(jmNumberField(entry, 2)));
            // A failed lookup or a null name still sets field 9, to an empty text.
            const bool found = getOneRow(&container, false, -1, 0) == 0;
            const char* name = found ? container.getDataPtr()->containerName : nullptr;
            entry.setString(9, name ? name : "");
        } else {
            ApplicationId app(zorbitId, static_cast<unsigned long long>(jmNumberField(entry, 2)));
            std::string subclient, backupSet, client;
            // Names are read only when the id resolves. Otherwise fields 9 to 11 are still set,
            // each to an empty text.
            if (app.getApplicationId(nullptr) == 0) {
                app.getSubclientName(subclient);
                app.getBackupSetName(backupSet, nullptr);
                app.getClientName(client, nullptr);
            }
            entry.setString(9, subclient);
            entry.setString(10, backupSet);
            entry.setString(11, client);
        }
        shown.push_back(entry);
    }

    JobManager::RefCopyJobStats display;
    display.setMessageList(1, shown);
    // Message 2 is copied only if the stored document has it.
    if (const WXMessageBase* carried = document.findMessage(2))
        display.setMessage(2, *carried);
    if (const int written = serializeLogged(m_event, "getRefCopyGUIXmlInfo", "RefCopyJobStats", display, xml);
        written != WXMSG_OK)
        return written;
    m_event.DebugJob(5, kDbTag, jobId, "RefCopy xmlJobInfo[%s]", xml.c_str());
    return 0;
}

// Puts the stored entry whose source id matches request field 2 into response message 1. Request
// fields 1, 2 and 3 must all be set, or 1 is returned; field 3 is only checked. A source missing
// from the document still gives 0 with message 1 unset, while a missing row returns the database
// code.
int KMManageDBForJM::getRefCopySrcSubClientStats(JobManager::GetRefCopySrcSubclientStatsReq& request,
                                                 JobManager::GetRefCopySrcSubclientStatsResp& response, DBtran* tran,
                                                 unsigned long zorbitId)
{
    zorbitId = orLocalZorbit(zorbitId);
    std::string requestText;
    int rc = serializeLogged(m_event, "getRefCopySrcSubClientStats", "GetRefCopySrcSubclientStatsReq", request,
                             requestText);
    if (rc != WXMSG_OK)
        return rc;
    m_event.DebugJob(5, kDbTag, 0, "KMManageDBForJM::getRefCopySrcSubClientStats input request[%s]",
                     requestText.c_str());
    if (!jmHasNumberField(request, 1) || !jmHasNumberField(request, 2) || !jmHasNumberField(request, 3)) {
        m_event.Error("getRefCopySrcSubClientStats",
                      " JobId/srcAppId/RefAppID is not set in the request GetRefCopySrcSubclientStatsReq[%s]",
                      requestText.c_str());
        return 1;
    }
    const long long jobId = static_cast<int>(jmNumberField(request, 1));

    JobManager::RefCopyJobStats document;
    rc = loadDocument(m_event, "getRefCopySrcSubClientStats", jobId, zorbitId, tran, document);
    if (rc != 0)
        return rc;

    const std::vector<WXMessageBase> entries = document.getMessageList(1);
    // Request field 2 is compared with each entry's field 2.
    const int found = findSource(entries, jmNumberField(request, 2));
    if (found >= 0)
        response.setMessage(1, entries[static_cast<size_t>(found)]);

    std::string responseText;
    rc = serializeLogged(m_event, "getRefCopySrcSubClientStats", "GetRefCopySrcSubclientStatsResp", response,
                         responseText);
    if (rc != WXMSG_OK)
        return rc;
    m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::GetRefCopySrcSubclientStatsResp response[%s]",
                     responseText.c_str());
    return 0;
}

// Replaces one entry of list 1 with request message 3, matched on that message's field 2, and
// writes the whole document back to the job's row. Request fields 1 and 2 and a message 3 holding
// field 2 are required, or 1 is returned; request field 2 is only checked.
int KMManageDBForJM::setRefCopySrcSubClientStats(JobManager::SetRefCopyScrSubclientStatsReq& request,
                                                 JobManager::SetRefCopyScrSubclientStatsResp& response, DBtran* tran,
                                                 unsigned long zorbitId)
{
    zorbitId = orLocalZorbit(zorbitId);
    std::string requestText;
    int rc = serializeLogged(m_event, "setRefCopySrcSubClientStats", "SetRefCopyScrSubclientStatsReq", request,
                             requestText);
    if (rc != WXMSG_OK)
        return rc;
    m_event.DebugJob(5, kDbTag, 0, "KMManageDBForJM::SetRefCopyScrSubclientStatsReq input request[%s]",
                     requestText.c_str());
    const WXMessageBase* newEntry = request.findMessage(3);
    if (newEntry == nullptr || !jmHasNumberField(*newEntry, 2) || !jmHasNumberField(request, 1) ||
        !jmHasNumberField(request, 2)) {
        m_event.Error("setRefCopySrcSubClientStats", " Input request is not valid[%s]", requestText.c_str());
        return 1;
    }
    const long long jobId = static_cast<int>(jmNumberField(request, 1));

    JobManager::RefCopyJobStats document;
    rc = loadDocument(m_event, "setRefCopySrcSubClientStats", jobId, zorbitId, tran, document);
    if (rc != 0)
        return rc;

    std::vector<WXMessageBase> entries = document.getMessageList(1);
    const int found = findSource(entries, jmNumberField(*newEntry, 2));
    // An unknown source is not appended. 0 is returned with nothing written and no response
    // message set.
    if (found < 0)
        return 0;
    // The whole entry is swapped, so fields missing from the new entry are dropped from the stored
    // one.
    entries[static_cast<size_t>(found)] = *newEntry;
    document.setMessageList(1, entries);

    std::string updated;
    rc = serializeLogged(m_event, "setRefCopySrcSubClientStats", "RefCopyJobStats", document, updated);
    if (rc != WXMSG_OK)
        return rc;
    JMReferenceCopyJobStats table(tran);
    table.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), static_cast<long>(zorbitId));
    // The document is free text: escaped, it stays one literal.
    rc = table.rowUpdate("xmlJobInfo = '%s'", kmdb::escapeSqlText(updated).c_str());
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to update a database row in table [JMReferenceCopyJobStats], Error [%s].",
                         error.c_str());
        return rc;
    }
    m_event.DebugJob(5, kDbTag, jobId, "JobManager::RefCopyJobStats final xml[%s]", updated.c_str());

    // Success is reported as an Error message whose field 1 is 0.
    JobManager::Error result;
    result.setInt64(1, 0);
    response.setMessage(1, result);
    // The response is serialised only when the level-5 debug line below can be written, so the
    // text is not built otherwise.
    if (m_event.getDebugLevel() > 4) {
        std::string responseText;
        response.serialize(responseText, false);
        m_event.DebugJob(5, kDbTag, jobId, "KMManageDBForJM::SetRefCopyScrSubclientStatsResp response[%s]",
                         responseText.c_str());
    }
    return 0;
}
