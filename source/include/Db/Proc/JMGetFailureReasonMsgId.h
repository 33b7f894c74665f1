/*
 * Declares the KMDB binding for JMGetFailureReasonMsgId, a procedure with three int inputs whose
 * rows carry a single messageId int.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetFailureReasonMsgId_COLUMNS(COL) \
    COL(messageId, i)

// The row struct is copied member by member, and its only field is an int.
KMDB_ROW_STRUCT(JMGetFailureReasonMsgId, JMGetFailureReasonMsgId_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetFailureReasonMsgId_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetFailureReasonMsgId);
    static constexpr const char* name = "JMGetFailureReasonMsgId";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetFailureReasonMsgId";
    static constexpr const char* procStamp = "00010001000200010000";
    static constexpr const char* columnList = "messageId";
    // One i for the one column, so a row holds nothing but messageId.
    static constexpr const char* structDef = "i|";
    // Three %d slots line up with the three kmdb::InInt arguments listed in the class.
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetFailureReasonMsgId);

// Inputs: job id, client id, zorbit id.
class JMGetFailureReasonMsgId : public KMDBProcedure<JMGetFailureReasonMsgId_def, JMGetFailureReasonMsgId_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetFailureReasonMsgId);
