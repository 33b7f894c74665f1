// The query families of the preparation and mining lists: completed backups
// of one application by window, full cycle or point in time.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMBkpStats.h"
#include "platform/db/DBtable.h"

#include <iterator>

namespace {

const char* const kCursorError = "Database error encountered when opening cursor [JMBkpStats], Error = [%s].";
// Both bounds are strict. A backup ending exactly at windowStart is also missed by the cycle and
// point-in-time reads, which use < windowStart.
const char* const kWindow = "appId = %ld and servEndDate > %ld and servEndDate < %ld and status in (%d,%d)";
const char* const kBefore = "appId = %ld and servEndDate < %ld and status in (%d,%d)";
// The two status values that every status filter here accepts.
constexpr int kSuccessful = 1;
constexpr int kPartial = 3;
// The two opType values the mining reads accept.
constexpr int kSnapshot = 59;
constexpr int kSnapshotCopy = 65;

enum class Take { All, Unprepared };

// Take::All keeps every row, while Take::Unprepared keeps only rows with no preparing job recorded
// (jobIdPrepared 0).
bool taken(Take take, const JMBkpStats_t& row) { return take == Take::All || row.jobIdPrepared == 0; }

// Reads the rows a table object's condition selects. onRow gets each row and
// answers whether to go on. False (logged) on a database error.
template <class OnRow>
bool readRows(EvEvent& event, const char* tag, long long jobId, JMBkpStats& t, OnRow onRow)
{
    // onRow returning false ends the walk. 0 counts as success alongside DB_NO_DATA, so a walk
    // ended early is not logged as an error.
    const int rc = kmdb::forEachRow(t, onRow);
    if (rc != 0 && rc != DB_NO_DATA) {
        event.DebugJob(tag, jobId, kCursorError, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

// Newest first, the rows of the newest row's cycle, until another cycle.
bool pointInTime(EvEvent& event, const char* tag, long long jobId, int appId, long pointInTime,
                 std::list<JMBkpStats_t>& jobs, DBtran* tran, Take take)
{
    // Reads the rows ending before pointInTime, newest first. The first row fixes the cycle, and
    // the first row of any other cycle stops the walk. Rows are appended newest first.
    JMBkpStats t(tran);
    t.setWhere(kBefore, static_cast<long>(appId), pointInTime, kSuccessful, kPartial);
    t.setOrderBy("servEndDate DESC");
    bool first = true;
    int cycle = 0;
    return readRows(event, tag, jobId, t, [&](const JMBkpStats_t& row) {
        if (first) {
            cycle = row.fullCycleNum;
            first = false;
        } else if (row.fullCycleNum != cycle) {
            return false;
        }
        // A row of the cycle that is not taken is skipped without stopping the walk, so an
        // unprepared read passes over prepared rows of the cycle.
        if (taken(take, row))
            jobs.push_back(row);
        return true;
    });
}

bool cycle(EvEvent& event, const char* tag, long long jobId, int appId, long endBound, int fullCycleNum,
           std::list<JMBkpStats_t>& jobs, DBtran* tran, Take take)
{
    // Appends, oldest first, every row of one full cycle that ended before endBound. With
    // Take::Unprepared the jobIdPrepared filter is written into the condition instead of being
    // applied through taken.
    JMBkpStats t(tran);
    if (take == Take::Unprepared)
        t.setWhere("appId = %ld and fullCycleNum = %ld and jobIdPrepared = 0 and servEndDate < %ld and status in "
                   "(%d,%d)",
                   static_cast<long>(appId), static_cast<long>(fullCycleNum), endBound, kSuccessful, kPartial);
    else
        t.setWhere("appId = %ld and fullCycleNum = %ld and servEndDate < %ld and status in (%d,%d)",
                   static_cast<long>(appId), static_cast<long>(fullCycleNum), endBound, kSuccessful, kPartial);
    t.setOrderBy("servEndDate ASC");
    return readRows(event, tag, jobId, t, [&](const JMBkpStats_t& row) {
        jobs.push_back(row);
        return true;
    });
}

// The log tags of one preparation family, one for each of its three reads.
struct PreparationTags {
    const char* window;
    const char* cycle;
    const char* pointInTime;
};
const PreparationTags kUnprepared = {"KMManageDBForJM::getUnpreparedJobsToBePrepared()",
                                     "KMManageDBForJM::getUnpreparedJobsToBePrepared(cycle)",
                                     "KMManageDBForJM::getUnpreparedJobsToBePrepared(point in time)"};
const PreparationTags kPreparedUnprepared = {
    "KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared()",
    "KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(cycle)",
    "KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(point in time)"};

// The window's rows after the earlier rows of its first row's cycle; an
// empty window falls back to the point in time of its start.
bool preparationWindow(EvEvent& event, const PreparationTags& tags, long long jobId, int appId, long windowStart,
                       long windowEnd, std::list<JMBkpStats_t>& jobs, DBtran* tran, Take take)
{
    // Reads the window oldest first. The first row's cycle is remembered even when that row itself
    // is not taken.
    JMBkpStats t(tran);
    t.setWhere(kWindow, static_cast<long>(appId), windowStart, windowEnd, kSuccessful, kPartial);
    t.setOrderBy("servEndDate ASC");
    // The list size before this call's rows, used to place the earlier cycle rows after what the
    // list already held.
    const size_t before = jobs.size();
    bool any = false;
    int firstCycle = 0;
    const bool read = readRows(event, tags.window, jobId, t, [&](const JMBkpStats_t& row) {
        if (!any) {
            firstCycle = row.fullCycleNum;
            any = true;
        }
        if (taken(take, row))
            jobs.push_back(row);
        return true;
    });
    if (!read)
        return false;
    // Only a window with no row at all, taken or not, falls back to the point-in-time read, whose
    // rows come newest first.
    if (!any)
        return pointInTime(event, tags.pointInTime, jobId, appId, windowStart, jobs, tran, take);
    // For example, if the list holds A, the window adds W1 and W2 of cycle 4, and cycle 4 had E1
    // before windowStart, the result is A, E1, W1, W2.
    std::list<JMBkpStats_t> earlier;
    // Reads the rows of the first row's cycle that ended before windowStart, using the same take
    // rule.
    if (!cycle(event, tags.cycle, jobId, appId, windowStart, firstCycle, earlier, tran, take))
        return false;
    // In front of this call's window rows; what the list held stays first.
    jobs.splice(std::next(jobs.begin(), static_cast<long>(before)), earlier);
    return true;
}

// Mining's point in time: at most the newest snapshot backup before it.
bool miningPointInTime(EvEvent& event, const char* tag, long long jobId, int appId, long pointInTime,
                       std::list<JMBkpStats_t>& jobs, DBtran* tran, bool prepared)
{
    // Selects at most one row, the newest snapshot ending before pointInTime. With prepared set,
    // the status is not filtered.
    JMBkpStats t(tran);
    if (prepared)
        t.setWhere("appId = %ld and servEndDate < %ld and opType in (%d,%d)", static_cast<long>(appId), pointInTime,
                   kSnapshot, kSnapshotCopy);
    else
        t.setWhere("appId = %ld and servEndDate < %ld and opType in (%d,%d) and status in (%d,%d)",
                   static_cast<long>(appId), pointInTime, kSnapshot, kSnapshotCopy, kSuccessful, kPartial);
    t.setOrderBy("servEndDate DESC");
    t.setTop(1);
    return readRows(event, tag, jobId, t, [&](const JMBkpStats_t& row) {
        // With prepared set, a newest row that has no preparing job adds nothing, and older
        // prepared rows are not looked at.
        if (!prepared || row.jobIdPrepared != 0)
            jobs.push_back(row);
        return false;
    });
}

bool miningWindow(EvEvent& event, const char* tag, const char* pointInTimeTag, long long jobId, int appId,
                  long windowStart, long windowEnd, std::list<JMBkpStats_t>& jobs, DBtran* tran, bool prepared)
{
    // Appends the window's snapshot rows oldest first. Prepared reads require a preparing job and
    // accept any status; unprepared reads require an accepted status and accept any jobIdPrepared.
    JMBkpStats t(tran);
    if (prepared)
        t.setWhere("appId = %ld and servEndDate > %ld and servEndDate < %ld and jobIdPrepared <> 0 and opType in "
                   "(%d,%d)",
                   static_cast<long>(appId), windowStart, windowEnd, kSnapshot, kSnapshotCopy);
    else
        t.setWhere("appId = %ld and servEndDate > %ld and servEndDate < %ld and opType in (%d,%d) and status in "
                   "(%d,%d)",
                   static_cast<long>(appId), windowStart, windowEnd, kSnapshot, kSnapshotCopy, kSuccessful, kPartial);
    t.setOrderBy("servEndDate ASC");
    bool any = false;
    if (!readRows(event, tag, jobId, t, [&](const JMBkpStats_t& row) {
            jobs.push_back(row);
            any = true;
            return true;
        }))
        return false;
    // True when the window gave rows; otherwise the result of the fallback at windowStart, which
    // is also true when it finds nothing.
    return any || miningPointInTime(event, pointInTimeTag, jobId, appId, windowStart, jobs, tran, prepared);
}

const char* const kUnpreparedMined = "KMManageDBForJM::getUnpreparedJobsToBeMined()";
const char* const kUnpreparedMinedPointInTime = "KMManageDBForJM::getUnpreparedJobsToBeMined(point in time)";
const char* const kPreparedMined = "KMManageDBForJM::getPreparedJobsToBeMined()";

}  // namespace

// Here and in the members below, the application type and zorbit arguments are not used, and rows
// are selected by appId alone.
bool KMManageDBForJM::getUnpreparedJobsToBePrepared(long long jobId, int appId, KMAppType, long windowStart,
                                                    long windowEnd, std::list<JMBkpStats_t>& jobs, unsigned long,
                                                    DBtran* tran)
{
    return preparationWindow(m_event, kUnprepared, jobId, appId, windowStart, windowEnd, jobs, tran, Take::Unprepared);
}

// Reads the unprepared rows of one cycle that ended before endBound.
bool KMManageDBForJM::getUnpreparedJobsToBePrepared(long long jobId, int appId, KMAppType,
                                                    std::list<JMBkpStats_t>& jobs, long endBound, int fullCycleNum,
                                                    unsigned long, DBtran* tran)
{
    return cycle(m_event, kUnprepared.cycle, jobId, appId, endBound, fullCycleNum, jobs, tran, Take::Unprepared);
}

// Reads the unprepared rows of the newest cycle that ended before pointInTimeEnd.
bool KMManageDBForJM::getUnpreparedJobsToBePrepared(long long jobId, int appId, KMAppType, long pointInTimeEnd,
                                                    std::list<JMBkpStats_t>& jobs, unsigned long, DBtran* tran)
{
    return pointInTime(m_event, kUnprepared.pointInTime, jobId, appId, pointInTimeEnd, jobs, tran, Take::Unprepared);
}

// Works like the unprepared window read but keeps prepared rows too.
bool KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(long long jobId, int appId, KMAppType, long windowStart,
                                                            long windowEnd, std::list<JMBkpStats_t>& jobs,
                                                            unsigned long, DBtran* tran)
{
    return preparationWindow(m_event, kPreparedUnprepared, jobId, appId, windowStart, windowEnd, jobs, tran,
                             Take::All);
}

bool KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(long long jobId, int appId, KMAppType,
                                                            std::list<JMBkpStats_t>& jobs, long endBound,
                                                            int fullCycleNum, unsigned long, DBtran* tran)
{
    return cycle(m_event, kPreparedUnprepared.cycle, jobId, appId, endBound, fullCycleNum, jobs, tran, Take::All);
}

bool KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(long long jobId, int appId, KMAppType,
                                                            long pointInTimeEnd, std::list<JMBkpStats_t>& jobs,
                                                            unsigned long, DBtran* tran)
{
    return pointInTime(m_event, kPreparedUnprepared.pointInTime, jobId, appId, pointInTimeEnd, jobs, tran, Take::All);
}

// Mines snapshots with an accepted status, whether prepared or not.
bool KMManageDBForJM::getUnpreparedJobsToBeMined(long long jobId, int appId, KMAppType, long windowStart,
                                                 long windowEnd, std::list<JMBkpStats_t>& jobs, unsigned long,
                                                 DBtran* tran)
{
    return miningWindow(m_event, kUnpreparedMined, kUnpreparedMinedPointInTime, jobId, appId, windowStart, windowEnd,
                        jobs, tran, false);
}

bool KMManageDBForJM::getUnpreparedJobsToBeMined(long long jobId, int appId, KMAppType, long pointInTimeEnd,
                                                 std::list<JMBkpStats_t>& jobs, unsigned long, DBtran* tran)
{
    return miningPointInTime(m_event, kUnpreparedMinedPointInTime, jobId, appId, pointInTimeEnd, jobs, tran, false);
}

bool KMManageDBForJM::getPreparedJobsToBeMined(long long jobId, int appId, KMAppType, long windowStart,
                                               long windowEnd, std::list<JMBkpStats_t>& jobs, unsigned long,
                                               DBtran* tran)
{
    // One tag serves both members of this family.
    return miningWindow(m_event, kPreparedMined, kPreparedMined, jobId, appId, windowStart, windowEnd, jobs, tran,
                        true);
}

// Returns at most the newest snapshot before pointInTimeEnd, and only when it has a preparing job.
bool KMManageDBForJM::getPreparedJobsToBeMined(long long jobId, int appId, KMAppType, long pointInTimeEnd,
                                               std::list<JMBkpStats_t>& jobs, unsigned long, DBtran* tran)
{
    return miningPointInTime(m_event, kPreparedMined, jobId, appId, pointInTimeEnd, jobs, tran, true);
}
