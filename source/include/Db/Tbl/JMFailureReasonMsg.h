/*
 * Declares the failure reason message table. Each row is one message, numbered by a serial id,
 * with message and custom message ids, a parameter count field, an error type, the job pair,
 * client and subsystem text, copy and reservation ids, flags, versions, operation type, phase and
 * time. Its parameters are staged in JMFailureReasonMsgParamTmp rows, which refer back to id and
 * go with the message.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMFailureReasonMsg_COLUMNS(COL) \
    COL(id, i) \
    COL(messageId, i) \
    COL(paramNum, i) \
    COL(errorType, i) \
    COL(zorbitId, i) \
    COL(jobId, i) \
    COL(client, s, 511) \
    COL(subsystem, s, 511) \
    COL(copyId, i) \
    COL(rcId, i) \
    COL(reservationId, i) \
    COL(flags, i) \
    COL(guiAlertColorLevel, i) \
    COL(clientVersion, i) \
    COL(serverVersion, i) \
    COL(Ovu, i) \
    COL(opType, i) \
    COL(phaseNumber, i) \
    COL(customMessageId, i) \
    COL(failureReasonTime, i)

// The row struct uses KMDB_COPY_ASSIGN, as JMJobInfo, JMJobStats and JMJobControlInfo do.
KMDB_ROW_STRUCT(JMFailureReasonMsg, JMFailureReasonMsg_COLUMNS, KMDB_COPY_ASSIGN);

struct JMFailureReasonMsg_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMFailureReasonMsg);
    static constexpr const char* name = "JMFailureReasonMsg";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMFailureReasonMsg";
    static constexpr const char* revision = "1.14.294.4";
    // Messages are read in id order.
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, messageId, paramNum, errorType, zorbitId, jobId, client, subsystem, copyId, rcId, reservationId, flags, guiAlertColorLevel, clientVersion, serverVersion, Ovu, opType, phaseNumber, customMessageId, failureReasonTime";
    // The fields line up with the macro. client and subsystem are the only sized strings (s511),
    // and every other column is i.
    static constexpr const char* structDef = "i|i|i|i|i|i|s511|s511|i|i|i|i|i|i|i|i|i|i|i|i|";
    // id alone is the key; jobId and zorbitId are plain columns. One job can have any number of
    // messages, told apart only by id.
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // A message belongs to the id list that names it and goes through
    // JMDeleteOldFailureReasons, not with the job's master row.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, false}
    };
};
KMDB_SCHEMA_CLASS(JMFailureReasonMsg);

class JMFailureReasonMsg : public KMDBTable<JMFailureReasonMsg_def, JMFailureReasonMsg_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMFailureReasonMsg);
