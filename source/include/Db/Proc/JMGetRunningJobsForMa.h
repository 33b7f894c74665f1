/*
 * Declares the typed binding for JMGetRunningJobsForMa: one text input goes in, and rows come out
 * with five i columns and two fixed-length s columns. Because those text columns have a set
 * length, the row stays under KMDB_COPY_MEMBERWISE, unlike the rows here that have an unbounded S.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetRunningJobsForMa_COLUMNS(COL) \
    COL(o_jobId, i) \
    COL(o_bkpLevel, i) \
    COL(o_zbNumber, i) \
    COL(o_appTypeId, i) \
    COL(o_appGuid, s, 129) \
    COL(o_bsGuid, s, 129) \
    COL(o_idxAppType, i)

KMDB_ROW_STRUCT(JMGetRunningJobsForMa, JMGetRunningJobsForMa_COLUMNS, KMDB_COPY_MEMBERWISE);

// Input: the media agent's name, as Unicode text.
struct JMGetRunningJobsForMa_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetRunningJobsForMa);
    static constexpr const char* name = "JMGetRunningJobsForMa";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetRunningJobsForMa";
    static constexpr const char* procStamp = "00010009004400030000";
    static constexpr const char* columnList = "o_jobId, o_bkpLevel, o_zbNumber, o_appTypeId, o_appGuid, o_bsGuid, o_idxAppType";
    // Each s129 mirrors the 129 length given to o_appGuid and o_bsGuid in COLUMNS; change both
    // together.
    static constexpr const char* structDef = "i|i|i|i|s129|s129|i|";
    // The N prefix makes the quoted value a national-character (Unicode) SQL literal, so the name
    // ma1 gives N'ma1'.
    static constexpr const char* inputFormat = "N'%s'";
};
KMDB_SCHEMA_CLASS(JMGetRunningJobsForMa);

class JMGetRunningJobsForMa : public KMDBProcedure<JMGetRunningJobsForMa_def, JMGetRunningJobsForMa_t2, kmdb::InNText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetRunningJobsForMa);
