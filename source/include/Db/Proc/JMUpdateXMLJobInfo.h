/*
 * Declares the typed binding for JMUpdateXMLJobInfo, which takes two integers and one Unicode text
 * value and returns one i column, errorCode.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMUpdateXMLJobInfo_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMUpdateXMLJobInfo, JMUpdateXMLJobInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMUpdateXMLJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMUpdateXMLJobInfo);
    static constexpr const char* name = "JMUpdateXMLJobInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMUpdateXMLJobInfo";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* The text comes last as N'%s', a national-character SQL literal, matching kmdb::InNText;
       inputs 1, 2 and <a/> give 1,2,N'<a/>'. */
    static constexpr const char* inputFormat = "%d,%d,N'%s'";
};
KMDB_SCHEMA_CLASS(JMUpdateXMLJobInfo);

class JMUpdateXMLJobInfo : public KMDBProcedure<JMUpdateXMLJobInfo_def, JMUpdateXMLJobInfo_t2, kmdb::InInt, kmdb::InInt, kmdb::InNText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMUpdateXMLJobInfo);
