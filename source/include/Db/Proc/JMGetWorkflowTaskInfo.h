/*
 * Declares the typed binding for JMGetWorkflowTaskInfo, which takes one integer and returns rows
 * of three i columns: o_SubtaskId, o_SubTaskType and o_OperationType. The class adds nothing to
 * KMDBProcedure beyond inheriting its constructors, so all calling behaviour comes from the base
 * template.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetWorkflowTaskInfo_COLUMNS(COL) \
    COL(o_SubtaskId, i) \
    COL(o_SubTaskType, i) \
    COL(o_OperationType, i)

KMDB_ROW_STRUCT(JMGetWorkflowTaskInfo, JMGetWorkflowTaskInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetWorkflowTaskInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetWorkflowTaskInfo);
    static constexpr const char* name = "JMGetWorkflowTaskInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetWorkflowTaskInfo";
    static constexpr const char* procStamp = "00010004020800010000";
    static constexpr const char* columnList = "o_SubtaskId, o_SubTaskType, o_OperationType";
    static constexpr const char* structDef = "i|i|i|";
    /* One %d; an input of 9 renders as 9. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetWorkflowTaskInfo);

class JMGetWorkflowTaskInfo : public KMDBProcedure<JMGetWorkflowTaskInfo_def, JMGetWorkflowTaskInfo_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetWorkflowTaskInfo);
