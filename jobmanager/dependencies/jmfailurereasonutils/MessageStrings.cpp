// The messages an id list names: deleting them and reading their texts.
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMDeleteOldFailureReasons.h"
#include "Db/Proc/JMGetLocalizedMessage.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmfailurereasonutils/FailureReasonState.h"
#include "platform/db/DBtable.h"

#include <cstdio>
#include <cstring>

using jmfailurereasonutils::eventHandler;

void JMFailureReasonUtils::deleteMessageStrings(long long jobId, const char* list, DBtran* tran)
{
    JMFailureReasonMsg message(tran);
    JMDeleteOldFailureReasons remove(tran);
    // Only a list with a comma is acted on: "12" does nothing, while "12," deletes message 12.
    if (list == nullptr || list[0] == '\0' || std::strchr(list, ',') == nullptr)
        return;
    // The whole list goes to the procedure as one value.
    remove.setValues(list);
    const int rc = getOneRow(&remove, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMFailureReasonUtils::deleteMessageStrings(), Failed to delete row from table "
                              "JMFailureReasonMsg for message ids [%s], Error = %s",
                              list, DBtable::getErrorStr(rc).c_str());
}

bool JMFailureReasonUtils::GetFormattedMessageString(long long jobId, int locale, const char* list,
                                                     std::string& text, std::string& errorCodes, DBtran*)
{
    if (list == nullptr || list[0] == '\0')
        return false;
    JMGetLocalizedMessage messages(nullptr);
    messages.setIsolationType(4);
    messages.setValues(locale, list);
    kmdb::ReadEnd end;
    // forEachRow calls the lambda once per row and returns the final code; DB_NO_DATA means every
    // row was read.
    const int rc = kmdb::forEachRow(
        messages,
        [&](const JMGetLocalizedMessage_t& row) {
            // Rows with a negative message id carry an error in place of a message. They are
            // logged and add nothing to text or errorCodes.
            if (row.r_MessageId < 0) {
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMFailureReasonUtils::GetFormattedMessageString(), Error occurred in procesing "
                                      "failure reason, error [%d], [%s].",
                                      row.r_MessageId, row.r_LocalizedMessage);
                return;
            }
            // Rows "A" and "B" append "A\nB". If text already held something, a newline goes
            // before "A" too.
            if (!text.empty())
                text += "\n";
            text += row.r_LocalizedMessage;
            // Rows with an empty error code add nothing to errorCodes.
            if (row.r_ErrorCode[0] != '\0') {
                if (!errorCodes.empty())
                    errorCodes += " ";
                errorCodes += row.r_ErrorCode;
            }
        },
        &end);
    // A cursor that fails to open with no data means no rows matched, which is success.
    if (end.openFailed && rc == DB_NO_DATA)
        return true;
    if (end.openFailed) {
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMFailureReasonUtils::GetFormattedMessageString(), Open cursor failed, error [%d], [%s].",
                              rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Any other end code fails, even though earlier rows may already be in text.
    if (rc != DB_NO_DATA) {
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMFailureReasonUtils::GetFormattedMessageString(), Fetch cursor failed, error [%d], [%s].",
                              rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool JMFailureReasonUtils::GetFormattedMessageString(long long jobId, int locale, int id, std::string& text,
                                                     std::string& errorCodes, DBtran* tran)
{
    // 41 bytes hold any int with room for the comma and terminator.
    char list[41] = {};
    std::snprintf(list, sizeof list - 1, "%d", id);
    // The comma gives the list form the list reader expects: id 12 becomes "12,".
    std::strcat(list, ",");
    return GetFormattedMessageString(jobId, locale, list, text, errorCodes, tran);
}
