/*
 * Declares the KMDB binding for JMGetLastSuccessfulBkpTimeForSysStateBkp: five int inputs, and
 * rows of one int, o_toTime, and one text sized 1025, o_spSummary.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetLastSuccessfulBkpTimeForSysStateBkp_COLUMNS(COL) \
    COL(o_toTime, i) \
    COL(o_spSummary, s, 1025)

/* An int and a sized text; the row is copied member by member. */
KMDB_ROW_STRUCT(JMGetLastSuccessfulBkpTimeForSysStateBkp, JMGetLastSuccessfulBkpTimeForSysStateBkp_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetLastSuccessfulBkpTimeForSysStateBkp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetLastSuccessfulBkpTimeForSysStateBkp);
    static constexpr const char* name = "JMGetLastSuccessfulBkpTimeForSysStateBkp";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetLastSuccessfulBkpTimeForSysStateBkp";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "o_toTime, o_spSummary";
    static constexpr const char* structDef = "i|s1025|";
    /* Five %d slots, matched in order to the five kmdb::InInt arguments; reordering one list
       without the other sends values to the wrong parameters. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetLastSuccessfulBkpTimeForSysStateBkp);

/* No members of its own; the base constructors are inherited. */
class JMGetLastSuccessfulBkpTimeForSysStateBkp : public KMDBProcedure<JMGetLastSuccessfulBkpTimeForSysStateBkp_def, JMGetLastSuccessfulBkpTimeForSysStateBkp_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetLastSuccessfulBkpTimeForSysStateBkp);
