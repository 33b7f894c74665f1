#pragma once
// Failure-reason messages: a message row of JMFailureReasonMsg with its typed
// parameters, named in job, stream and copy rows by id lists ("12,13,").
// Every operation is static; the class keeps no state.
#include "Db/Tbl/JMFailureReasonMsg.h"
#include "Db/Tbl/JMFailureReasonMsgParamTmp.h"
#include "platform/event/EvEvent.h"

#include <string>

class DBtran;

class JMFailureReasonUtils {
public:
    // What a caller knows of the circumstances; 0 where it knows nothing.
    struct _tagFailureReasonKBHelper {
        long long clientVersion = 0;  // its low 32 bits are stored
        int reserved = 0;             // not read by the library
        int opType = 0;
        int phaseNumber = 0;
        int Ovu = 0;                  // agent type
    };

    JMFailureReasonUtils() {}
    ~JMFailureReasonUtils() {}

    // Stores one message with its arguments; the new message's id, or -1.
    // With text given, the message's text in locale 0 is appended to it.
    // With tran the work joins it and the caller commits or rolls back;
    // without, it runs in a transaction of its own.
    static int insertFailureReason(long long jobId, _tagFailureReasonKBHelper& circumstances,
                                   EvMessageContainer* message, std::string* text, DBtran* tran);
    static int insertFailureReason(long long jobId, JMFailureReasonMsg_t* row, ArgumentInfo* arguments,
                                   std::string* text, DBtran* tran);
    // parameters: at least row->paramNum rows (null only when it is 0).
    static int insertFailureReason(long long jobId, JMFailureReasonMsg_t* row,
                                   JMFailureReasonMsgParamTmp_t* parameters, DBtran* tran, std::string* text);

    // One parameter row per argument (release with delete[]), or null;
    // *count gets the number of rows.
    static JMFailureReasonMsgParamTmp_t* processArgumentInfo(long long jobId, int messageId,
                                                             ArgumentInfo* arguments, int* count);
    // The text form of one argument into out (EV_FORMATTED_ARGUMENT_SIZE bytes).
    static bool formatOneArgument(long long jobId, const ArgumentInfo* argument, char* out, bool flag);

    // Deletes the messages an id list names; an empty list, or a text without
    // a comma, does nothing. Failures are only logged.
    static void deleteMessageStrings(long long jobId, const char* list, DBtran* tran = nullptr);

    // Copies every message of a list (with its parameters) in a transaction
    // of its own and appends the copies' ids to copies ("%d,"); a message
    // that cannot be copied is left out. False for an empty list or when the
    // transaction does not start.
    static bool duplicateMessageIds(long long jobId, const char* list, std::string& copies);
    // Copies one message on tran; the copy's id, or 0 (also when there is no
    // such message: nothing is copied then).
    static int duplicateMessageId(long long jobId, int id, DBtran* tran);

    // Appends the texts of the messages of a list in the locale to text (one
    // line each) and their error codes to errorCodes (blank-separated).
    // Always reads outside any transaction; tran is not used.
    static bool GetFormattedMessageString(long long jobId, int locale, const char* list, std::string& text,
                                          std::string& errorCodes, DBtran* tran = nullptr);
    static bool GetFormattedMessageString(long long jobId, int locale, int id, std::string& text,
                                          std::string& errorCodes, DBtran* tran = nullptr);
};
