/*
 * Stages the parameters of a failure reason message. Each row is one parameter, placed by position
 * within the message named by msgId, with a type, a size and up to 2047 characters of data text.
 * Rows are owned by the JMFailureReasonMsg row whose id equals msgId, so they go with that
 * message.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMFailureReasonMsgParamTmp_COLUMNS(COL) \
    COL(msgId, i) \
    COL(position, i) \
    COL(type, i) \
    COL(size, i) \
    COL(data, s, 2047)

KMDB_ROW_STRUCT(JMFailureReasonMsgParamTmp, JMFailureReasonMsgParamTmp_COLUMNS, KMDB_COPY_ASSIGN);

struct JMFailureReasonMsgParamTmp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMFailureReasonMsgParamTmp);
    static constexpr const char* name = "JMFailureReasonMsgParamTmp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMFailureReasonMsgParamTmp";
    static constexpr const char* revision = "1.3.210.2";
    // Ordering by msgId then position returns a message's parameters in position order. For
    // example, message 7 with positions 1, 2 and 3 comes back as 1, 2, 3, after the rows of any
    // lower message id.
    static constexpr const char* orderBy = "msgId, position";
    static constexpr const char* columnList = "msgId, position, type, size, data";
    static constexpr const char* structDef = "i|i|i|i|s2047|";
    // The key pair lets each position appear once per message. Writing a second row for the same
    // msgId and position collides with the key.
    static constexpr const char* keys[] = {"msgId", "position"};
    // Staging rows of a message being stored: they go with the message.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMFailureReasonMsg", {{"msgId", "id"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMFailureReasonMsgParamTmp);

class JMFailureReasonMsgParamTmp : public KMDBTable<JMFailureReasonMsgParamTmp_def, JMFailureReasonMsgParamTmp_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMFailureReasonMsgParamTmp);
