#include "platform/opwindow/OperationWindowRule.h"

#include "platform/db/Connection.h"
#include "platform/time/MDTime.h"

#include <algorithm>
#include <vector>

namespace {

constexpr long long kDay = 86400;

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
    static const int order[] = {9, 1, 2, 6, 3, 4, 5, 7, 8};
    return level >= 0 && level <= 8 ? order[level] : 10;
}

void bindId(sqlite3_stmt* stmt, int index, unsigned long long id)
{
    // An id of 0 names nothing: NULL matches no row.
    if (id == 0)
        sqlite3_bind_null(stmt, index);
    else
        sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(id));
}

// Runs one query of the rule table on the thread's connection.
class RuleQuery {
public:
    explicit RuleQuery(const char* sql) : m_sql(sql)
    {
        m_conn = kmdb::threadConnection(&m_rc);
        if (m_conn)
            m_rc = m_conn->checkout(m_sql, &m_stmt);
    }
    ~RuleQuery()
    {
        if (m_stmt)
            m_conn->checkin(m_sql, m_stmt);
    }
    RuleQuery(const RuleQuery&) = delete;
    RuleQuery& operator=(const RuleQuery&) = delete;

    int rc() const { return m_rc; }
    sqlite3_stmt* stmt() const { return m_stmt; }

    // Reads every row; 0 or the database code.
    int readAll(std::vector<Rule>& rules)
    {
        for (;;) {
            const int src = sqlite3_step(m_stmt);
            if (src == SQLITE_DONE)
                return 0;
            if (src != SQLITE_ROW)
                return kmdb::mapSqliteResult(src, m_conn->db());
            rules.push_back(Rule{sqlite3_column_int64(m_stmt, 0), sqlite3_column_int(m_stmt, 1),
                                 sqlite3_column_int(m_stmt, 2), sqlite3_column_int(m_stmt, 3),
                                 sqlite3_column_int(m_stmt, 4)});
        }
    }

private:
    std::string m_sql;
    std::shared_ptr<kmdb::Connection> m_conn;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = DB_OK;
};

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
    const long long days = utcSeconds >= 0 ? utcSeconds / kDay : (utcSeconds - kDay + 1) / kDay;
    const long long second = utcSeconds - days * kDay;
    // 1 January 1970 was a Thursday (4).
    const int today = static_cast<int>(((days + 4) % 7 + 7) % 7);
    const int yesterday = (today + 6) % 7;
    const bool opensToday = (dayMask >> today) & 1;
    if (startTime < endTime)
        return opensToday && second >= startTime && second < endTime;
    // Runs past midnight: the evening of the day it opens, and the next morning.
    const bool openedYesterday = (dayMask >> yesterday) & 1;
    return (opensToday && second >= startTime) || (openedYesterday && second < endTime);
}

int OperationWindowRule::IsOperationAllowed(unsigned long entityId, unsigned long appType, unsigned long operation,
                                            unsigned long furtherId1, unsigned long furtherId2,
                                            unsigned long furtherId3, bool& allowed, bool& ruleFoundAtEntity,
                                            OpwindowRuleLevel& ruleLevel, unsigned long*, void*, long trailingValue)
{
    RuleQuery q("SELECT id, ruleLevel, dayMask, startTime, endTime FROM APP_OperationWindowRule "
                "WHERE zorbitId = 0 AND (operations & ?1) <> 0 AND (appType = 0 OR appType = ?2) AND ("
                "(ruleLevel IN (1, 2) AND entityId = ?3) OR (ruleLevel = 4 AND entityId = ?4) OR "
                "(ruleLevel = 5 AND entityId = ?5) OR (ruleLevel = 6 AND entityId = ?6) OR "
                "(ruleLevel IN (3, 7, 8) AND entityId = ?7) OR (ruleLevel = 0 AND appType = ?2))");
    if (q.rc() != DB_OK) {
        m_error = kmdb::lastErrorDetail(q.rc());
        return q.rc();
    }
    sqlite3_bind_int64(q.stmt(), 1, static_cast<sqlite3_int64>(operation));
    bindId(q.stmt(), 2, appType);
    bindId(q.stmt(), 3, entityId);
    bindId(q.stmt(), 4, furtherId1);
    bindId(q.stmt(), 5, furtherId2);
    bindId(q.stmt(), 6, furtherId3);
    bindId(q.stmt(), 7, static_cast<unsigned long>(trailingValue));
    std::vector<Rule> rules;
    const int rc = q.readAll(rules);
    if (rc != DB_OK) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        return rank(a.level) != rank(b.level) ? rank(a.level) < rank(b.level) : a.id < b.id;
    });
    ruleFoundAtEntity = std::any_of(rules.begin(), rules.end(), [](const Rule& r) { return r.level == 1; });
    const Rule* blocking = firstCovering(rules, nowSeconds());
    allowed = blocking == nullptr;
    if (blocking)
        ruleLevel = static_cast<OpwindowRuleLevel>(blocking->level);
    return DB_OK;
}

int OperationWindowRule::IsOperationAllowed(unsigned long zorbitId, unsigned long operation, bool& allowed,
                                            unsigned long*, void*, long)
{
    RuleQuery q("SELECT id, 0, dayMask, startTime, endTime FROM APP_OperationWindowRule "
                "WHERE zorbitId = ?1 AND (operations & ?2) <> 0 ORDER BY id");
    if (q.rc() != DB_OK) {
        m_error = kmdb::lastErrorDetail(q.rc());
        return q.rc();
    }
    bindId(q.stmt(), 1, zorbitId);
    sqlite3_bind_int64(q.stmt(), 2, static_cast<sqlite3_int64>(operation));
    std::vector<Rule> rules;
    const int rc = q.readAll(rules);
    if (rc != DB_OK) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    allowed = firstCovering(rules, nowSeconds()) == nullptr;
    return DB_OK;
}
