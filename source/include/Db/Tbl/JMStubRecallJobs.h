/*
 * Declares JMStubRecallJobs, with one row per recall numbered by the serial RecallId. Each row
 * holds source and destination clients, instance, backup set, app types, user name, times, status,
 * size and a variable-length object name. It declares no foreign keys, so a row is tied to no job
 * row. The zorbitId, bkpSetID index serves lookups of the recalls of one backup set.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMStubRecallJobs_COLUMNS(COL) \
    COL(RecallId, i) \
    COL(zorbitId, i) \
    COL(srcClientId, i) \
    COL(instanceID, i) \
    COL(bkpSetID, i) \
    COL(appType, i) \
    COL(destClientId, i) \
    COL(UserName, s, 256) \
    COL(EndTime, i) \
    COL(Duration, i) \
    COL(ItemStartTime, i) \
    COL(ItemEndTime, i) \
    COL(status, i) \
    COL(Size, b) \
    COL(ObjectName, S) \
    COL(modified, i) \
    COL(originalAppType, i)

/* Copy mode none, as with the other tables here that carry an S column, apart from JMMisc and
   JMRstJobInfo. */
KMDB_ROW_STRUCT(JMStubRecallJobs, JMStubRecallJobs_COLUMNS, KMDB_COPY_NONE);

struct JMStubRecallJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMStubRecallJobs);
    static constexpr const char* name = "JMStubRecallJobs";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMStubRecallJobs";
    static constexpr const char* revision = "1.7.194.4";
    static constexpr const char* orderBy = "RecallId";
    static constexpr const char* columnList = "RecallId, zorbitId, srcClientId, instanceID, bkpSetID, appType, destClientId, UserName, EndTime, Duration, ItemStartTime, ItemEndTime, status, Size, ObjectName, modified, originalAppType";
    /* UserName is a fixed s256, ObjectName a bare s for its S column, and Size the only b. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|s256|i|i|i|i|i|b|s|i|i|";
    static constexpr const char* keys[] = {"RecallId"};
    static constexpr const char* serial = "RecallId";
    static constexpr const char* indexes[] = {"zorbitId, bkpSetID"};
};
KMDB_SCHEMA_CLASS(JMStubRecallJobs);

class JMStubRecallJobs : public KMDBTable<JMStubRecallJobs_def, JMStubRecallJobs_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMStubRecallJobs);
