/*
 * Reports whether a backup job with given attribute bits is running for one application,
 * identified by zorbitId, client, application type and instance. The result is a single row of
 * seven ints. The batch first picks the job from JMBkpJobInfo, then reads its phase and resource
 * state from JMJobInfo. When either step finds nothing it returns seven zeros, so a
 * selOnlineFullJobID of 0 means no such job. The class formats the batch itself in setValues
 * because of its %ld and %lld placeholders.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMIsSelectiveOnlineFullRunning_COLUMNS(COL) \
    COL(selOnlineFullJobID, i) \
    COL(applicationId, i) \
    COL(currentPhase, i) \
    COL(currentArchGrpId, i) \
    COL(dataArchGrpId, i) \
    COL(logArchGrpId, i) \
    COL(resourcesAllocated, i)

KMDB_ROW_STRUCT(JMIsSelectiveOnlineFullRunning, JMIsSelectiveOnlineFullRunning_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMIsSelectiveOnlineFullRunning_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMIsSelectiveOnlineFullRunning);
    static constexpr const char* name = "JMIsSelectiveOnlineFullRunning";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMIsSelectiveOnlineFullRunning";
    static constexpr const char* columnList = "selOnlineFullJobID, applicationId, currentPhase, currentArchGrpId, dataArchGrpId, logArchGrpId, resourcesAllocated";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|";
    // A job qualifies when its bkpattributes contain every bit of the first mask, or its
    // bkpAttributesEx contain every bit of the second. A mask of 0 always passes, since x & 0
    // equals 0. When several jobs qualify, the variable assignment keeps the values of only one of
    // them, and each branch ends in exactly one SELECT row. Both lookups read with
    // READUNCOMMITTED.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSET NOCOUNT ON \n"
        "\tDECLARE @applicationId\t \tinteger \n"
        "\tDECLARE @currentPhase\t \tinteger \n"
        "\tDECLARE @resourcesAllocated \tinteger \n"
        "\tDECLARE @currentArchGrpId\tinteger \n"
        "\tDECLARE @dataArchGrpId\tinteger \n"
        "\tDECLARE @logArchGrpId\tinteger \n"
        "\tDECLARE @zorbitId \t\tinteger \n"
        "\tDECLARE @clientID \t\tinteger \n"
        "\tDECLARE @apptypeId \t\tinteger \n"
        "\tDECLARE @instanceId \t\tinteger \n"
        "\tDECLARE @bkpAttribute\t\tbigint \n"
        "\tDECLARE @bkpAttributeEx\t\tbigint \n"
        "\tDECLARE @jobID \t\tinteger \n"
        "\tSET @zorbitId = %ld \n"
        "\tSET @clientId   = %ld \n"
        "\tSET @apptypeId  = %ld \n"
        "\tSET @instanceId = %ld \n"
        "\tSET @bkpAttribute   = %lld \n"
        "\tSET @bkpAttributeEx   = %lld \n"
        "\tSELECT @jobID = jobId, @applicationId = applicationId, @currentArchGrpId = currentPolicy, @dataArchGrpId = dataPolicy, @logArchGrpId = logPolicy \n"
        "\tFROM JMBkpJobInfo WITH (READUNCOMMITTED) \n"
        "\tWHERE ((( bkpattributes & @bkpAttribute ) = @bkpAttribute) OR (( bkpAttributesEx & @bkpAttributeEx ) = @bkpAttributeEx) )AND applicationId IN (SELECT id FROM APP_Application WHERE instance = @instanceId AND zorbitId = @zorbitId AND clientId = @clientId AND apptypeId = @apptypeId) \n"
        "\tIF @@ROWCOUNT = 0 \n"
        "\tBEGIN \n"
        "\t\tSELECT 0, 0, 0, 0, 0, 0, 0 \n"
        "\tEND \n"
        "\tELSE \n"
        "\tBEGIN \n"
        "\t\tSELECT @currentPhase = currentPhase, @resourcesAllocated = resourcesAllocated \n"
        "\t\tFROM JMJobInfo WITH (READUNCOMMITTED) \n"
        "\t\tWHERE jobId = @jobID \n"
        "\t\tIF @@ROWCOUNT = 0 \n"
        "\t\t\tSELECT 0, 0, 0, 0, 0, 0, 0 \n"
        "\t\tELSE \n"
        "\t\t\tSELECT @jobID, @applicationId, @currentPhase, @currentArchGrpId, @dataArchGrpId, @logArchGrpId, @resourcesAllocated \n"
        "\tEND \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMIsSelectiveOnlineFullRunning);

// The batch formats its ints with %ld, which KMDBCursor's int arguments cannot
// feed: setValues widens them to long itself (same reserve as a cursor's).
class JMIsSelectiveOnlineFullRunning
    : public KMDBTable<JMIsSelectiveOnlineFullRunning_def, JMIsSelectiveOnlineFullRunning_t2> {
public:
    using KMDBTable::KMDBTable;

    void setValues(int zorbitId, int clientId, int appType, int instanceId, long long attributeMask,
                   long long attributeExMask)
    {
        const char* tmpl = JMIsSelectiveOnlineFullRunning_def::cursorTemplate;
        // Reserves 12 characters for each of the four ints and 22 for each of the two 64-bit
        // masks, as CurInt and CurInt64 reserve, then doubles the total together with the template
        // length L: 2*(L+92).
        querySizeCheck(2 * (std::strlen(tmpl) + 4 * 12 + 2 * 22), false);
        // The four ints are widened to long for %ld; the masks are already long long, which is
        // what %lld reads.
        CallDBsprintfWrapper(tmpl, static_cast<long>(zorbitId), static_cast<long>(clientId), static_cast<long>(appType),
                             static_cast<long>(instanceId), attributeMask, attributeExMask);
    }

    static constexpr char kmdbInputKinds[] = "iiiibb";
    static void kmdbBindSample(DBtable* t)
    {
        // 1LL << 40 does not fit in 32 bits, so the sample exercises the full width of both %lld
        // fields.
        static_cast<JMIsSelectiveOnlineFullRunning*>(t)->setValues(3, 3, 3, 3, 1LL << 40, 1LL << 40);
    }
};
KMDB_REGISTER(JMIsSelectiveOnlineFullRunning);
