/*
 * Declares JMVSAAppJobLink, which holds parent and child job pairs within a zorbitId, with both
 * app ids, flags and a workflow job id. Rows are keyed and ordered by parent, child and zorbitId.
 * Two foreign keys to JMJobStats, one for each job and both flagged true, let a link go with
 * either job.
 */
#pragma once
#include "Db/KMDBFamily.h"

// A link goes with either of its jobs; the schema map keeps only the child's key.

#define JMVSAAppJobLink_COLUMNS(COL) \
    COL(parentJobId, i) \
    COL(childJobId, i) \
    COL(zorbitId, i) \
    COL(parentAppId, i) \
    COL(childAppId, i) \
    COL(flags, i) \
    COL(workFlowJobId, i)

KMDB_ROW_STRUCT(JMVSAAppJobLink, JMVSAAppJobLink_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMVSAAppJobLink_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMVSAAppJobLink);
    static constexpr const char* name = "JMVSAAppJobLink";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMVSAAppJobLink";
    static constexpr const char* revision = "1.2.56.2";
    static constexpr const char* orderBy = "parentJobId, childJobId, zorbitId";
    static constexpr const char* columnList = "parentJobId, childJobId, zorbitId, parentAppId, childAppId, flags, workFlowJobId";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|";
    static constexpr const char* keys[] = {"parentJobId", " childJobId", " zorbitId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"parentJobId", "jobId"}, {" zorbitId", "zorbitId"}}, true},
        {"JMJobStats", {{"childJobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
    // The key already begins with parentJobId, so only the child side needs its own index for
    // finding a child's links.
    static constexpr const char* indexes[] = {"childJobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMVSAAppJobLink);

class JMVSAAppJobLink : public KMDBTable<JMVSAAppJobLink_def, JMVSAAppJobLink_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMVSAAppJobLink);
