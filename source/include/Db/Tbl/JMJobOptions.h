#pragma once
#include "Db/KMDBFamily.h"

// Per-job option store: one row per named fact of a job.
#define JMJobOptions_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(attributeId, i) \
    COL(attributeName, s, 65) \
    COL(attributeValueInt, b) \
    COL(attributeValue, S) \
    COL(id, i)

KMDB_ROW_STRUCT(JMJobOptions, JMJobOptions_COLUMNS, KMDB_COPY_NONE);

struct JMJobOptions_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobOptions);
    static constexpr const char* name = "JMJobOptions";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobOptions";
    static constexpr const char* revision = "1.7.200.7";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "jobId, zorbitId, attributeId, attributeName, attributeValueInt, attributeValue, id";
    static constexpr const char* structDef = "i|i|i|s65|b|s|i|";
    // No key column in the schema: rows are told apart by their identity.
    static constexpr const char* serial = "id";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // Per-job reads use the foreign key's index; the running-instance search spans jobs.
    static constexpr const char* indexes[] = {"attributeId"};
};
KMDB_SCHEMA_CLASS(JMJobOptions);

class JMJobOptions : public KMDBTable<JMJobOptions_def, JMJobOptions_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobOptions);
