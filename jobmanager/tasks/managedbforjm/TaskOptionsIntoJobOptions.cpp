// A starting job's task options copied into its option store, so that later
// readers find them with the job whatever happens to the task.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBWrapperInstances.h"
#include "platform/db/DBtable.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

#include <cstring>
#include <list>
#include <string>

namespace {

// The restore option types stored under names of their own.
const char* fixedRestoreName(int type)
{
    // Four restore option types map to fixed names. Any other type gives nullptr, and the caller
    // then keeps the name the task derives from the option id.
    switch (type) {
    case 150001:
        return "Source Path";
    case 150002:
        return "Destination Path";
    case 150003:
        return "Filter Path";
    case 150008:
        return "Search Path";
    default:
        return nullptr;
    }
}

// The hint a caller's transaction had, given back on every path.
class HintForRead {
public:
    // With a null transaction nothing is saved or changed, and restore does nothing. Otherwise the
    // current hint is saved and the read hint is set for the life of this object.
    explicit HintForRead(DBtran* tran) : m_tran(tran)
    {
        if (m_tran != nullptr) {
            m_old = m_tran->getHint();
            m_tran->setHint(DB_HINT_READ);
        }
    }
    ~HintForRead() { restore(); }
    // Clearing m_tran after putting the old hint back means an explicit restore followed by the
    // destructor sets the hint only once.
    void restore()
    {
        if (m_tran != nullptr)
            m_tran->setHint(m_old);
        m_tran = nullptr;
    }

private:
    DBtran* m_tran;
    DB_Hint m_old = DB_HINT_NONE;
};

// Every option row of the job's task, read before anything is written.
bool readTaskOptions(EvEvent& event, const char* tag, const char* label, long long jobId, DBtran* tran,
                     std::list<TM_GetAllJobOptions_t>& rows)
{
    // The hint is given back when this function returns, on every path. The inserts the callers
    // make afterwards in the same transaction therefore run under the caller's own hint.
    HintForRead hint(tran);
    TM_GetAllJobOptionsSproc sproc(label, tran);
    sproc.getCursor()->setValues(jobId);
    std::string error;
    bool openFailed = false;
    // Each fetched row is appended to rows, and rows already in the list stay.
    const int rc =
        sproc.forEachRow([&](const TM_GetAllJobOptions_t& row) { rows.push_back(row); }, &error, &openFailed);
    // A nonzero code is fatal only when the cursor failed to open. Otherwise it is logged, the
    // rows appended so far are kept, and the cursor is still closed. A failed close also returns
    // false.
    if (rc != 0) {
        event.DebugJob(tag, jobId,
                       "Database error encountered when transferring values from TM_JobOptions to JMJobOptions "
                       "table, Error = [%s].",
                       sproc.getErrorString().c_str());
        if (openFailed)
            return false;
    }
    if (sproc.closeCursor(&error) != 0) {
        event.DebugJob(tag, jobId, "Database error encountered closing cursor, Error = [%s].",
                       sproc.getErrorString().c_str());
        return false;
    }
    return true;
}

// A new JMAppMgr is built on each call just to read the zorbit id used for every inserted option.
int centralZorbit()
{
    JMAppMgr appMgr;
    return appMgr.getZorbitID();
}

}  // namespace

// The unnamed unsigned long is not used. All rows are read before any insert. The result of
// insertJobOptions is not checked, so once the read succeeds the method returns true.
bool KMManageDBForJM::moveBkpTaskOptionsToJobOptions(long long jobId, unsigned long, DBtran* tran)
{
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, tran);
    const unsigned long zorbit = static_cast<unsigned long>(centralZorbit());
    std::list<TM_GetAllJobOptions_t> rows;
    if (!readTaskOptions(m_event, "KMManageDBForJM::moveBkpTaskOptionsToJobOptions()",
                         "KMManageDBForJM::moveBkpTaskOptionsToJobOptions", jobId, tran, rows))
        return false;
    for (const TM_GetAllJobOptions_t& row : rows) {
        const std::string name = task.optionIdToName(static_cast<unsigned long long>(row.o_optionId), false);
        // The Description option is the only one not copied.
        if (name == "Description")
            continue;
        insertJobOptions(zorbit, jobId, 0, name.c_str(), 0, row.o_value, false, tran);
    }
    return true;
}

// Follows the same read-then-insert order as the backup variant, with names from the restore task.
bool KMManageDBForJM::moveRstTaskOptionsToJobOptions(long long jobId, unsigned long, DBtran* tran)
{
    EvRstTask task(static_cast<unsigned long long>(jobId), 0, tran, false);
    const unsigned long zorbit = static_cast<unsigned long>(centralZorbit());
    std::list<TM_GetAllJobOptions_t> rows;
    if (!readTaskOptions(m_event, "KMManageDBForJM::moveRstTaskOptionsToJobOptions()",
                         "KMManageDBForJM::moveRstTaskOptionsToJobOptions", jobId, tran, rows))
        return false;
    for (const TM_GetAllJobOptions_t& row : rows) {
        std::string name = task.optionIdToName(static_cast<unsigned long long>(row.o_optionId), false);
        // The type takes precedence over the id. For example, a row with o_type 150002 is stored
        // as "Destination Path" whatever optionIdToName gives for its o_optionId.
        if (const char* fixed = fixedRestoreName(row.o_type))
            name = fixed;
        insertJobOptions(zorbit, jobId, 0, name.c_str(), 0, row.o_value, false, tran);
    }
    return true;
}

// These options come from the task's XML rather than from option rows. The order is: fetch the
// text, initialize the message layer, unserialize, then walk two nested objects. A failure at any
// step is logged and returns false.
bool KMManageDBForJM::moveDataAgingOptionsToJobOptions(long long jobId, DBtran* tran)
{
    static const char* const kTag = "moveDataAgingOptionsToJobOptions";
    EvAdmTask task(static_cast<unsigned long long>(jobId), 0, tran);
    const unsigned long zorbit = static_cast<unsigned long>(centralZorbit());

    std::string text;
    int rc = task.getXMLOptions(text, tran);
    if (rc != 0) {
        m_event.Error(kTag, " Error. Failed to get job options for data aging job [%lld], errorCode [%d]", jobId, rc);
        return false;
    }
    rc = WXMessageBase::Initialize();
    if (rc != 0) {
        m_event.Error(kTag, " Error. Failed to Intitialize TMMsg::JobOption [%lld], errorCode [%d]", jobId, rc);
        return false;
    }
    TMMsg::JobOption options;
    rc = options.unserialize(text);
    if (rc != 0) {
        m_event.Error(kTag, " Error. Failed to unserialize TMMsg::JobOption [%lld], errorCode [%d]", jobId, rc);
        return false;
    }
    // If either nested object is unset, aging stays null, so a missing outer or inner object both
    // end in the same "No Options found" failure.
    WXMessageBase* admin = options.isSet(3) ? options.getObjectAccessor(false, false, 3, 3, 0, 0, 12, 375) : nullptr;
    WXMessageBase* aging = admin != nullptr && admin->isSet(6) ? admin->getObjectAccessor(false, false, 6, 6, 0, 0, 12, 143)
                                                              : nullptr;
    if (aging == nullptr) {
        m_event.Error(kTag, " No Options found for data aging job  [%lld]", jobId);
        return false;
    }
    // A zero in field 1 of the aging object writes nothing and still counts as success.
    if (aging->getint64(1) == 0)
        return true;

    // One row per selected id (field idField of each list element), or a single "0".
    auto writeItems = [&](const char* name, bool allItems, int listField, int idField) {
        // When allItems is set, a single "0" row stands for every item. Otherwise each list
        // element with idField set gives one row, so an empty list writes nothing.
        if (allItems) {
            insertJobOptions(zorbit, jobId, 0, name, 0, "0", false, tran);
            return;
        }
        for (const WXMessageBase& entity : aging->getlistobject(listField, listField)) {
            if (!entity.isSet(idField))
                continue;
            // The id is narrowed to int before formatting. For example, 42 is stored as "42".
            const std::string id = std::to_string(static_cast<int>(entity.getint64(idField)));
            insertJobOptions(zorbit, jobId, 0, name, 0, id.c_str(), false, tran);
        }
    };
    // Field 9 decides whether a second group of rows is written at all, and field 11 picks which
    // kind. Archive group copy items come from list 5 with id field 1, and library items from list
    // 4 with id field 0. Field 12 is the all-items switch for either kind.
    if (aging->getint64(9) != 0) {
        if (aging->getint64(11) != 0)
            writeItems("ArchGrpCopyItem", aging->getint64(12) != 0, 5, 1);
        else
            writeItems("LibraryItem", aging->getint64(12) != 0, 4, 0);
    }
    // Client items are written whenever the aging object's field 1 is nonzero, with field 10 as
    // their all-items switch and list 2, id field 0.
    writeItems("ClientItem", aging->getint64(10) != 0, 2, 0);
    return true;
}
