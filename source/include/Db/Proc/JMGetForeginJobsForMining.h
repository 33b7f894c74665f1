/*
 * Declares the KMDB binding for JMGetForeginJobsForMining, which sends one quoted text and reads
 * rows of a single unsized text column, dummyXml.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetForeginJobsForMining_COLUMNS(COL) \
    COL(dummyXml, S)

/* The row holds an unsized S column and is declared with no copy support, unlike the member-wise
   rows of fixed fields. */
KMDB_ROW_STRUCT(JMGetForeginJobsForMining, JMGetForeginJobsForMining_COLUMNS, KMDB_COPY_NONE);

struct JMGetForeginJobsForMining_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetForeginJobsForMining);
    static constexpr const char* name = "JMGetForeginJobsForMining";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetForeginJobsForMining";
    static constexpr const char* procStamp = "00010008006000020000";
    static constexpr const char* columnList = "dummyXml";
    static constexpr const char* structDef = "s|";
    /* The %s sits inside single quotes, so the text reaches the procedure as a quoted literal. */
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(JMGetForeginJobsForMining);

class JMGetForeginJobsForMining : public KMDBProcedure<JMGetForeginJobsForMining_def, JMGetForeginJobsForMining_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetForeginJobsForMining);
