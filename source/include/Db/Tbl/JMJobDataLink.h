/*
 * Declares the link table between a parent job and a child job in one zorbit. Each row holds both
 * job ids, both application ids, a link type and the child job's status. The zorbit references
 * APP_Zorbit with flag false, and the row is owned (flag true) by the JMJobStats rows of both
 * jobs.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobDataLink_COLUMNS(COL) \
    COL(zorbitId, i) \
    COL(parentJobId, i) \
    COL(childJobId, i) \
    COL(parentAppid, i) \
    COL(childAppid, i) \
    COL(linkType, i) \
    COL(childJobStatus, i)

KMDB_ROW_STRUCT(JMJobDataLink, JMJobDataLink_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMJobDataLink_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobDataLink);
    static constexpr const char* name = "JMJobDataLink";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobDataLink";
    static constexpr const char* revision = "1.13.302.2";
    // orderBy follows the key, so the links of one parent in a zorbit come back together, ordered
    // by child job id.
    static constexpr const char* orderBy = "zorbitId, parentJobId, childJobId";
    static constexpr const char* columnList = "zorbitId, parentJobId, childJobId, parentAppid, childAppid, linkType, childJobStatus";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|";
    // Each parent and child pair appears once per zorbit. A child with two parents has two rows,
    // and those are found through the childJobId index rather than the key's leading columns.
    static constexpr const char* keys[] = {"zorbitId", "parentJobId", " childJobId"};
    // A link goes with either of its two jobs. Both groups name JMJobStats,
    // so the key map keeps only the child's.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_Zorbit", {{"zorbitId", "id"}}, false},
        {"JMJobStats", {{"parentJobId", "jobId"}, {"zorbitId", "zorbitId"}}, true},
        {"JMJobStats", {{"childJobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // Links are also looked up by their child job.
    static constexpr const char* indexes[] = {"childJobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMJobDataLink);

class JMJobDataLink : public KMDBTable<JMJobDataLink_def, JMJobDataLink_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobDataLink);
