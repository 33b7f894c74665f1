/*
 * Adds a dependency trigger for a job to JMDependencyTriggerTable, or reuses an existing one, and
 * returns its id as the single column triggerId. When verify is nonzero, the batch first counts
 * JMJobInfo rows for the job with zorbitId 2; if there are none, it inserts nothing and returns 0.
 * When duplicateTrigger is 0, it looks for a row with the same job, client and trigger code and
 * returns that id. Otherwise, or when no such row is found, it inserts a new row and returns
 * @@IDENTITY.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AddJMDependencyTrigger_COLUMNS(COL) \
    COL(triggerId, i)

KMDB_ROW_STRUCT(AddJMDependencyTrigger, AddJMDependencyTrigger_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AddJMDependencyTrigger_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AddJMDependencyTrigger);
    static constexpr const char* name = "AddJMDependencyTrigger";
    // The batch's own name starts in lower case.
    static constexpr const char* objectName = "addJMDependencyTrigger";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/addJMDependencyTrigger";
    static constexpr const char* columnList = "triggerId";
    static constexpr const char* structDef = "i|";
    // @verified starts at 1, so with verify 0 the count is skipped and the insert path stays open.
    // Both '%s' placeholders sit between quotes and are filled by CurText arguments whose quotes
    // are doubled. The receiving variables are char(1024) and char(255), so longer texts are cut
    // to those lengths.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSET NOCOUNT ON \n"
        "\tDECLARE @jobID \t\tinteger \n"
        "\tDECLARE @verify \tinteger \n"
        "\tDECLARE @verified \tinteger \n"
        "\tDECLARE @duplicateTrigger \tinteger \n"
        "\tDECLARE @triggerCode \t\tinteger \n"
        "\tDECLARE @isVolatile \tinteger \n"
        "\tDECLARE @triggerDesc \tchar(1024) \n"
        "\tDECLARE @newTriggerId \tinteger \n"
        "\tDECLARE @clientId \tinteger \n"
        "\tDECLARE @clientName \tchar(255) \n"
        "\tSET @verify = %d \n"
        "\tSET @triggerCode = %d \n"
        "\tSET @duplicateTrigger = %d \n"
        "\tSET @isVolatile = %d \n"
        "\tSET @triggerDesc = '%s' \n"
        "\tSET @jobID = %d \n"
        "\tSET @clientId = %d \n"
        "\tSET @clientName = '%s' \n"
        "\tSET @newTriggerId = NULL \n"
        "\tSET @verified = 1 \n"
        "\tIF @verify <> 0 \n"
        "\tBEGIN \n"
        "\t\tSELECT @verified = count(*) from JMJobInfo WITH (READUNCOMMITTED) where jobId = @jobID and zorbitId = 2 \n"
        "\tEND \n"
        "\tIF @verified > 0 \n"
        "\tBEGIN \n"
        "\t\tIF @duplicateTrigger = 0 \n"
        "\t\t\tSELECT @newTriggerId = id from JMDependencyTriggerTable where jobId = @jobID AND clientId = @clientId and triggerCode = @triggerCode \n"
        "\t\tIF @newTriggerId IS NULL \n"
        "\t\tBEGIN \n"
        "\t\t\tINSERT into JMDependencyTriggerTable values (@jobID, @triggerCode, @triggerDesc, @isVolatile, @clientId, @clientName) \n"
        "\t\t\tSET @newTriggerId = @@IDENTITY \n"
        "\t\tEND \n"
        "\tEND \n"
        "\tIF @newTriggerId IS NULL \n"
        "\t\tSET @newTriggerId = 0 \n"
        "\tSELECT @newTriggerId \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(AddJMDependencyTrigger);

// Finds or creates one trigger; the row is its id, 0 when the awaited job fails the test.
// Arguments: verify, triggerCode, duplicateTrigger, isVolatile, triggerDesc, jobId,
// clientId, clientName.
class AddJMDependencyTrigger
    : public KMDBCursor<AddJMDependencyTrigger_def, AddJMDependencyTrigger_t2, kmdb::CurInt, kmdb::CurInt, kmdb::CurInt,
                        kmdb::CurInt, kmdb::CurText, kmdb::CurInt, kmdb::CurInt, kmdb::CurText> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(AddJMDependencyTrigger);
