// Storage policies and copies read by id, the deduplication store of a copy,
// the deduplication-database settings of a subclient, and the procedure that
// sets the media agents of a Flurry job.
#include "jobmanager/JMAppMgr.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMSetFlurryMAs.h"
#include "Db/Tbl/archCopySIDBStore.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Critical event raised when a caller's copy cannot be allocated.
constexpr unsigned int kOutOfMemoryEvent = 0x13000001;

// Reads the row of that id, as the name and stream lookups do: 0 with the
// row in the table object, else the code (logged unless 100).
template <class Table>
int readById(EvEvent& event, Table& table, const char* tag, const char* label, unsigned long id)
{
    // The id is narrowed to int for the where clause.
    table.setWhere("id = %d", static_cast<int>(id));
    kmdb::ReadEnd end;
    const int rc = kmdb::readFirstRow(table, &end);
    // DB_NO_DATA, no row of that id, comes back unlogged; callers treat any nonzero code as
    // failure, so a missing id gives false with no log.
    if (rc != 0 && rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        event.DebugJob(tag, 0,
                       end.openFailed ? "Database error encountered opening cursor for table [%s], Error = [%s]."
                                      : "Database error encountered fetching from cursor for table [%s], Error = [%s].",
                       label, error.c_str());
    }
    return rc;
}

// A new[] copy of text for the caller; null (critical event raised) when the
// memory cannot be had.
char* copyForCaller(const char* text)
{
    // Size includes the terminator. The caller owns the copy and frees it with delete[].
    const size_t size = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy == nullptr) {
        EvEvent event;
        event.CriticalEvent(kOutOfMemoryEvent, 0, 0);
        return nullptr;
    }
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

bool JMAppMgr::getDataTargArchGrpName(unsigned long, unsigned long archGroupId, char** name)
{
    ArchGroup policy(nullptr);
    if (readById(m_event, policy, "JMAppMgr::getDataTargArchGrpName()", "ArchGroup", archGroupId) != 0)
        return false;
    // *name is written only when both the read and the copy succeed; otherwise it keeps its old
    // value.
    char* copy = copyForCaller(policy.getDataPtr()->name);
    if (copy == nullptr)
        return false;
    *name = copy;
    return true;
}

bool JMAppMgr::getDataTargArchGrpName(unsigned long, unsigned long archGroupId, std::string& name)
{
    ArchGroup policy(nullptr);
    if (readById(m_event, policy, "JMAppMgr::getDataTargArchGrpName()", "ArchGroup", archGroupId) != 0)
        return false;
    name = policy.getDataPtr()->name;
    return true;
}

bool JMAppMgr::getDataTargArchGrpNumStreams(unsigned long, unsigned long archGroupId, int& streams)
{
    // 1 is the value the caller keeps when the policy cannot be read.
    streams = 1;
    ArchGroup policy(nullptr);
    if (readById(m_event, policy, "JMAppMgr::getDataTargArchGrpNumStreams()", "ArchGroup", archGroupId) != 0)
        return false;
    streams = policy.getDataPtr()->maxStreams;
    return true;
}

bool JMAppMgr::getDataTargArchGrpCopyName(unsigned long, unsigned long copyId, char** name)
{
    ArchGroupCopy copy(nullptr);
    if (readById(m_event, copy, "JMAppMgr::getDataTargArchGrpCopyName()", "ArchGroupCopy", copyId) != 0)
        return false;
    char* text = copyForCaller(copy.getDataPtr()->name);
    if (text == nullptr)
        return false;
    *name = text;
    return true;
}

bool JMAppMgr::getSIDBStoreIDForCopy(int copyId, int& storeId)
{
    ArchCopySIDBStore link(nullptr);
    link.setIsolationType(4);
    // Matches only rows of the copy whose flags have both bits of 6 set.
    link.setWhere("copyId = %d AND ((flags & %d) = %d)", copyId, 6, 6);
    const int rc = getOneRow(&link, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.Error("getSIDBStoreIDForCopy", "Failed to get SIDBStoreID for CopyId [%d] : [%s]", copyId,
                      error.c_str());
        return false;
    }
    storeId = link.getDataPtr()->SIDBStoreId;
    return true;
}

bool JMAppMgr::isDDBSubClient(unsigned long zorbitId, unsigned long subclientId, DBtran* tran)
{
    bool flag = false;
    // The handle hands out its subclient only once loaded.
    ApplicationId app(zorbitId, subclientId);
    // Unloaded handle, no subclient, or a failed read all yield false unless the read set the
    // flag; a failed read is logged.
    if (app.getApplicationId(tran) != 0)
        return flag;
    if (Subclient* subclient = app.getSubclient(tran)) {
        const int rc = subclient->getDDBbackupFlag(flag, tran);
        if (rc != 0)
            m_event.DebugJob("AppManager", 0, "getDDBbackupFlag failed for subclient %lu ret = %d.", subclientId, rc);
    }
    return flag;
}

bool JMAppMgr::isDDBBackupToSecondary(unsigned long zorbitId, unsigned long subclientId, DBtran* tran)
{
    int copyId = 0;
    ApplicationId app(zorbitId, subclientId);
    if (app.getApplicationId(tran) != 0)
        return false;
    if (Subclient* subclient = app.getSubclient(tran)) {
        const int rc = subclient->getDDBBackupCopy(copyId, tran);
        if (rc != 0)
            m_event.DebugJob("AppManager", 0, "getDDBBackupCopy failed for subclient %lu ret = %d.", subclientId, rc);
    }
    // A copy id above 0 means a DDB backup copy is set; 0 stays on every failure.
    return copyId > 0;
}

bool JMAppMgr::saveOptionsForFlurryJob(long long jobId, int value)
{
    JMSetFlurryMAs proc(nullptr);
    // The job id is narrowed to int for the procedure.
    proc.setValues(static_cast<int>(jobId), value);
    const int rc = getOneRow(&proc, false, -1, 0);
    // DB_NO_DATA counts as success, since the procedure's result rows are not read.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.Error("saveOptionsForFlurryJob", "Database error encountered when opening proc [JMSetFlurryMAs], Error = [%s].",
                  error.c_str());
    return false;
}
