/*
 * Declares JMGetBkpJobCountForThrottle, which takes three integers and then two 64-bit inputs. It
 * returns one integer column, outJobCount.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetBkpJobCountForThrottle_COLUMNS(COL) \
    COL(outJobCount, i)

KMDB_ROW_STRUCT(JMGetBkpJobCountForThrottle, JMGetBkpJobCountForThrottle_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetBkpJobCountForThrottle_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetBkpJobCountForThrottle);
    static constexpr const char* name = "JMGetBkpJobCountForThrottle";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetBkpJobCountForThrottle";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "outJobCount";
    static constexpr const char* structDef = "i|";
    /* The 64-bit inputs come last here, so %lld fills the fourth and fifth places. The format
       order must mirror the template order exactly. */
    static constexpr const char* inputFormat = "%d,%d,%d,%lld,%lld";
};
KMDB_SCHEMA_CLASS(JMGetBkpJobCountForThrottle);

class JMGetBkpJobCountForThrottle : public KMDBProcedure<JMGetBkpJobCountForThrottle_def, JMGetBkpJobCountForThrottle_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt64, kmdb::InInt64> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetBkpJobCountForThrottle);
