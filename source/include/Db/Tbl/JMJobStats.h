/*
 * Declares the job master table, keyed by jobId and zorbitId. Most job tables here reference it
 * through that pair, and those flagged true go with its row. Each row carries status, operation
 * type, category, sub-operation type, description and XML text, and a foreign token. Its own
 * foreign key to APP_Zorbit passes false.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobStats_COLUMNS(COL) \
    COL(jobId, i) \
    COL(status, i) \
    COL(opType, i) \
    COL(zorbitId, i) \
    COL(jobCategory, i) \
    COL(jobDescription, S) \
    COL(xmlJobInfo, S) \
    COL(subOpType, i) \
    COL(foreignToken, s, 4097)

KMDB_ROW_STRUCT(JMJobStats, JMJobStats_COLUMNS, KMDB_COPY_ASSIGN);

struct JMJobStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobStats);
    static constexpr const char* name = "JMJobStats";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobStats";
    static constexpr const char* revision = "1.16.200.2";
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, status, opType, zorbitId, jobCategory, jobDescription, xmlJobInfo, subOpType, foreignToken";
    /* jobDescription and xmlJobInfo are S columns, written as plain s here. foreignToken keeps its
       size, s4097, the same as in JMJobInfo. */
    static constexpr const char* structDef = "i|i|i|i|i|s|s|i|s4097|";
    static constexpr const char* keys[] = {"jobId", " zorbitId"};
    /* The false flag means the APP_Zorbit row does not own job rows; the tables that pass false
       describe themselves as not going with the referenced row. */
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_Zorbit", {{"zorbitId", "id"}}, false}
    };
};
KMDB_SCHEMA_CLASS(JMJobStats);

class JMJobStats : public KMDBTable<JMJobStats_def, JMJobStats_t2> {
public:
    using KMDBTable::KMDBTable;
    /* Both key fields are formatted from m_row with %d. A row with jobId 42 and zorbitId 2 gives
       "jobId=42 AND zorbitId=2", so both must be set before this clause is used. */
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMJobStats);
