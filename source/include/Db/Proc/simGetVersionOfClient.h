/*
 * Declares a procedure that, for one int input, returns a client's release and build id as strings
 * bounded at 33, plus a numeric release id.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define SimGetVersionOfClient_COLUMNS(COL) \
    COL(o_release, s, 33) \
    COL(o_buildId, s, 33) \
    COL(o_releaseID, i)

KMDB_ROW_STRUCT(SimGetVersionOfClient, SimGetVersionOfClient_COLUMNS, KMDB_COPY_MEMBERWISE);

struct SimGetVersionOfClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(SimGetVersionOfClient);
    static constexpr const char* name = "SimGetVersionOfClient";
    // The procedure's own name starts in lower case.
    static constexpr const char* objectName = "simGetVersionOfClient";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/simGetVersionOfClient";
    static constexpr const char* procStamp = "00010001021000030000";
    static constexpr const char* columnList = "o_release, o_buildId, o_releaseID";
    // s33 appears twice for the bounded strings, then "i" for o_releaseID; the sizes mirror the
    // column macro.
    static constexpr const char* structDef = "s33|s33|i|";
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(SimGetVersionOfClient);

// Has a single kmdb::InInt input, formatted by the %d in inputFormat.
class SimGetVersionOfClient : public KMDBProcedure<SimGetVersionOfClient_def, SimGetVersionOfClient_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(SimGetVersionOfClient);
