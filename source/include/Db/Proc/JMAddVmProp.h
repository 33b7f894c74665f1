/*
 * Declares the JMAddVmProp procedure, which returns one integer errorCode and takes seven inputs:
 * five integers and two national-text strings.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAddVmProp_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMAddVmProp, JMAddVmProp_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMAddVmProp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAddVmProp);
    static constexpr const char* name = "JMAddVmProp";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMAddVmProp";
    static constexpr const char* procStamp = "00010001000400020000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* Each N'%s' sits where the template lists kmdb::InNText, in fourth and sixth place. Formatted
       printf-style, inputs 1, 2, 3, "a", 4, "b", 5 read 1,2,3,N'a',4,N'b',5. */
    static constexpr const char* inputFormat = "%d,%d,%d,N'%s',%d,N'%s',%d";
};
KMDB_SCHEMA_CLASS(JMAddVmProp);

class JMAddVmProp : public KMDBProcedure<JMAddVmProp_def, JMAddVmProp_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InNText, kmdb::InInt, kmdb::InNText, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMAddVmProp);
