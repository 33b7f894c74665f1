/*
 * Declares ZMCaptureEntities: rows keyed, ordered and serial on id, each with a type, open-length
 * value text, a priority, a status, a job id, a reserved integer, a reserved field of 257
 * characters and defaultsc text. The jobid index serves finding a job's rows.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ZMCaptureEntities_COLUMNS(COL) \
    COL(id, i) \
    COL(type, i) \
    COL(value, S) \
    COL(priority, i) \
    COL(status, i) \
    COL(jobid, i) \
    COL(reservedint, i) \
    COL(reservedchar, s, 257) \
    COL(defaultsc, S)

KMDB_ROW_STRUCT(ZMCaptureEntities, ZMCaptureEntities_COLUMNS, KMDB_COPY_NONE);

struct ZMCaptureEntities_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ZMCaptureEntities);
    static constexpr const char* name = "ZMCaptureEntities";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/ZMCaptureEntities";
    static constexpr const char* revision = "1.6.14.2";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, type, value, priority, status, jobid, reservedint, reservedchar, defaultsc";
    /* value and defaultsc are S columns, written as a bare s, while reservedchar keeps its size as
       s257. */
    static constexpr const char* structDef = "i|i|s|i|i|i|i|s257|s|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    static constexpr const char* indexes[] = {"jobid"};
};
KMDB_SCHEMA_CLASS(ZMCaptureEntities);

class ZMCaptureEntities : public KMDBTable<ZMCaptureEntities_def, ZMCaptureEntities_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ZMCaptureEntities);
