/*
 * Declares the JMJobStreamsTemp table, which holds a copy of the saved leading columns of
 * JMJobStreams keyed by jobId, zorbitId, destRcId and srcRcId. The row struct, column list and
 * struct layout all come from JMJobStreams' saved-column macros, so a column added there changes
 * this table as well. The class only inherits the KMDBTable constructors.
 */
#pragma once
#include "Db/KMDBFamily.h"
#include "Db/Tbl/JMJobStreams.h"

// A stream row saved aside: the leading columns of JMJobStreams.
#define JMJobStreamsTemp_COLUMNS(COL) JMJobStreams_SAVED_COLUMNS(COL)

KMDB_ROW_STRUCT(JMJobStreamsTemp, JMJobStreamsTemp_COLUMNS, KMDB_COPY_NONE);

struct JMJobStreamsTemp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobStreamsTemp);
    static constexpr const char* name = "JMJobStreamsTemp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobStreamsTemp";
    static constexpr const char* revision = "1.1.202.4";
    static constexpr const char* orderBy = "jobId, zorbitId, destRcId, srcRcId";
    static constexpr const char* columnList = JMJobStreams_SAVED_COLUMN_LIST;
    static constexpr const char* structDef = JMJobStreams_SAVED_STRUCT_DEF;
    static constexpr const char* keys[] = {"jobId", " zorbitId", " destRcId", " srcRcId"};
    // Rows go with the JMJobStats row of the same jobId and zorbitId, which is what the true flag
    // marks in the other tables.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMJobStreamsTemp);

class JMJobStreamsTemp : public KMDBTable<JMJobStreamsTemp_def, JMJobStreamsTemp_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobStreamsTemp);
