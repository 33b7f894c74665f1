/*
 * Records update status per client for a job. Each row names a client by id and by name, with
 * status, category, OS type, discover phase status, a foreign zorbit name, registry and
 * installed-update text, a status message and a transfer status. The foreign key to JMJobStats
 * passes false. The two indexes give the id and name lookups, each scoped to one job pair.
 */
#pragma once
#include "Db/KMDBFamily.h"

// No key: a client's row is found by id, then by name or host name.
// Not owned by the job's row: inserts store zorbit id 0 unchanged.

#define JMFerlinUpdateStatus_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(clientId, i) \
    COL(clientName, s, 511) \
    COL(status, i) \
    COL(category, i) \
    COL(ostype, i) \
    COL(discoverPhaseStatus, i) \
    COL(foreignZorbitName, s, 513) \
    COL(clientRegistry, S) \
    COL(installedUpdates, S) \
    COL(statusMessage, s, 257) \
    COL(transferStatus, i)

// The row struct uses KMDB_COPY_NONE.
KMDB_ROW_STRUCT(JMFerlinUpdateStatus, JMFerlinUpdateStatus_COLUMNS, KMDB_COPY_NONE);

struct JMFerlinUpdateStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMFerlinUpdateStatus);
    static constexpr const char* name = "JMFerlinUpdateStatus";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMFerlinUpdateStatus";
    static constexpr const char* revision = "1.16.14.7";
    static constexpr const char* orderBy = "";
    static constexpr const char* columnList = "jobId, zorbitId, clientId, clientName, status, category, ostype, discoverPhaseStatus, foreignZorbitName, clientRegistry, installedUpdates, statusMessage, transferStatus";
    static constexpr const char* structDef = "i|i|i|s511|i|i|i|i|s513|s|s|s257|i|";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, false}
    };
    // Both indexes start with jobId and zorbitId, so each client lookup stays within one job. The
    // first ends with clientId and the second with clientName, matching the id-then-name search
    // order.
    static constexpr const char* indexes[] = {"jobId, zorbitId, clientId", "jobId, zorbitId, clientName"};
};
KMDB_SCHEMA_CLASS(JMFerlinUpdateStatus);

class JMFerlinUpdateStatus : public KMDBTable<JMFerlinUpdateStatus_def, JMFerlinUpdateStatus_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMFerlinUpdateStatus);
