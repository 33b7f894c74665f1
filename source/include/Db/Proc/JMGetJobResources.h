/*
 * Binds JMGetJobResources to KMDB: two ints go in, and each row holds a long run of int columns
 * followed by two sized text columns, libraryName and driveName. Three descriptions of the row
 * must agree field for field: the COL macro, the comma-separated columnList and the bar-separated
 * structDef.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJobResources_COLUMNS(COL) \
    COL(jobid_h, i) \
    COL(jobid_l, i) \
    COL(zorbitId, i) \
    COL(currentPhase, i) \
    COL(currentAttempt, i) \
    COL(RCID, i) \
    COL(primaryRCID, i) \
    COL(reservationId, i) \
    COL(copyId, i) \
    COL(streamid, i) \
    COL(volumeid, i) \
    COL(mediaid, i) \
    COL(driveid, i) \
    COL(mmhostid, i) \
    COL(masterPoolId, i) \
    COL(drivePoolId, i) \
    COL(reservationTime, i) \
    COL(reservationType, i) \
    COL(driveTypeId, i) \
    COL(libraryName, s, 129) \
    COL(driveName, s, 129)

KMDB_ROW_STRUCT(JMGetJobResources, JMGetJobResources_COLUMNS, KMDB_COPY_MEMBERWISE);

// Inputs: the high and the low half of the job id.
struct JMGetJobResources_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobResources);
    static constexpr const char* name = "JMGetJobResources";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobResources";
    static constexpr const char* procStamp = "00010001000200050000";
    static constexpr const char* columnList = "jobid_h, jobid_l, zorbitId, currentPhase, currentAttempt, RCID, primaryRCID, reservationId, copyId, streamid, volumeid, mediaid, driveid, mmhostid, masterPoolId, drivePoolId, reservationTime, reservationType, driveTypeId, libraryName, driveName";
    // Each integer column is one i| and the last two fields are s129|, in columnList order;
    // inserting a column in the middle shifts every later field.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|s129|s129|";
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetJobResources);

class JMGetJobResources : public KMDBProcedure<JMGetJobResources_def, JMGetJobResources_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobResources);
