/*
 * Copies one failure-reason message row and its parameter rows under a new id and returns that id
 * as a single integer row; the one CurInt argument names the message to copy.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMDuplicateMessageId_COLUMNS(COL) \
    COL(messageId, i)

KMDB_ROW_STRUCT(JMDuplicateMessageId, JMDuplicateMessageId_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMDuplicateMessageId_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDuplicateMessageId);
    static constexpr const char* name = "JMDuplicateMessageId";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMDuplicateMessageId";
    static constexpr const char* columnList = "messageId";
    static constexpr const char* structDef = "i|";
    // Every column but id is copied, so the server assigns a fresh identity; @@IDENTITY after the
    // insert becomes the copy's id, and each parameter row of the old message is inserted again
    // with that id in place of msgId. When @@IDENTITY is NULL, no parameter rows are copied and 0
    // is selected.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "DECLARE @messageId integer \n"
        "DECLARE @newIdentity integer \n"
        "SET @messageId = %d \n"
        "INSERT INTO JMFailureReasonMsg SELECT messageId, paramNum, errorType, zorbitId, jobId, client, subsystem, copyId, rcId, reservationId, flags, guiAlertColorLevel, clientVersion, serverVersion, Ovu, opType, phaseNumber, customMessageId, failureReasonTime FROM JMFailureReasonMsg WHERE id = @messageId \n"
        "SET @newIdentity = @@IDENTITY \n"
        "IF @newIdentity IS NULL \n"
        "BEGIN \n"
        "\tSET @newIdentity = 0 \n"
        "END \n"
        "ELSE \n"
        "BEGIN \n"
        "\tINSERT INTO JMFailureReasonMsgParam \n"
        "\tSELECT @newIdentity, eventid, position, type, size, data FROM JMFailureReasonMsgParam where msgId = @messageId \n"
        "END \n"
        "SELECT @newIdentity \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMDuplicateMessageId);

// Copies one message with its parameters; the row is the copy's id (0: none).
class JMDuplicateMessageId : public KMDBCursor<JMDuplicateMessageId_def, JMDuplicateMessageId_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMDuplicateMessageId);
