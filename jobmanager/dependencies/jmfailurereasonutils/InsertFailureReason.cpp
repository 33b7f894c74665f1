// Storing failure-reason messages: the message row, its parameters staged in
// JMFailureReasonMsgParamTmp and moved by JMAddJobPendingParam.
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include "Db/Proc/JMAddJobPendingParam.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmfailurereasonutils/FailureReasonState.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"

#include <cstring>
#include <ctime>
#include <memory>

using jmfailurereasonutils::eventHandler;

namespace {

// Printed as a banner line above and below a procedure-error log entry, so the entry stands out.
constexpr const char* kAtSigns = "@@@@@@@@@@@@@@@@@@@@@@@@@@@@";
// Argument text longer than this is cut to this many characters, and its size is recorded as one
// more.
constexpr size_t kMaxParameterText = 1022;

}  // namespace

// Builds a message row from the message and the caller's circumstances, then hands it to the
// ArgumentInfo overload. A null message returns -1.
int JMFailureReasonUtils::insertFailureReason(long long jobId, _tagFailureReasonKBHelper& circumstances,
                                              EvMessageContainer* message, std::string* text, DBtran* tran)
{
    if (message == nullptr)
        return -1;
    JMFailureReasonMsg_t row;
    row.messageId = message->GetMessageID();
    row.errorType = message->GetMessageType();
    kmstrcpy(row.client, EvDebug::getClientName().c_str(), sizeof row.client);
    kmstrcpy(row.subsystem, EvDebug::getApplicationName().c_str(), sizeof row.subsystem);
    // Job id and time are narrowed to int for the row.
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = JMAppMgr::getDefaultZorbitID();
    row.clientVersion = static_cast<int>(circumstances.clientVersion);
    row.serverVersion = 16;
    row.Ovu = circumstances.Ovu;
    row.opType = circumstances.opType;
    row.phaseNumber = circumstances.phaseNumber;
    row.failureReasonTime = static_cast<int>(std::time(nullptr));
    // Passes the message's arguments on, so they become parameter rows.
    return insertFailureReason(jobId, &row, message->GetArguments(), text, tran);
}

int JMFailureReasonUtils::insertFailureReason(long long jobId, JMFailureReasonMsg_t* row, ArgumentInfo* arguments,
                                              std::string* text, DBtran* tran)
{
    if (row == nullptr)
        return -1;
    // processArgumentInfo sets row->paramNum; the unique_ptr array frees the rows with delete[]
    // once the insert returns.
    std::unique_ptr<JMFailureReasonMsgParamTmp_t[]> parameters(
        processArgumentInfo(jobId, row->messageId, arguments, &row->paramNum));
    // serverVersion is set to 16 here too, so rows that callers build themselves get the same
    // value.
    row->serverVersion = 16;
    // Here tran comes before text, which selects the overload that takes parameter rows.
    return insertFailureReason(jobId, row, parameters.get(), tran, text);
}

JMFailureReasonMsgParamTmp_t* JMFailureReasonUtils::processArgumentInfo(long long jobId, int, ArgumentInfo* arguments,
                                                                        int* count)
{
    if (arguments == nullptr) {
        if (count)
            *count = 0;
        return nullptr;
    }
    const int n = arguments->NoOfArgs();
    // A negative argument count is treated as 0, giving an empty array.
    auto* rows = new JMFailureReasonMsgParamTmp_t[n > 0 ? n : 0];
    // One buffer is reused for every argument; formatArgument fills it each time.
    char buffer[EV_FORMATTED_ARGUMENT_SIZE] = {};
    const ArgumentInfo* argument = arguments->First();
    for (int i = 0; i < n && argument != nullptr; ++i, argument = argument->GetNext()) {
        JMFailureReasonMsgParamTmp_t& r = rows[i];
        r.type = argument->GetType();
        // Positions are 1-based.
        r.position = i + 1;
        // On a false result the partly filled array is freed and the count is set to 0. In the
        // code shown, formatOneArgument always returns true.
        if (!formatOneArgument(jobId, argument, buffer, false)) {
            delete[] rows;
            if (count)
                *count = 0;
            return nullptr;
        }
        r.size = static_cast<int>(argument->GetSize());
        // Example: a 1500-character text is cut at 1022 characters, and its size becomes 1023
        // instead of the argument's own size.
        if (std::strlen(buffer) > kMaxParameterText) {
            buffer[kMaxParameterText] = '\0';
            r.size = static_cast<int>(kMaxParameterText + 1);
        }
        kmstrcpy(r.data, buffer, sizeof r.data);
    }
    if (count)
        *count = n;
    return rows;
}

// Delegates to formatArgument and always reports success; jobId is not used.
bool JMFailureReasonUtils::formatOneArgument(long long, const ArgumentInfo* argument, char* out, bool flag)
{
    formatArgument(argument, out, flag);
    return true;
}

int JMFailureReasonUtils::insertFailureReason(long long jobId, JMFailureReasonMsg_t* row,
                                              JMFailureReasonMsgParamTmp_t* parameters, DBtran* tran,
                                              std::string* text)
{
    if (row == nullptr)
        return -1;
    // A row with message id 0 is refused before any transaction starts.
    if (row->messageId == 0) {
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in table "
                              "[JMFailureReasonMsg], Message Id is 0.");
        return -1;
    }
    if (row->paramNum > 0 && parameters == nullptr) {
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in table "
                              "[JMFailureReasonMsgParamTmp] messageid=[%d], Error [%s].",
                              row->messageId, "no parameter rows given");
        return -1;
    }

    // A transaction is started only when the caller gave none; t then points at it, so one code
    // path serves both cases.
    DBtran own(false);
    DBtran* t = tran;
    if (t == nullptr) {
        const int rc = own.startTran();
        if (rc != 0) {
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMFailureReasonUtils::insertFailureReason(), Could not start a transaction; "
                                  "messageid=[%d]; Error %s",
                                  row->messageId, DBtable::getErrorStr(rc).c_str());
            return -1;
        }
        t = &own;
    }

    // The id stays -1 unless every step below succeeds.
    int id = -1;
    {
        // These table objects live in an inner scope, so they are destroyed before the commit or
        // rollback below.
        JMFailureReasonMsg message(t);
        JMFailureReasonMsgParamTmp staging(t);
        JMAddJobPendingParam move(t);

        bool ok = true;
        *message.getDataPtr() = *row;
        int rc = message.rowInsert(true);
        if (rc != 0) {
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in table "
                                  "[JMFailureReasonMsg] messageid=[%d], Error [%s].",
                                  row->messageId, DBtable::getErrorStr(rc).c_str());
            ok = false;
        } else {
            // The new row's id is read back from the row buffer after the insert.
            row->id = message.getDataPtr()->id;
        }

        // Each staged parameter is tied to the new row's id, whatever msgId the caller set, and
        // the loop stops at the first failed insert.
        for (int i = 0; ok && i < row->paramNum; ++i) {
            *staging.getDataPtr() = parameters[i];
            staging.getDataPtr()->msgId = row->id;
            rc = staging.rowInsert(true);
            if (rc != 0) {
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in "
                                      "table [JMFailureReasonMsgParamTmp] messageid=[%d], Error [%s].",
                                      row->messageId, DBtable::getErrorStr(rc).c_str());
                ok = false;
            }
        }

        if (ok) {
            move.setValues(row->id);
            rc = getOneRow(&move, false, -1, 0);
            // No data from the move procedure counts as success. A returned r_MsgId below 0 is the
            // procedure's own error report.
            if (rc != 0 && rc != DB_NO_DATA) {
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in "
                                      "table [JMFailureReasonMsgParam] messageid=[%d], Error [%s].",
                                      row->messageId, DBtable::getErrorStr(rc).c_str());
                ok = false;
            } else if (rc == 0 && move.getDataPtr()->r_MsgId < 0) {
                eventHandler.DebugJob(kDbTag, jobId, "%s", kAtSigns);
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMFailureReasonUtils::insertFailureReason(), Stored Procedure to insert the "
                                      "failure reason returned error. Event Id [%d]. Number of Parameters [%d]. "
                                      "Error = [%d], [%s].",
                                      row->messageId, row->paramNum, move.getDataPtr()->r_MsgId,
                                      move.getDataPtr()->r_ErrorStr);
                eventHandler.DebugJob(kDbTag, jobId, "%s", kAtSigns);
                ok = false;
            }
        }

        if (ok) {
            staging.setWhere("msgId = %d", row->id);
            rc = staging.rowDelete();
            // A failed cleanup of the staged rows is only logged and does not fail the insert.
            if (rc != 0 && rc != DB_NO_DATA)
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMFailureReasonUtils::insertFailureReason(), Failed to delete the temporary rows "
                                      "from the table [JMFailureReasonMsgParam] messageid=[%d], Error [%s].",
                                      row->messageId, DBtable::getErrorStr(rc).c_str());
            // The text is appended through the id-based reader; a failure to read it leaves the
            // returned id unchanged.
            if (text != nullptr) {
                std::string errorCodes;
                GetFormattedMessageString(jobId, 0, row->id, *text, errorCodes, tran);
            }
            id = row->id;
        }
    }

    // Only a transaction started here is committed or rolled back. With the caller's tran, the id
    // is returned before any commit.
    if (t == &own) {
        if (id > 0) {
            const int rc = own.commitTran(false);
            if (rc != 0) {
                // The message is not stored: a caller must not list its id.
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in "
                                      "table [JMFailureReasonMsg] messageid=[%d], Error [%s].",
                                      row->messageId, DBtable::getErrorStr(rc).c_str());
                id = -1;
            }
        } else {
            // Any failed step rolls back the message row and every parameter row together.
            own.rollbackTran();
        }
    }
    return id;
}
