/*
 * Decides whether an operation is blocked at the present moment by reading the matching rows of
 * APP_OperationWindowRule and testing each one against the current UTC time. readRules turns a
 * query's rows into Rule records. firstCovering returns the first of them whose window covers the
 * moment, and windowCovers does the day-mask and time-of-day arithmetic. The entity form sorts the
 * rows narrowest level first, so the level it reports is the narrowest rule in force; the zorbit
 * form takes rows in id order. When the read fails, both forms leave their outputs untouched and
 * keep the error detail in m_error.
 */
#include "platform/opwindow/OperationWindowRule.h"

#include "platform/db/Errors.h"
#include "platform/db/ServiceQuery.h"
#include "platform/time/MDTime.h"

#include <algorithm>
#include <vector>

namespace {

constexpr long long kDay = 86400;

// The fields follow the SELECT column order: id, ruleLevel, dayMask, startTime, endTime. The
// zorbit query puts a constant 0 in the level column.
struct Rule {
    long long id;
    int level;
    int dayMask;
    int startTime;
    int endTime;
};

// Narrowest first: the entity, its further ids, the groups, then the agent type.
int rank(int level)
{
    // Indexed by level: level 1 gets rank 1, level 2 rank 2, levels 4 to 6 ranks 3 to 5, level 3
    // rank 6, levels 7 and 8 their own numbers and level 0 rank 9; any level outside 0 to 8 sorts
    // after all of them, at 10.
    static const int order[] = {9, 1, 2, 6, 3, 4, 5, 7, 8};
    return level >= 0 && level <= 8 ? order[level] : 10;
}

// An id of 0 names nothing: NULL matches no row.
kmdb::ServiceValue idValue(unsigned long long id)
{
    return id == 0 ? kmdb::ServiceValue::null() : kmdb::ServiceValue(static_cast<long long>(id));
}

// Reads the rules a query of the rule table selects; 0 or the database code.
int readRules(const char* sql, const std::vector<kmdb::ServiceValue>& values, std::vector<Rule>& rules)
{
    const int rc = kmdb::serviceRead("APP_OperationWindowRule", sql, values, [&](const kmdb::ServiceRow& row) {
        rules.push_back(Rule{row.integer(0), static_cast<int>(row.integer(1)), static_cast<int>(row.integer(2)),
                             static_cast<int>(row.integer(3)), static_cast<int>(row.integer(4))});
    });
    // A query that matches no rows is not an error here: rules stays empty, and the caller then
    // reports the operation allowed.
    return rc == DB_NO_DATA ? DB_OK : rc;
}

// Returns a pointer into rules, valid only while that vector lives; the vector's order decides
// which of several covering rules is chosen.
const Rule* firstCovering(const std::vector<Rule>& rules, long long now)
{
    for (const Rule& r : rules)
        if (OperationWindowRule::windowCovers(r.dayMask, r.startTime, r.endTime, now))
            return &r;
    return nullptr;
}

long long nowSeconds() { return MDTime::getCurrentTimeInMSecs() / 1000; }

}  // namespace

bool OperationWindowRule::windowCovers(int dayMask, int startTime, int endTime, long long utcSeconds)
{
    // Floor division, so moments before 1970 fall on the previous day: utcSeconds -1 gives days
    // -1, second 86399 and today ((-1+4)%7+7)%7 = 3.
    const long long days = utcSeconds >= 0 ? utcSeconds / kDay : (utcSeconds - kDay + 1) / kDay;
    const long long second = utcSeconds - days * kDay;
    // 1 January 1970 was a Thursday (4).
    const int today = static_cast<int>(((days + 4) % 7 + 7) % 7);
    const int yesterday = (today + 6) % 7;
    const bool opensToday = (dayMask >> today) & 1;
    // Same-day window, e.g. 3600 to 7200 with only bit 1 set covers 01:00 to 02:00 UTC each
    // Monday.
    if (startTime < endTime)
        return opensToday && second >= startTime && second < endTime;
    // Runs past midnight: the evening of the day it opens, and the next morning.
    const bool openedYesterday = (dayMask >> yesterday) & 1;
    // Example: start 79200 and end 7200 with only Monday's bit covers Monday from 22:00 and
    // Tuesday until 02:00; with start equal to end, such as 0 and 0, the first test alone covers
    // the whole opening day.
    return (opensToday && second >= startTime) || (openedYesterday && second < endTime);
}

int OperationWindowRule::IsOperationAllowed(unsigned long entityId, unsigned long appType, unsigned long operation,
                                            unsigned long furtherId1, unsigned long furtherId2,
                                            unsigned long furtherId3, bool& allowed, bool& ruleFoundAtEntity,
                                            OpwindowRuleLevel& ruleLevel, unsigned long*, void*, long trailingValue)
{
    std::vector<Rule> rules;
    // Each level is matched against its own id argument, and an id of 0 binds NULL, so that level
    // matches nothing; only rows with zorbitId 0, an operations bit in common with operation, and
    // appType 0 or the asked type are taken.
    const int rc = readRules("SELECT id, ruleLevel, dayMask, startTime, endTime FROM APP_OperationWindowRule "
                             "WHERE zorbitId = 0 AND (operations & ?1) <> 0 AND (appType = 0 OR appType = ?2) AND ("
                             "(ruleLevel IN (1, 2) AND entityId = ?3) OR (ruleLevel = 4 AND entityId = ?4) OR "
                             "(ruleLevel = 5 AND entityId = ?5) OR (ruleLevel = 6 AND entityId = ?6) OR "
                             "(ruleLevel IN (3, 7, 8) AND entityId = ?7) OR (ruleLevel = 0 AND appType = ?2))",
                             {static_cast<long long>(operation), idValue(appType), idValue(entityId), idValue(furtherId1),
                              idValue(furtherId2), idValue(furtherId3), idValue(static_cast<unsigned long>(trailingValue))},
                             rules);
    if (rc != DB_OK) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    // Ties within a rank are broken by id, so the same rows always yield the same blocking rule.
    std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        return rank(a.level) != rank(b.level) ? rank(a.level) < rank(b.level) : a.id < b.id;
    });
    // Looks for level-1 rules whether or not their window is open now.
    ruleFoundAtEntity = std::any_of(rules.begin(), rules.end(), [](const Rule& r) { return r.level == 1; });
    // The clock is read once, so every rule is tested against the same moment.
    const Rule* blocking = firstCovering(rules, nowSeconds());
    allowed = blocking == nullptr;
    if (blocking)
        ruleLevel = static_cast<OpwindowRuleLevel>(blocking->level);
    return DB_OK;
}

int OperationWindowRule::IsOperationAllowed(unsigned long zorbitId, unsigned long operation, bool& allowed,
                                            unsigned long*, void*, long)
{
    std::vector<Rule> rules;
    // Every row reports level 0; a zorbitId of 0 binds NULL, selects nothing and so answers
    // allowed.
    const int rc = readRules("SELECT id, 0, dayMask, startTime, endTime FROM APP_OperationWindowRule "
                             "WHERE zorbitId = ?1 AND (operations & ?2) <> 0 ORDER BY id",
                             {idValue(zorbitId), static_cast<long long>(operation)}, rules);
    if (rc != DB_OK) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    allowed = firstCovering(rules, nowSeconds()) == nullptr;
    return DB_OK;
}
