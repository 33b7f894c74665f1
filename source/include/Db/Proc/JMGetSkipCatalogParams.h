/*
 * Declares the typed binding for JMGetSkipCatalogParams, which takes five integers and returns
 * rows of five i columns, outSnapJobId through outIsJobValidInSnapCopy. The COLUMNS macro drives
 * the row struct and column definitions, while columnList and structDef restate it in the same
 * order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetSkipCatalogParams_COLUMNS(COL) \
    COL(outSnapJobId, i) \
    COL(outSnapRefTime, i) \
    COL(outSnapBkpLevel, i) \
    COL(outSnapJobEndTime, i) \
    COL(outIsJobValidInSnapCopy, i)

KMDB_ROW_STRUCT(JMGetSkipCatalogParams, JMGetSkipCatalogParams_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetSkipCatalogParams_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetSkipCatalogParams);
    static constexpr const char* name = "JMGetSkipCatalogParams";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetSkipCatalogParams";
    static constexpr const char* procStamp = "v1.1.2.13.54.1";
    // columnList is split over two lines but still names the five columns in COLUMNS order.
    static constexpr const char* columnList =
        "outSnapJobId, outSnapRefTime, outSnapBkpLevel, outSnapJobEndTime, outIsJobValidInSnapCopy";
    static constexpr const char* structDef = "i|i|i|i|i|";
    // Five %d, one per kmdb::InInt; inputs 1, 0, 2, 0, 1 give 1,0,2,0,1.
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetSkipCatalogParams);

// Inputs: job id, the caller's argument after it, backup level, the caller's
// unsigned argument, snap-job query type. 64-bit ids go in as their low 32 bits.
class JMGetSkipCatalogParams : public KMDBProcedure<JMGetSkipCatalogParams_def, JMGetSkipCatalogParams_t2, kmdb::InInt,
                                                    kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetSkipCatalogParams);
