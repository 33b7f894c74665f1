/*
 * Declares ZMMergeDumpFiles: each row holds a dump file name and a directory of up to 1025
 * characters each, plus a priority, a status, a job id, a type and reserved fields. Rows are
 * ordered by id and indexed by jobid.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ZMMergeDumpFiles_COLUMNS(COL) \
    COL(id, i) \
    COL(dumpfilename, s, 1025) \
    COL(priority, i) \
    COL(status, i) \
    COL(jobid, i) \
    COL(type, i) \
    COL(directory, s, 1025) \
    COL(reservedint, i) \
    COL(reservedchar, s, 257)

KMDB_ROW_STRUCT(ZMMergeDumpFiles, ZMMergeDumpFiles_COLUMNS, KMDB_COPY_NONE);

struct ZMMergeDumpFiles_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ZMMergeDumpFiles);
    static constexpr const char* name = "ZMMergeDumpFiles";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/ZMMergeDumpFiles";
    static constexpr const char* revision = "1.6.276.2";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, dumpfilename, priority, status, jobid, type, directory, reservedint, reservedchar";
    static constexpr const char* structDef = "i|s1025|i|i|i|i|s1025|i|s257|";
    /* No keys array is declared, only the serial id; every other table here with a serial column
       also declares keys. */
    static constexpr const char* serial = "id";
    static constexpr const char* indexes[] = {"jobid"};
};
KMDB_SCHEMA_CLASS(ZMMergeDumpFiles);

class ZMMergeDumpFiles : public KMDBTable<ZMMergeDumpFiles_def, ZMMergeDumpFiles_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ZMMergeDumpFiles);
