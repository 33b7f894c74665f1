/*
 * Declares JMAreAdminJobsRunningForArchGroupCopy, which takes two integers and one text input. Its
 * result row holds an integer o_areJobsRunning and an unsized text o_runningJobIds.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAreAdminJobsRunningForArchGroupCopy_COLUMNS(COL) \
    COL(o_areJobsRunning, i) \
    COL(o_runningJobIds, S)

/* This row has an unsized S column and is declared KMDB_COPY_NONE, while the fixed-size rows in
   these headers use KMDB_COPY_MEMBERWISE. */
KMDB_ROW_STRUCT(JMAreAdminJobsRunningForArchGroupCopy, JMAreAdminJobsRunningForArchGroupCopy_COLUMNS, KMDB_COPY_NONE);

struct JMAreAdminJobsRunningForArchGroupCopy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAreAdminJobsRunningForArchGroupCopy);
    static constexpr const char* name = "JMAreAdminJobsRunningForArchGroupCopy";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMAreAdminJobsRunningForArchGroupCopy";
    static constexpr const char* procStamp = "00010001000200060000";
    static constexpr const char* columnList = "o_areJobsRunning, o_runningJobIds";
    /* The unsized S column appears here as a bare s, with no length after it. */
    static constexpr const char* structDef = "i|s|";
    /* '%s' wraps the kmdb::InText input in plain quotes, where kmdb::InNText inputs elsewhere use
       N'%s'. */
    static constexpr const char* inputFormat = "%d,%d,'%s'";
};
KMDB_SCHEMA_CLASS(JMAreAdminJobsRunningForArchGroupCopy);

class JMAreAdminJobsRunningForArchGroupCopy : public KMDBProcedure<JMAreAdminJobsRunningForArchGroupCopy_def, JMAreAdminJobsRunningForArchGroupCopy_t2, kmdb::InInt, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMAreAdminJobsRunningForArchGroupCopy);
