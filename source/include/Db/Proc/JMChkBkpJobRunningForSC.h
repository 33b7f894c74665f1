/*
 * Declares JMChkBkpJobRunningForSC, which takes five integer inputs and returns a single integer
 * column, isBackupsRunningForSc.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMChkBkpJobRunningForSC_COLUMNS(COL) \
    COL(isBackupsRunningForSc, i)

KMDB_ROW_STRUCT(JMChkBkpJobRunningForSC, JMChkBkpJobRunningForSC_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMChkBkpJobRunningForSC_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMChkBkpJobRunningForSC);
    static constexpr const char* name = "JMChkBkpJobRunningForSC";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMChkBkpJobRunningForSC";
    static constexpr const char* procStamp = "00010002021000030000";
    static constexpr const char* columnList = "isBackupsRunningForSc";
    static constexpr const char* structDef = "i|";
    /* Five %d placeholders, one for each kmdb::InInt in the class template below, which spans two
       lines. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMChkBkpJobRunningForSC);

/* The class adds nothing beyond the inherited KMDBProcedure constructors and declares no members
   of its own. */
class JMChkBkpJobRunningForSC : public KMDBProcedure<JMChkBkpJobRunningForSC_def, JMChkBkpJobRunningForSC_t2,
                                                     kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMChkBkpJobRunningForSC);
