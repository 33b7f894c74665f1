/*
 * Binds JMGetJobsPossibleToSnapTapeWF to KMDB: three ints and a quoted text go in, and each row
 * carries eleven int columns. The COL macro, columnList and structDef must keep the same eleven
 * fields in the same order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJobsPossibleToSnapTapeWF_COLUMNS(COL) \
    COL(jobId, i) \
    COL(applicationId, i) \
    COL(processedJobId, i) \
    COL(bkpOptions, i) \
    COL(fullCycleNum, i) \
    COL(servEndDate, i) \
    COL(childJobId, i) \
    COL(submitStatus, i) \
    COL(childOpType, i) \
    COL(step, i) \
    COL(stepType, i)

/* All fields are ints, and the row is copied member by member. */
KMDB_ROW_STRUCT(JMGetJobsPossibleToSnapTapeWF, JMGetJobsPossibleToSnapTapeWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetJobsPossibleToSnapTapeWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobsPossibleToSnapTapeWF);
    static constexpr const char* name = "JMGetJobsPossibleToSnapTapeWF";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobsPossibleToSnapTapeWF";
    static constexpr const char* procStamp = "00010001000200050000";
    static constexpr const char* columnList = "jobId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, childJobId, submitStatus, childOpType, step, stepType";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|";
    /* Three %d slots then a quoted '%s', matching kmdb::InInt three times and kmdb::InText last. */
    static constexpr const char* inputFormat = "%d,%d,%d,'%s'";
};
KMDB_SCHEMA_CLASS(JMGetJobsPossibleToSnapTapeWF);

class JMGetJobsPossibleToSnapTapeWF : public KMDBProcedure<JMGetJobsPossibleToSnapTapeWF_def, JMGetJobsPossibleToSnapTapeWF_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobsPossibleToSnapTapeWF);
