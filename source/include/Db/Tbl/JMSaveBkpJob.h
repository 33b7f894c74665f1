/*
 * Declares JMSaveBkpJob, which holds saved backup requests numbered by the serial id. Each row
 * carries an app number and arguments, user, operation type, stream count, level, index and media
 * options, the backup task id, the task link id and a timestamp. The taskLinkId index finds the
 * requests that belong to one link.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMSaveBkpJob_COLUMNS(COL) \
    COL(id, i) \
    COL(appNumber, s, 256) \
    COL(symbolic, i) \
    COL(number, i) \
    COL(userId, i) \
    COL(optype, i) \
    COL(appArgs, s, 256) \
    COL(initFrom, i) \
    COL(nStreams, i) \
    COL(bkpLevel, i) \
    COL(indexOverride, i) \
    COL(startNewMedia, i) \
    COL(bkpTaskID, i) \
    COL(taskLinkId, i) \
    COL(timeStamp, i)

KMDB_ROW_STRUCT(JMSaveBkpJob, JMSaveBkpJob_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMSaveBkpJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMSaveBkpJob);
    static constexpr const char* name = "JMSaveBkpJob";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMSaveBkpJob";
    static constexpr const char* revision = "1.4.304.2";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, appNumber, symbolic, number, userId, optype, appArgs, initFrom, nStreams, "
                                              "bkpLevel, indexOverride, startNewMedia, bkpTaskID, taskLinkId, timeStamp";
    // appNumber and appArgs are s256, one less than the 257 sizes used elsewhere; a longer value
    // needs the COL size and this code changed together.
    static constexpr const char* structDef = "i|s256|i|i|i|i|s256|i|i|i|i|i|i|i|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // A saved request outlives its link: after a duplicate save the link row
    // is deleted and the request stays until the host removes it.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobTaskLink", {{"taskLinkId", "ID"}}, false}
    };
    // Looked up by link id, which stays set in a request after its link row has gone.
    static constexpr const char* indexes[] = {"taskLinkId"};
};
KMDB_SCHEMA_CLASS(JMSaveBkpJob);

class JMSaveBkpJob : public KMDBTable<JMSaveBkpJob_def, JMSaveBkpJob_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMSaveBkpJob);
