/*
 * Declares JMCountRunningJobsForJobOption, which returns one integer column, countOfRunningJobs.
 * Its inputs are two integers, a national-text string and a final integer.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCountRunningJobsForJobOption_COLUMNS(COL) \
    COL(countOfRunningJobs, i)

KMDB_ROW_STRUCT(JMCountRunningJobsForJobOption, JMCountRunningJobsForJobOption_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCountRunningJobsForJobOption_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCountRunningJobsForJobOption);
    static constexpr const char* name = "JMCountRunningJobsForJobOption";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCountRunningJobsForJobOption";
    static constexpr const char* procStamp = "00010002021000010000";
    static constexpr const char* columnList = "countOfRunningJobs";
    static constexpr const char* structDef = "i|";
    /* N'%s' is the third placeholder because the third template input is kmdb::InNText. Formatted
       printf-style, inputs 1, 2, "x", 3 read 1,2,N'x',3. */
    static constexpr const char* inputFormat = "%d,%d,N'%s',%d";
};
KMDB_SCHEMA_CLASS(JMCountRunningJobsForJobOption);

class JMCountRunningJobsForJobOption : public KMDBProcedure<JMCountRunningJobsForJobOption_def, JMCountRunningJobsForJobOption_t2, kmdb::InInt, kmdb::InInt, kmdb::InNText, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCountRunningJobsForJobOption);
