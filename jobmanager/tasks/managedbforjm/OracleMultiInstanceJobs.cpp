// One backup job over several Oracle instances: the instance entries of the
// job's task, one "OracleInstanceScript" job option per instance with its
// state, the counts of instances that succeeded and failed, and the live jobs
// that already back up an instance.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobOptions.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMSqlFragments.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/log/EvDebug.h"
#include "platform/strings/KmString.h"
#include "platform/task/EvTask.h"

#include <cstring>
#include <vector>

namespace {

// Log tag for every failure that `instanceEntries` reports, so a failed read in
// `getOracleInstanceIds` is also logged under this name.
const char* const kMoveTag = "KMManageDBForJM::moveOracleInstanceOptionsToJobOptions()";
// Option id used to ask the task for its instance entries; the loops below check it again on each
// entry and skip entries with any other id.
constexpr unsigned long long kInstanceEntryOption = 150001;
constexpr unsigned long kInstanceOptionId = 12;
const char* const kInstanceOptionName = "OracleInstanceScript";
// State written with each moved entry; since it differs from `kSucceeded` (12 versus 1),
// `countInstances` counts a just-moved entry as unsuccessful until `updateMultiOracleJobStatus`
// stores another value.
constexpr long long kRecordedState = 12;
// The only `attributeValueInt` that `countInstances` treats as success; every other non-NULL value
// counts as unsuccessful.
constexpr int kSucceeded = 1;

// A private, writable copy of an entry text for the name split.
std::vector<char> writableCopy(const std::string& text) { return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1); }

// The task's instance entries; a failure is logged.
bool instanceEntries(EvBkpTask& task, TaskFileList& files, EvEvent& event, long long jobId)
{
    // A return of 0 means the list was filled. Any other value is a failure, and the task's error
    // string is logged before returning false.
    if (task.getFiles(files, kInstanceEntryOption, nullptr) == 0)
        return true;
    event.DebugJob(kMoveTag, jobId,
                   "Database error encountered when transferring values from BackupFiles to JMJobOptions table, "
                   "Error = [%s].",
                   task.getErrorString().c_str());
    return false;
}

}  // namespace

// Writes a terminator into `text` at the first plus after the name, so callers pass a
// `writableCopy`. For example, "++ORA1+x" gives "ORA1", and "ORA1" with no plus gives the whole
// text. A null text, or one made only of plus signs such as "+++", fails with `name` cleared.
bool KMManageDBForJM::getOracleInstanceNameFromSchedName(char* text, std::string& name)
{
    // Leading plus signs are skipped; the first one after the name ends it.
    char* start = text;
    while (start && *start == '+')
        ++start;
    // Both a null pointer and a text that is empty after the skipped plus signs end here, so
    // nothing is parsed from them.
    if (!start || *start == '\0') {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getOracleInstanceNameFromSchedName(), no delimiter found");
        name.clear();
        return false;
    }
    char* end = std::strchr(start, '+');
    if (end)
        *end = '\0';
    const std::string converted = FXString::ToString(start);
    // An empty conversion result counts as failure, and `name` is cleared so the caller never sees
    // a half-filled name.
    if (converted.empty()) {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getOracleInstanceNameFromSchedName() FXString::ToString failed.");
        name.clear();
        return false;
    }
    name = converted;
    return true;
}

// Stores the whole entry value, not the parsed name, as one job option per entry with state
// `kRecordedState`. The results of `insertJobOptions` are not checked, so true only means the
// entries were read. The unnamed parameters are ignored.
bool KMManageDBForJM::moveOracleInstanceOptionsToJobOptions(long long jobId, unsigned long, int&, DBtran* tran)
{
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, tran);
    // The zorbit id comes from a fresh `JMAppMgr` and is stored with every inserted option.
    const unsigned long zorbitId = static_cast<unsigned long>(JMAppMgr().getZorbitID());
    // The task's entries are read from the task store, not from tables, so
    // the caller's transaction has no isolation to switch here.
    TaskFileList files;
    if (!instanceEntries(task, files, m_event, jobId))
        return false;
    for (const TaskFile* file : files.getList())
        if (file->getOptionId() == kInstanceEntryOption)
            insertJobOptions(zorbitId, jobId, kInstanceOptionId, kInstanceOptionName, kRecordedState,
                             file->getValue().c_str(), false, nullptr);
    return true;
}

// Appends to `names` and `ids` without clearing them. A name is added for every entry that parses,
// but an id only when `getInstanceID` succeeds, so the two vectors can differ in length and their
// indexes need not line up.
bool KMManageDBForJM::getOracleInstanceIds(long long jobId, unsigned long clientId, unsigned long appType,
                                           unsigned long, std::vector<std::string>& names,
                                           std::vector<unsigned long>& ids, DBtran* tran)
{
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, tran);
    JMAppMgr appMgr;
    const unsigned long zorbitId = static_cast<unsigned long>(appMgr.getZorbitID());
    TaskFileList files;
    if (!instanceEntries(task, files, m_event, jobId))
        return false;
    for (const TaskFile* file : files.getList()) {
        if (file->getOptionId() != kInstanceEntryOption)
            continue;
        // The parser writes into its buffer, so each entry is copied first and the task's own
        // value stays unchanged.
        std::vector<char> text = writableCopy(file->getValue());
        std::string name;
        // An unreadable entry is skipped after the parser has logged it; the method still returns
        // true.
        if (!getOracleInstanceNameFromSchedName(text.data(), name))
            continue;
        unsigned long id = 0;
        names.push_back(name);
        if (appMgr.getInstanceID(zorbitId, clientId, appType, name.c_str(), &id))
            ids.push_back(id);
    }
    return true;
}

// Appends the id of each job whose instance option value starts with the name followed by a plus
// and whose job still has a `JMJobInfo` row with the same zorbit id. True means the scan reached
// its end, even with no match, so callers must check `jobIds`. `jobId` is used only for logging. A
// null name becomes empty, and the pattern then matches every value that starts with a plus.
bool KMManageDBForJM::isOracleMultiInstanceJobRunningForInstanceName(long long jobId, const char* instanceName,
                                                                     std::list<long long>& jobIds)
{
    // The name is matched literally: an instance "ORA_1" must not find the
    // jobs of "ORAX1".
    const std::string pattern = kmdb::escapeSqlText(sqlLikeLiteral(instanceName ? instanceName : "") + "+%");
    JMJobOptions options(nullptr);
    options.setIsolationType(4);
    options.setWhere("attributeId = %d AND attributeValue LIKE '%s' AND EXISTS ( SELECT * FROM JMJobInfo WHERE "
                     "JMJobOptions.jobId = JMJobInfo.jobId AND JMJobOptions.zorbitId = JMJobInfo.zorbitId)",
                     static_cast<int>(kInstanceOptionId), pattern.c_str());
    const int rc = kmdb::forEachRow(options, [&](const JMJobOptions_t& row) { jobIds.push_back(row.jobId); });
    // `forEachRow` ends a complete scan with `DB_NO_DATA`; any other code means the scan broke
    // off, though ids read before the break stay in `jobIds`.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::isOracleMultiInstanceJobRunningForInstance()", jobId,
                         "getNextRow failed. Error [%d] = %s", rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

// Updates the state of the option whose value equals `entry` exactly, and inserts a new option
// with that state when no row matches. The job id is narrowed to int before it goes into the where
// clause.
bool KMManageDBForJM::updateMultiOracleJobStatus(long long jobId, int zorbitId, std::string entry, int status,
                                                 DBtran* tran)
{
    JMJobOptions options(tran);
    options.setWhere("jobId = %ld AND zorbitId = %d AND attributeName = '%s' AND attributeValue = N'%s'",
                     static_cast<long>(static_cast<int>(jobId)), zorbitId, kInstanceOptionName,
                     kmdb::escapeSqlText(entry).c_str());
    // A return of 0 means rows were updated. `DB_NO_DATA` means no option matched and leads to the
    // insert below; any other code is logged as a failure.
    const int rc = options.rowUpdate("attributeValueInt = %ld", static_cast<long>(status));
    if (rc == 0)
        return true;
    if (rc == DB_NO_DATA)
        return insertJobOptions(static_cast<unsigned long>(zorbitId), jobId, kInstanceOptionId, kInstanceOptionName,
                                status, entry.c_str(), false, nullptr);
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::updateMultiOracleJobStatus(), Failed to update a database row in table [%s], "
                     "Error [%d], [%s].",
                     "JMJobOptions", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Counts the task's instance entries. On a read failure `count` becomes -1, which keeps a failure
// apart from a job with zero entries.
bool KMManageDBForJM::getOracleInstanceCount(long long jobId, unsigned long, int& count)
{
    count = 0;
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    TaskFileList files;
    if (task.getFiles(files, kInstanceEntryOption, nullptr) != 0) {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getOracleInstanceCount(), Error in opening cursor JMGetRowCount. [%s]",
                         task.getErrorString().c_str());
        count = -1;
        return false;
    }
    for (const TaskFile* file : files.getList())
        if (file->getOptionId() == kInstanceEntryOption)
            ++count;
    return true;
}

// Looks only at the first entry in the list. An empty list or a read failure is logged and clears
// `name`. A first entry with another option id returns false without a log and leaves `name`
// untouched.
bool KMManageDBForJM::getFirstOracleInstance(long long jobId, long, std::string& name)
{
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    TaskFileList files;
    if (task.getFiles(files, kInstanceEntryOption, nullptr) != 0 || files.size() == 0) {
        m_event.DebugJob("JobSvr Obj", jobId, "Did not find instance value for oracle one job, Error = [%s].",
                         task.getErrorString().c_str());
        name.clear();
        return false;
    }
    const TaskFile* first = files.getList().front();
    if (first->getOptionId() != kInstanceEntryOption)
        return false;
    std::vector<char> text = writableCopy(first->getValue());
    return getOracleInstanceNameFromSchedName(text.data(), name);
}

// True with `same` true only when every entry parses to one name. For example, A, A, B stops at B
// with `same` false and the result true. An entry that cannot be parsed, a read error or an empty
// list gives false for both.
bool KMManageDBForJM::areAllOracleInstancesSame(long long jobId, long, bool& same)
{
    same = true;
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    TaskFileList files;
    bool result = true;
    bool haveFirst = false;
    if (task.getFiles(files, kInstanceEntryOption, nullptr) != 0) {
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::areAllOracleInstancesSame(), Error in backupFilesTbl. [%s]",
                         task.getErrorString().c_str());
        result = false;
    } else {
        std::string firstName;
        for (const TaskFile* file : files.getList()) {
            if (file->getOptionId() != kInstanceEntryOption)
                continue;
            std::vector<char> text = writableCopy(file->getValue());
            std::string name;
            const bool read = getOracleInstanceNameFromSchedName(text.data(), name);
            // The first readable entry sets the name the others are compared with. If the first
            // entry is unreadable, the loop stops at once.
            if (!haveFirst) {
                if (!read) {
                    m_event.DebugJob(kDbTag, jobId,
                                     "KMManageDBForJM::areAllOracleInstancesSame(), could not get oracle instance name "
                                     "for first instance.");
                    result = false;
                    break;
                }
                firstName = name;
                haveFirst = true;
                continue;
            }
            if (!read) {
                m_event.DebugJob(kDbTag, jobId,
                                 "KMManageDBForJM::areAllOracleInstancesSame(), could not get oracle instance name for "
                                 "non first instance.");
                result = false;
                break;
            }
            if (name != firstName) {
                same = false;
                break;
            }
        }
    }
    if (!result)
        same = false;
    // `haveFirst` also stays false when the first entry was unreadable, so that case logs "no
    // rows" as well, after its own message.
    if (!haveFirst) {
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::areAllOracleInstancesSame(),no rows were retrieved.");
        same = false;
        result = false;
    }
    return result;
}

// The instance options of the job in that state (equal) or in another one.
static int countInstances(long long jobId, int zorbitId, bool succeeded, DBtran* tran)
{
    JMJobOptions options(tran);
    // A SQL NULL in `attributeValueInt` satisfies neither "=" nor "<>", so such an option is
    // counted by neither the successful nor the unsuccessful query. States 1, 1 and 12 give 2 and
    // 1.
    options.setWhere(succeeded ? "jobId = %ld AND zorbitId = %d AND attributeName = '%s' AND attributeValueInt = %d"
                               : "jobId = %ld AND zorbitId = %d AND attributeName = '%s' AND attributeValueInt <> %d",
                     static_cast<long>(static_cast<int>(jobId)), zorbitId, kInstanceOptionName, kSucceeded);
    int code = 0;
    const long long count = options.getRowsInTable(&code, true);
    // A failed count returns 0, which callers cannot tell apart from no matching options.
    return code != 0 ? 0 : static_cast<int>(count);
}

int KMManageDBForJM::getNumberMultiOracleInstancesSuccessful(long long jobId, int zorbitId, DBtran* tran)
{
    return countInstances(jobId, zorbitId, true, tran);
}

int KMManageDBForJM::getNumberMultiOracleInstancesUnsuccessful(long long jobId, int zorbitId, DBtran* tran)
{
    return countInstances(jobId, zorbitId, false, tran);
}
