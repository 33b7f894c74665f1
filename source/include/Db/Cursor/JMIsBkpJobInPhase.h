/*
 * Looks up backup jobs whose JMJobInfo row has a given operation type and current phase, returning
 * one jobId per row. The results are narrowed by instance, application type or application id.
 * Because the batch formats with %ld, the class derives from KMDBTable and builds the statement
 * itself in setValues instead of taking cursor arguments.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMIsBkpJobInPhase_COLUMNS(COL) \
    COL(jobId, i)

KMDB_ROW_STRUCT(JMIsBkpJobInPhase, JMIsBkpJobInPhase_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMIsBkpJobInPhase_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMIsBkpJobInPhase);
    static constexpr const char* name = "JMIsBkpJobInPhase";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMIsBkpJobInPhase";
    static constexpr const char* columnList = "jobId";
    static constexpr const char* structDef = "i|";
    // The filters are tried in a fixed order, and only the first nonzero one applies: instanceId,
    // then appType, then appId. For example, instanceId 0, appType 5 and appId 9 run the appType
    // branch and ignore appId. With all three zero, the last branch matches jobs of any
    // application, but only those whose zorbitId is 2.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSET NOCOUNT ON \n"
        "\tDECLARE @opType\t\t \tinteger \n"
        "\tDECLARE @phase\t \t\tinteger \n"
        "\tDECLARE @instanceId \tinteger \n"
        "\tDECLARE @apptype\t\tinteger \n"
        "\tDECLARE @appId\t\t\tinteger \n"
        "\tSET @opType = %ld \n"
        "\tSET @phase  = %ld \n"
        "\tSET @instanceId = %ld \n"
        "\tSET @apptype  = %ld \n"
        "\tSET @appId = %ld \n"
        "\tIF @instanceId <> 0 \n"
        "\tBEGIN \n"
        "\t\tselect JMBkpJobInfo.jobId from JMBkpJobInfo, JMJobInfo where \n"
        "\t\t\tJMJobInfo.jobId = JMBkpJobInfo.jobId AND \n"
        "\t\t\tJMJobInfo.zorbitId = JMBkpJobInfo.zorbitId AND \n"
        "\t\t\tJMJobInfo.currentPhase = @phase AND \n"
        "\t\t\tJMJobInfo.opType = @opType AND \n"
        "\t\t\tJMBkpJobInfo.applicationId IN (SELECT id FROM APP_application WHERE instance = @instanceId) \n"
        "\tEND \n"
        "\tELSE if @apptype <> 0 \n"
        "\tBEGIN \n"
        "\t\tselect JMBkpJobInfo.jobId from JMBkpJobInfo, JMJobInfo where \n"
        "\t\t\tJMJobInfo.jobId = JMBkpJobInfo.jobId AND \n"
        "\t\t\tJMJobInfo.zorbitId = JMBkpJobInfo.zorbitId AND \n"
        "\t\t\tJMJobInfo.currentPhase = @phase AND \n"
        "\t\t\tJMJobInfo.opType = @opType AND \n"
        "\t\t\tJMBkpJobInfo.applicationId IN (SELECT id from app_application where appTypeId = @apptype) \n"
        "\tEND \n"
        "\tELSE if @appId <> 0 \n"
        "\tBEGIN \n"
        "\t\tselect JMBkpJobInfo.jobId from JMBkpJobInfo, JMJobInfo where \n"
        "\t\t\tJMJobInfo.jobId = JMBkpJobInfo.jobId AND \n"
        "\t\t\tJMJobInfo.zorbitId = JMBkpJobInfo.zorbitId AND \n"
        "\t\t\tJMJobInfo.currentPhase = @phase AND \n"
        "\t\t\tJMJobInfo.opType = @opType AND \n"
        "\t\t\tJMBkpJobInfo.applicationId = @appId \n"
        "\tEND \n"
        "\tELSE \n"
        "\tBEGIN \n"
        "\t\tselect JMBkpJobInfo.jobId from JMBkpJobInfo, JMJobInfo where\n"
        "\t\t\t\tJMJobInfo.jobId = JMBkpJobInfo.jobId AND \n"
        "\t\t\tJMJobInfo.zorbitId = JMBkpJobInfo.zorbitId AND \n"
        "\t\t\tJMJobInfo.currentPhase = @phase AND \n"
        "\t\t\tJMJobInfo.opType = @opType AND \n"
        "\t\t\tJMJobInfo.zorbitId = 2 \n"
        "\tEND \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMIsBkpJobInPhase);

// The batch formats its ints with %ld, which KMDBCursor's int arguments cannot
// feed: setValues widens them to long itself (same reserve as a cursor's).
class JMIsBkpJobInPhase : public KMDBTable<JMIsBkpJobInPhase_def, JMIsBkpJobInPhase_t2> {
public:
    using KMDBTable::KMDBTable;

    void setValues(int opType, int phase, int instanceId, int appType, int appId)
    {
        const char* tmpl = JMIsBkpJobInPhase_def::cursorTemplate;
        // Reserves twice the template length plus 12 characters for each of the five numbers, the
        // same 12 that CurInt::reserve gives an int. For a template of L characters this is
        // 2*(L+60).
        querySizeCheck(2 * (std::strlen(tmpl) + 5 * 12), false);
        // The casts make every variadic argument a long, which is what each %ld reads; plain ints
        // passed there would not match the format.
        CallDBsprintfWrapper(tmpl, static_cast<long>(opType), static_cast<long>(phase), static_cast<long>(instanceId),
                             static_cast<long>(appType), static_cast<long>(appId));
    }

    // One letter per setValues parameter, in order: five ints.
    static constexpr char kmdbInputKinds[] = "iiiii";
    // Fills every parameter with 3, the value CurInt::sample returns, so the whole statement can
    // be built without real inputs.
    static void kmdbBindSample(DBtable* t) { static_cast<JMIsBkpJobInPhase*>(t)->setValues(3, 3, 3, 3, 3); }
};
KMDB_REGISTER(JMIsBkpJobInPhase);
