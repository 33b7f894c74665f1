/*
 * Declares the RemoveJMDependencyTrigger procedure. The column macro builds its one-int result
 * row, the _def struct holds the names, stamp and formats the KMDB family reads, and the class
 * ties the row to six int inputs.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define RemoveJMDependencyTrigger_COLUMNS(COL) \
    COL(freedDependencies, i)

KMDB_ROW_STRUCT(RemoveJMDependencyTrigger, RemoveJMDependencyTrigger_COLUMNS, KMDB_COPY_MEMBERWISE);

struct RemoveJMDependencyTrigger_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(RemoveJMDependencyTrigger);
    static constexpr const char* name = "RemoveJMDependencyTrigger";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/RemoveJMDependencyTrigger";
    static constexpr const char* procStamp = "00010001000200020000";
    static constexpr const char* columnList = "freedDependencies";
    // Has one "i|" entry per column, in column-macro order, so it must change together with the
    // macro and columnList.
    static constexpr const char* structDef = "i|";
    // Has six %d conversions, one for each kmdb::InInt in the class's template list and in the
    // same order.
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(RemoveJMDependencyTrigger);

// Inputs: trigger id (0: select by the rest), three trigger codes (0: none),
// the awaited job, the client.
class RemoveJMDependencyTrigger
    : public KMDBProcedure<RemoveJMDependencyTrigger_def, RemoveJMDependencyTrigger_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt,
                           kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(RemoveJMDependencyTrigger);
