/*
 * Declares JMCheckSpoolCopyJob, which takes a 64-bit input and an integer input. It returns two
 * integer columns, o_isPrimarySnapSpool and o_secondarySyncVaultExists.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCheckSpoolCopyJob_COLUMNS(COL) \
    COL(o_isPrimarySnapSpool, i) \
    COL(o_secondarySyncVaultExists, i)

KMDB_ROW_STRUCT(JMCheckSpoolCopyJob, JMCheckSpoolCopyJob_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCheckSpoolCopyJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCheckSpoolCopyJob);
    static constexpr const char* name = "JMCheckSpoolCopyJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCheckSpoolCopyJob";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "o_isPrimarySnapSpool, o_secondarySyncVaultExists";
    static constexpr const char* structDef = "i|i|";
    // The first placeholder is %lld because the first input is kmdb::InInt64. The placeholders
    // must stay in the template order: InInt64, then InInt.
    static constexpr const char* inputFormat = "%lld,%d";
};
KMDB_SCHEMA_CLASS(JMCheckSpoolCopyJob);

// Inputs: job id (64-bit), zorbit id.
class JMCheckSpoolCopyJob
    : public KMDBProcedure<JMCheckSpoolCopyJob_def, JMCheckSpoolCopyJob_t2, kmdb::InInt64, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCheckSpoolCopyJob);
