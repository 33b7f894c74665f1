/*
 * Declares PatchClientStatus, a lookup table keyed and ordered by JobStatus. Each row maps one
 * status to a MessageId, a ShortName of up to 201 characters and a Category, and rows are copied
 * memberwise.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define PatchClientStatus_COLUMNS(COL) \
    COL(JobStatus, i) \
    COL(MessageId, b) \
    COL(ShortName, s, 201) \
    COL(Category, i)

KMDB_ROW_STRUCT(PatchClientStatus, PatchClientStatus_COLUMNS, KMDB_COPY_MEMBERWISE);

struct PatchClientStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(PatchClientStatus);
    static constexpr const char* name = "PatchClientStatus";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/PatchClientStatus";
    static constexpr const char* revision = "1.1.80.1";
    static constexpr const char* orderBy = "JobStatus";
    static constexpr const char* columnList = "JobStatus, MessageId, ShortName, Category";
    /* One code per column, in columnList order: b for MessageId and s201 for ShortName. */
    static constexpr const char* structDef = "i|b|s201|i|";
    static constexpr const char* keys[] = {"JobStatus"};
};
KMDB_SCHEMA_CLASS(PatchClientStatus);

class PatchClientStatus : public KMDBTable<PatchClientStatus_def, PatchClientStatus_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(PatchClientStatus);
