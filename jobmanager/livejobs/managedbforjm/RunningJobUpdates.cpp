// A running job's progress written into its JMJobInfo row: the batched update
// of state, display state, percent complete, failure reason and backup level,
// and the one-column updaters.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMRpxJobs.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMSqlFragments.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/time/MDTime.h"

#include <set>
#include <string>

namespace {

// A longer failure reason is cut to this many bytes before it is written. The cut also applies to
// the list that droppedPieces compares against the old one.
constexpr size_t kMaxReasonLength = 255;

// Parts are joined with ", " into one SET text. For example, "state = 5" followed by "displayState
// = 2" gives "state = 5, displayState = 2".
void appendPart(std::string& set, const std::string& part)
{
    if (!set.empty())
        set += ", ";
    set += part;
}

// The ids of a list, each as written with its comma.
std::set<std::string> listPieces(const std::string& list)
{
    std::set<std::string> pieces;
    size_t start = 0;
    // Only a piece followed by a comma is taken. For example, "12,13," gives {"12", "13"}, while
    // in "12,13" the "13" is not taken.
    for (size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', start)) {
        pieces.insert(list.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

// The part of the old list that the new one no longer names: rewriting a
// reason that keeps some of its messages must not delete those.
std::string droppedPieces(const std::string& oldList, const std::string& newList)
{
    const std::set<std::string> kept = listPieces(newList);
    std::string dropped;
    size_t start = 0;
    // For example, old "12,13,14," and new "13," give "12,14,". Each dropped piece is written with
    // its own trailing comma, and empty pieces from ",," are skipped.
    for (size_t comma = oldList.find(','); comma != std::string::npos; comma = oldList.find(',', start)) {
        const std::string piece = oldList.substr(start, comma - start);
        if (!piece.empty() && kept.count(piece) == 0)
            dropped += piece + ",";
        start = comma + 1;
    }
    return dropped;
}

// A SET format takes the 64-bit value or nothing: one %lld (or %lli, %llu,
// %llx) at most, and %% for a percent sign; and it stays a SET text.
bool isValueFormat(const char* format)
{
    // The text must first pass isOneSqlFragment, and only then are its conversions counted.
    if (!isOneSqlFragment(format))
        return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        // A "%%" is a literal percent sign and is stepped over, so "x = 100%%" passes with no
        // conversion at all.
        if (p[1] == '%') {
            ++p;
            continue;
        }
        // Any other conversion, such as %s, %d or %ld, refuses the format, because the only
        // argument passed is one long long. For example, "x = %lld + %lld" fails at the second
        // conversion.
        if (p[1] != 'l' || p[2] != 'l' || (p[3] != 'd' && p[3] != 'i' && p[3] != 'u' && p[3] != 'x'))
            return false;
        if (++conversions > 1)
            return false;
        p += 3;
    }
    return true;
}

// Returns the database code. DB_NO_DATA, meaning no matching row, is returned without a log line.
// A jobId of 0 selects every row of the table through "1 = 1".
template <class Table>
int updateOneColumn(EvEvent& event, const char* tableName, long long jobId, const char* fieldName,
                    const char* setFormat, long long value, unsigned long zorbitId)
{
    Table t(nullptr);
    if (jobId != 0)
        t.setWhere("jobId = %ld and zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    else
        t.setWhere("1 = 1");
    int rc;
    if (setFormat == nullptr || !isValueFormat(setFormat)) {
        // Without a SET text the layer would write the object's empty row
        // over every matching row.
        rc = DB_BAD_INPUT;
        kmdb::setLastError(rc, std::string("SET format refused: ") + (setFormat ? setFormat : "(none)"));
    } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The checked format can consume at most the one value, which is why the warning about a
        // non-literal format is silenced here.
        rc = t.rowUpdate(setFormat, value);
#pragma GCC diagnostic pop
    }
    if (rc != 0 && rc != DB_NO_DATA)
        event.DebugJob(kDbTag, jobId, "Failed to update %s, for field [%s] with error [%d], [%s].", tableName,
                       fieldName ? fieldName : "", rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

}  // namespace

// Every field not at its default goes into one SET text, so JMJobInfo is changed by a single
// rowUpdate. fields is taken by value, so cutting the reason leaves the caller's copy alone.
bool KMManageDBForJM::updateRunningJobInfoInDB(long long jobId, JobUpdateFields fields, bool setStateChangeTime,
                                               int zorbitId)
{
    JMJobInfo info(nullptr);
    info.setWhere("jobId = %ld AND zorbitId = %d", lowJobId(jobId), zorbitId);

    std::string set;
    if (fields.state != 0)
        appendPart(set, "state = " + std::to_string(fields.state));
    if (fields.displayState != 0)
        appendPart(set, "displayState = " + std::to_string(fields.displayState));
    if (fields.percentComplete > 0)
        appendPart(set, "percentcomplete = " + std::to_string(fields.percentComplete));

    std::string oldReason;
    if (!fields.failureReason.empty()) {
        if (fields.failureReason.size() > kMaxReasonLength)
            fields.failureReason.resize(kMaxReasonLength);
        // The old reason must be read before the update overwrites it. If this read fails, the
        // call returns before anything is written.
        if (fields.deleteOldReason) {
            const int rc = getOneRow(&info, false, -1, 0);
            if (rc != 0) {
                m_event.DebugJob(kDbTag, jobId,
                                 "Failed to get failure reason from JMJobInfo table. updateClause=[%s] Error [%d] :: [%s]",
                                 set.c_str(), rc, DBtable::getErrorStr(rc).c_str());
                return false;
            }
            oldReason = info.getDataPtr()->failureReason;
        }
    }

    // The time is in milliseconds, the same unit updateJobLastStateChangeTime writes.
    if (setStateChangeTime)
        appendPart(set, "lastStateChangeTime = " + std::to_string(MDTime::getCurrentTimeInMSecs()));

    int rc;
    if (fields.failureReason.empty()) {
        rc = info.rowUpdate("%s", set.c_str());
    } else {
        // The reason lands between quotes: whatever it holds stays text.
        const std::string reason = kmdb::escapeSqlText(fields.failureReason);
        if (set.empty())
            rc = info.rowUpdate("failureReason = '%s'", reason.c_str());
        else
            rc = info.rowUpdate("%s, failureReason = '%s'", set.c_str(), reason.c_str());
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to update with update clause [%s] in JMJobInfo table. Error [%d] :: [%s]",
                         set.c_str(), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Successfully updated [%s] in JMJobInfo table.", set.c_str());

    // Messages are deleted only after the new reason is stored, and only the ones the new list no
    // longer names. For example, replacing "12,13," with "13," deletes the messages of 12 alone.
    if (!oldReason.empty()) {
        const std::string dropped = droppedPieces(oldReason, fields.failureReason);
        if (!dropped.empty())
            JMFailureReasonUtils::deleteMessageStrings(jobId, dropped.c_str(), nullptr);
    }

    // bkpLevel lives in JMBkpJobInfo and is written after JMJobInfo. A failure here returns false
    // even though JMJobInfo has already been changed.
    if (fields.bkpLevel != 0) {
        JMBkpJobInfo backup(nullptr);
        backup.setWhere("jobId = %ld AND zorbitId = %d", lowJobId(jobId), zorbitId);
        const std::string level = "bkpLevel = " + std::to_string(fields.bkpLevel);
        rc = backup.rowUpdate("%s", level.c_str());
        if (rc != 0) {
            m_event.DebugJob(kDbTag, jobId,
                             "Failed to update with update clause [%s] in JMBkpJobInfo table. Error [%d] :: [%s]",
                             level.c_str(), rc, DBtable::getErrorStr(rc).c_str());
            return false;
        }
        m_event.DebugJob(5, kDbTag, jobId, "Successfully updated [%s] in JMBkpJobInfo table.", level.c_str());
    }
    return true;
}

int KMManageDBForJM::updateJobInfoTable(long long jobId, const char* fieldName, const char* setFormat, long long value,
                                        unsigned long zorbitId)
{
    // The table type picks the row class, and the name only labels the failure log.
    return updateOneColumn<JMJobInfo>(m_event, "JMJobInfo", jobId, fieldName, setFormat, value, zorbitId);
}

int KMManageDBForJM::updateRPXJobTable(long long jobId, const char* fieldName, const char* setFormat, long long value,
                                       unsigned long zorbitId)
{
    return updateOneColumn<JMRpxJobs>(m_event, "JMRpxJobs", jobId, fieldName, setFormat, value, zorbitId);
}

int KMManageDBForJM::updateJobLastStateChangeTime(long long jobId, unsigned long zorbitId)
{
    // The single %lld lets this format pass isValueFormat.
    return updateJobInfoTable(jobId, "lastStateChangeTime", "lastStateChangeTime = %lld",
                              MDTime::getCurrentTimeInMSecs(), zorbitId);
}
