/*
 * Declares the process control table of a job. Rows record the machine and actual machine,
 * platform and process type, a token, process id, name and two time fields, a thread flag, an
 * object id, a cleaning flag, and process and monitor counts. Each row is owned (flag true) by the
 * JMJobInfo row with the same job pair, not by JMJobStats directly.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobControlInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(machineName, s, 256) \
    COL(platformType, i) \
    COL(processType, i) \
    COL(token, s, 65) \
    COL(processID, i) \
    COL(processName, s, 1025) \
    COL(processTime_h, i) \
    COL(processTime_l, i) \
    COL(isAThread, i) \
    COL(objId, i) \
    COL(isBeingCleaned, i) \
    COL(noOfProcesses, i) \
    COL(noOfMonitors, i) \
    COL(actualMachine, s, 256) \
    COL(zorbitId, i)

KMDB_ROW_STRUCT(JMJobControlInfo, JMJobControlInfo_COLUMNS, KMDB_COPY_ASSIGN);

struct JMJobControlInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobControlInfo);
    static constexpr const char* name = "JMJobControlInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobControlInfo";
    static constexpr const char* revision = "1.13.56.3";
    static constexpr const char* columnList = "jobId, machineName, platformType, processType, token, processID, processName, processTime_h, processTime_l, isAThread, objId, isBeingCleaned, noOfProcesses, noOfMonitors, actualMachine, zorbitId";
    /* processName is the longest string here (s1025). machineName and actualMachine share the size
       s256, and token is s65. */
    static constexpr const char* structDef = "i|s256|i|i|s65|i|s1025|i|i|i|i|i|i|i|s256|i|";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
    /* With no key declared, a job pair may own several control rows; this index on the pair serves
       reads of all of them at once. */
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMJobControlInfo);

class JMJobControlInfo : public KMDBTable<JMJobControlInfo_def, JMJobControlInfo_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobControlInfo);
