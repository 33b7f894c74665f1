/*
 * Declares the KMDB binding for JMGetJobsWithCIStatus: three int inputs, and rows of six ints
 * followed by one text sized 2049. The row struct is declared with KMDB_COPY_BOTH rather than a
 * single copy mode.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJobsWithCIStatus_COLUMNS(COL) \
    COL(outJobID, i) \
    COL(outZorbitID, i) \
    COL(outCIStatus, i) \
    COL(outjobEndTime, i) \
    COL(outBkpLevel, i) \
    COL(outIsAged, i) \
    COL(outEngineType, s, 2049)

// Rows go back to the caller by copy in a vector; the text is copied bounded.
KMDB_ROW_STRUCT(JMGetJobsWithCIStatus, JMGetJobsWithCIStatus_COLUMNS, KMDB_COPY_BOTH);

struct JMGetJobsWithCIStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobsWithCIStatus);
    static constexpr const char* name = "JMGetJobsWithCIStatus";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobsWithCIStatus";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "outJobID, outZorbitID, outCIStatus, outjobEndTime, outBkpLevel, outIsAged, outEngineType";
    static constexpr const char* structDef = "i|i|i|i|i|i|s2049|";
    // Three %d slots, one per kmdb::InInt argument, first argument to first slot.
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetJobsWithCIStatus);

// Inputs: subclient id, from time, to time.
class JMGetJobsWithCIStatus
    : public KMDBProcedure<JMGetJobsWithCIStatus_def, JMGetJobsWithCIStatus_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobsWithCIStatus);
