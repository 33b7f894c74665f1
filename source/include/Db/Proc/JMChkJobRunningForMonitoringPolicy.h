/*
 * Declares JMChkJobRunningForMonitoringPolicy, which has the same shape as
 * JMChkJobRunningForAgentlessPolicy: four integer inputs and one integer result column, here
 * isJobRunningForMonitoringPolicy.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMChkJobRunningForMonitoringPolicy_COLUMNS(COL) \
    COL(isJobRunningForMonitoringPolicy, i)

KMDB_ROW_STRUCT(JMChkJobRunningForMonitoringPolicy, JMChkJobRunningForMonitoringPolicy_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMChkJobRunningForMonitoringPolicy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMChkJobRunningForMonitoringPolicy);
    static constexpr const char* name = "JMChkJobRunningForMonitoringPolicy";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMChkJobRunningForMonitoringPolicy";
    static constexpr const char* procStamp = "00010002020800020000";
    static constexpr const char* columnList = "isJobRunningForMonitoringPolicy";
    /* The single integer column gives the single entry i| here, matching columnList. */
    static constexpr const char* structDef = "i|";
    /* Four %d placeholders line up with the four kmdb::InInt inputs. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMChkJobRunningForMonitoringPolicy);

class JMChkJobRunningForMonitoringPolicy : public KMDBProcedure<JMChkJobRunningForMonitoringPolicy_def, JMChkJobRunningForMonitoringPolicy_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMChkJobRunningForMonitoringPolicy);
