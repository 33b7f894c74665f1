/*
 * Declares ArchGroupCopy, one row per copy of a storage policy, and getArchGroupCopyName, which
 * reads one copy's name. Rows reference their policy, a custom calendar and a seal-store task.
 * They are indexed by policy together with destination media copy, and by destination media copy
 * alone. getArchGroupCopyName builds a table object on the caller's transaction, filters on id,
 * reads at most one row and copies the name out.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ArchGroupCopy_COLUMNS(COL) \
    COL(id, i) \
    COL(archGroupId, i) \
    COL(copy, i) \
    COL(name, u, 257) \
    COL(flags, i) \
    COL(maxMultiplex, i) \
    COL(isActive, i) \
    COL(type, i) \
    COL(startTime, x) \
    COL(waitForIfOffline, i) \
    COL(waitForIfBusy, i) \
    COL(archCheckStartTime, x) \
    COL(origZBzorbitID, i) \
    COL(origZBarchCopyId, i) \
    COL(sourceCopyId, i) \
    COL(delayedDays, i) \
    COL(maxStreamNum, i) \
    COL(archCheckValidPeriod, i) \
    COL(calendarId, i) \
    COL(SIDBStoreId, i) \
    COL(encType, i) \
    COL(encKeyLen, i) \
    COL(isSnapCopy, i) \
    COL(isMirrorCopy, i) \
    COL(NWWriteSpeed, i) \
    COL(SIDBSnapIntervalHours, i) \
    COL(siloAppId, i) \
    COL(nDataInstance, i) \
    COL(description, U) \
    COL(dedupeFlags, i) \
    COL(blockCacheValidDays, i) \
    COL(nSiloStreams, i) \
    COL(silosInCache, i) \
    COL(siloRestoreMAClientId, i) \
    COL(siloRestoreClientId, i) \
    COL(sealStoreTaskId, i) \
    COL(extendedFlags, b) \
    COL(destMediaCopyId, i) \
    COL(maxCacheDBSizeMB, i) \
    COL(DDBLimitExtensionTimeStamp, i) \
    COL(DDBLimitExtensionTimeStampEncrypted, s, 2049) \
    COL(archCheckValidPeriodType, i) \
    COL(endTime, x)

// Read in place through the table object; never copied.
KMDB_ROW_STRUCT(ArchGroupCopy, ArchGroupCopy_COLUMNS, KMDB_COPY_NONE);

struct ArchGroupCopy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchGroupCopy);
    static constexpr const char* name = "ArchGroupCopy";
    static constexpr const char* objectName = "archGroupCopy";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/archGroupCopy";
    static constexpr const char* revision = "1.66.54.5";
    static constexpr const char* orderBy = "id";
    // The literals join into one string, and every line but the last ends in ", ", so a column
    // appended at the end needs that separator added to the line before it.
    static constexpr const char* columnList =
        "id, archGroupId, copy, name, flags, maxMultiplex, isActive, type, startTime, waitForIfOffline, waitForIfBusy, "
        "archCheckStartTime, origZBzorbitID, origZBarchCopyId, sourceCopyId, delayedDays, maxStreamNum, "
        "archCheckValidPeriod, calendarId, SIDBStoreId, encType, encKeyLen, isSnapCopy, isMirrorCopy, NWWriteSpeed, "
        "SIDBSnapIntervalHours, siloAppId, nDataInstance, description, dedupeFlags, blockCacheValidDays, nSiloStreams, "
        "silosInCache, siloRestoreMAClientId, siloRestoreClientId, sealStoreTaskId, extendedFlags, destMediaCopyId, "
        "maxCacheDBSizeMB, DDBLimitExtensionTimeStamp, DDBLimitExtensionTimeStampEncrypted, archCheckValidPeriodType, "
        "endTime";
    // There are 43 codes, one per column in columnList order: extendedFlags is the only b,
    // description the only bare u, and startTime, archCheckStartTime and endTime are the x codes.
    static constexpr const char* structDef =
        "i|i|i|u257|i|i|i|i|x|i|i|x|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|u|i|i|i|i|i|i|i|b|i|i|i|s2049|i|x|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // Configuration rows the job manager only reads: references, not ownership.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"archGroup", {{"archGroupId", "id"}}, false},
        {"APP_CustomCalendar", {{"calendarId", "id"}}, false},
        {"archTask", {{"sealStoreTaskId", "id"}}, false}
    };
    // A policy's copies and the copies that write to a given media copy.
    static constexpr const char* indexes[] = {"archGroupId, destMediaCopyId", "destMediaCopyId"};
};
KMDB_SCHEMA_CLASS(ArchGroupCopy);

class ArchGroupCopy : public KMDBTable<ArchGroupCopy_def, ArchGroupCopy_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ArchGroupCopy);

// The name of a storage-policy copy into name (at least 257 bytes): emptied
// first, so it stays empty when the copy has no row or the read fails. The
// database code goes to *rc when rc is given. Returns name.
inline char* getArchGroupCopyName(int copyId, char* name, int* rc, DBtran* tran)
{
    // The table object is bound to the caller's transaction, which may be null.
    ArchGroupCopy copy(tran);
    // Only a read outside a transaction sets isolation type 4; with a transaction, the isolation
    // setting is not touched.
    if (tran == nullptr)
        copy.setIsolationType(4);
    name[0] = '\0';
    // copyId is formatted into the filter with %d, so only the row with that id can match.
    copy.setWhere("id = %d", copyId);
    // A return of 0 is the only result treated as a row read; any other code leaves name empty and
    // is still reported through rc.
    const int code = getOneRow(&copy, false, -1, 0);
    if (code == 0)
        kmstrcpy(name, copy.getDataPtr()->name, sizeof copy.getDataPtr()->name);
    // When rc is null, a failed read and a copy whose name is empty look the same to the caller.
    if (rc != nullptr)
        *rc = code;
    return name;
}
