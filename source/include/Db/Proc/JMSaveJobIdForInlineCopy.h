/*
 * Declares the typed binding for JMSaveJobIdForInlineCopy, which has the most inputs of any
 * binding here: thirteen integers in, and a single i column, errorCode, out.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMSaveJobIdForInlineCopy_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMSaveJobIdForInlineCopy, JMSaveJobIdForInlineCopy_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMSaveJobIdForInlineCopy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMSaveJobIdForInlineCopy);
    static constexpr const char* name = "JMSaveJobIdForInlineCopy";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMSaveJobIdForInlineCopy";
    static constexpr const char* procStamp = "00010001000400020000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* Thirteen %d, one per kmdb::InInt in the class below. Arguments are matched to specifiers by
       position, so adding or removing an input means changing both at the same place. Inputs 1 to
       13 give 1,2,...,13. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMSaveJobIdForInlineCopy);

class JMSaveJobIdForInlineCopy : public KMDBProcedure<JMSaveJobIdForInlineCopy_def, JMSaveJobIdForInlineCopy_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMSaveJobIdForInlineCopy);
