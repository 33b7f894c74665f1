/*
 * Declares JMMisc, a table of per-job items, each with a type, an attribute, an int value and a
 * variable-length text value. Rows are keyed by id and zorbitId, with id as the serial column.
 * They go with the job's JMJobStats row, and a second index on itemType and zorbitId serves
 * listing items by type.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMMisc_COLUMNS(COL) \
    COL(id, i) \
    COL(jobId, i) \
    COL(selfRefId, i) \
    COL(itemType, i) \
    COL(attribute, i) \
    COL(intData, i) \
    COL(data, S) \
    COL(zorbitId, i)

// Uses the assign copy mode; data is a variable-length S column, written as a bare s in structDef
// rather than a sized sN code.
KMDB_ROW_STRUCT(JMMisc, JMMisc_COLUMNS, KMDB_COPY_ASSIGN);

struct JMMisc_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMMisc);
    static constexpr const char* name = "JMMisc";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMMisc";
    static constexpr const char* revision = "1.7.56.3";
    static constexpr const char* orderBy = "id, zorbitId";
    static constexpr const char* columnList = "id, jobId, selfRefId, itemType, attribute, intData, data, zorbitId";
    static constexpr const char* structDef = "i|i|i|i|i|i|s|i|";
    // The key pairs id with zorbitId, even though id alone is the serial column.
    static constexpr const char* keys[] = {"id", " zorbitId"};
    static constexpr const char* serial = "id";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // The pending resource-allocation requests are listed by item type.
    static constexpr const char* indexes[] = {"jobId, zorbitId", "itemType, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMMisc);

class JMMisc : public KMDBTable<JMMisc_def, JMMisc_t2> {
public:
    using KMDBTable::KMDBTable;
    KMDB_SET_VALUES_FROM_ROW
};
KMDB_REGISTER(JMMisc);
