/*
 * Declares the typed binding for JMPreviousSucessfullJobInfo, which takes three integers and
 * returns rows of three i columns: fullJobId, incrJobId and synthFullJobId. The name field and
 * headerPath both repeat the class name exactly, and columnList follows COLUMNS order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMPreviousSucessfullJobInfo_COLUMNS(COL) \
    COL(fullJobId, i) \
    COL(incrJobId, i) \
    COL(synthFullJobId, i)

KMDB_ROW_STRUCT(JMPreviousSucessfullJobInfo, JMPreviousSucessfullJobInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMPreviousSucessfullJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMPreviousSucessfullJobInfo);
    static constexpr const char* name = "JMPreviousSucessfullJobInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMPreviousSucessfullJobInfo";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "fullJobId, incrJobId, synthFullJobId";
    /* One i| per column. */
    static constexpr const char* structDef = "i|i|i|";
    /* Three %d for the three kmdb::InInt; inputs 100, 1, 0 give 100,1,0. */
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMPreviousSucessfullJobInfo);

class JMPreviousSucessfullJobInfo : public KMDBProcedure<JMPreviousSucessfullJobInfo_def, JMPreviousSucessfullJobInfo_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMPreviousSucessfullJobInfo);
