/*
 * Declares JMReferenceCopyJobStats, which stores a reference application id and a variable-length
 * XML text for each jobId and zorbitId. It has no keys or orderBy. Rows go with the job's
 * JMJobStats row and are reached through the jobId, zorbitId index.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMReferenceCopyJobStats_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(refAppId, i) \
    COL(xmlJobInfo, S)

/* Copy mode none, as for the other tables here with an S column, except JMMisc and JMRstJobInfo,
   which use assign. */
KMDB_ROW_STRUCT(JMReferenceCopyJobStats, JMReferenceCopyJobStats_COLUMNS, KMDB_COPY_NONE);

struct JMReferenceCopyJobStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMReferenceCopyJobStats);
    static constexpr const char* name = "JMReferenceCopyJobStats";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMReferenceCopyJobStats";
    static constexpr const char* revision = "1.2.56.2";
    static constexpr const char* columnList = "jobId, zorbitId, refAppId, xmlJobInfo";
    static constexpr const char* structDef = "i|i|i|s|";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMReferenceCopyJobStats);

class JMReferenceCopyJobStats : public KMDBTable<JMReferenceCopyJobStats_def, JMReferenceCopyJobStats_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMReferenceCopyJobStats);
