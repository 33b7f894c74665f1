/*
 * Declares JMJobUpdateMsg, whose rows record a job's type, status, restart, retry and
 * pseudo-restart phases, flags and pending cause, together with a module name and a token,
 * numbered by the serial id. Rows go with the job's JMJobInfo row under the true flag. The jobId,
 * zorbitId index matches those same foreign-key columns, so one job's messages can be found
 * without scanning by id.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobUpdateMsg_COLUMNS(COL) \
    COL(id, i) \
    COL(jobId, i) \
    COL(timeStamp, i) \
    COL(jobType, i) \
    COL(status, i) \
    COL(statusFor, i) \
    COL(restartPhase, i) \
    COL(retryPhase, i) \
    COL(flags, i) \
    COL(pseudoRestartPhase, i) \
    COL(pendingCause, i) \
    COL(moduleName, s, 257) \
    COL(token, s, 65) \
    COL(zorbitId, i)

KMDB_ROW_STRUCT(JMJobUpdateMsg, JMJobUpdateMsg_COLUMNS, KMDB_COPY_NONE);

struct JMJobUpdateMsg_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobUpdateMsg);
    static constexpr const char* name = "JMJobUpdateMsg";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobUpdateMsg";
    static constexpr const char* revision = "1.3.210.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, jobId, timeStamp, jobType, status, statusFor, restartPhase, retryPhase, flags, pseudoRestartPhase, pendingCause, moduleName, token, zorbitId";
    /* s257 and s65 are the fixed buffer sizes of moduleName and token, the same numbers given to
       COL above; changing one size means changing both places. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|s257|s65|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMJobUpdateMsg);

class JMJobUpdateMsg : public KMDBTable<JMJobUpdateMsg_def, JMJobUpdateMsg_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobUpdateMsg);
