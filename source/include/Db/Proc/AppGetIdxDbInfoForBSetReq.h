/*
 * Declares the procedure AppGetIdxDbInfoForBSetReq with a single text input and no declared
 * columns, so columnList and structDef are empty. AppGetIdxDbInfoForBSetReqSproc reads its answer
 * with getXMLFromCursor, which leaves the caller's text unchanged and still returns 0 when the
 * fetched text is empty.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The whole result is read as one XML text: no declared columns.
#define AppGetIdxDbInfoForBSetReq_COLUMNS(COL)

KMDB_ROW_STRUCT(AppGetIdxDbInfoForBSetReq, AppGetIdxDbInfoForBSetReq_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AppGetIdxDbInfoForBSetReq_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppGetIdxDbInfoForBSetReq);
    static constexpr const char* name = "AppGetIdxDbInfoForBSetReq";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppGetIdxDbInfoForBSetReq";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    // The quotes around %s put the single text input inside quotes in the call.
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(AppGetIdxDbInfoForBSetReq);

// Input: the request XML.
class AppGetIdxDbInfoForBSetReq : public KMDBProcedure<AppGetIdxDbInfoForBSetReq_def, AppGetIdxDbInfoForBSetReq_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppGetIdxDbInfoForBSetReq);
