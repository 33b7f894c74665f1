// User names and ids from UMUsers, and the value conversions other code uses
// to present byte counts, split texts and read database date-times.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JMLogTags.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/UMUsers.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/event/EvEvent.h"

#include <cstdio>
#include <ctime>

namespace {

// Put into userId by fillUserId when the lookup fails.
constexpr long kUnknownUserId = -1111;

// Name or login of a user, as fillUserName and fillUserLoginName answer.
bool fillUserColumn(long userId, std::string& out, bool login)
{
    // The isolation is set before the userId 0 shortcut, which answers "System" without a query.
    UMUsers table(nullptr);
    table.setIsolationType(kReadUncommitted);
    if (userId == 0) {
        out = "System";
        return true;
    }
    table.setWhere("id = %ld", userId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) {
        out = login ? table.getDataPtr()->login : table.getDataPtr()->name;
        return true;
    }
    // "Unknown" is written for both a missing user (true) and a database error (false), so the
    // return value is what tells them apart.
    out = "Unknown";
    if (rc == DB_NO_DATA)
        return true;
    EvEvent event;
    event.DebugJob(kStatsTag, 0, "ERROR in retrieving the user name: %s", DBtable::getErrorStr(rc).c_str());
    return false;
}

}  // namespace

// Takes the first row the cursor returns among ids above 0; no ordering is requested. userId
// changes only on success.
bool JMAppMgr::getFirstUserID(unsigned long& userId)
{
    const char* tag = "JMAppMgr::getFirstUserID()";
    UMUsers table(nullptr);
    table.setWhere("id > 0");
    kmdb::ReadEnd end;
    const int rc = kmdb::readFirstRow(table, &end);
    if (rc != 0) {
        if (rc != DB_NO_DATA)
            m_event.DebugJob(tag, 0,
                             end.openFailed ? "Database error encountered opening cursor [UMUsers], Error = [%s]."
                                            : "Database error encountered fetchin from cursor [UMUsers], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
        return false;
    }
    userId = static_cast<unsigned long>(static_cast<long>(table.getDataPtr()->id));
    return true;
}

bool JMAppMgr::fillUserName(long userId, std::string& name) { return fillUserColumn(userId, name, false); }

bool JMAppMgr::fillUserLoginName(long userId, std::string& login) { return fillUserColumn(userId, login, true); }

// Matches either the login or the email column with the same text. When several rows match,
// getOneRow picks which one. A missing user gives kUnknownUserId with true; a database error gives
// it with false.
bool JMAppMgr::fillUserId(std::string loginOrEmail, long& userId)
{
    UMUsers table(nullptr);
    table.setIsolationType(kReadUncommitted);
    // The text comes from a request: escaped, so a quote cannot end the literal.
    const std::string text = kmdb::escapeSqlText(loginOrEmail);
    table.setWhere("login = '%s' OR email = '%s'", text.c_str(), text.c_str());
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) {
        userId = static_cast<long>(table.getDataPtr()->id);
        return true;
    }
    userId = kUnknownUserId;
    if (rc == DB_NO_DATA)
        return true;
    EvEvent event;
    event.DebugJob(kStatsTag, 0, "ERROR in retrieving the user ID: %s", DBtable::getErrorStr(rc).c_str());
    return false;
}

// Uses the largest unit that the count strictly exceeds. For example, 1536 gives "1.50 KB", while
// exactly 1024 gives "1024 Bytes". 0 gives "Not Applicable", and negative counts fall through to
// Bytes.
void JMAppMgr::getBytesInCorrectUnits(long long bytes, std::string& text)
{
    if (bytes == 0) {
        text = "Not Applicable";
        return;
    }
    static const struct {
        long long size;
        const char* unit;
    } units[] = {
        {1024LL * 1024 * 1024 * 1024, " TB"},
        {1024LL * 1024 * 1024, " GB"},
        {1024LL * 1024, " MB"},
        {1024LL, " KB"},
    };
    char buffer[64];
    for (const auto& u : units) {
        if (bytes > u.size) {
            // Single precision, as the figures were always shown.
            const float quotient = static_cast<float>(bytes) / static_cast<float>(u.size);
            snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(quotient));
            text = std::string(buffer) + u.unit;
            return;
        }
    }
    snprintf(buffer, sizeof buffer, "%lld", bytes);
    text = std::string(buffer) + " Bytes";
}

// Empty tokens are skipped: "a,,b," with "," gives "a" and "b". Tokens are appended to the vector
// without clearing it, and the result is always 0.
int JMAppMgr::tokenizeWithDelimiter(std::string text, std::string delimiters, std::vector<std::string>& tokens)
{
    std::string::size_type start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::string::size_type end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = text.find_first_not_of(delimiters, end);
    }
    return 0;
}

// The struct is zeroed first so that fields not set here are 0. Year and month are shifted to
// struct tm's base. mktime reads the fields as local time, with tm_isdst -1 letting it decide
// daylight saving.
unsigned long JMAppMgr::DbDatetimeToUlongUTCTime(DB_DATETIME& when)
{
    struct tm parts {};
    parts.tm_year = static_cast<int>(when.year) - 1900;
    parts.tm_mon = static_cast<int>(when.month) - 1;
    parts.tm_mday = when.day;
    parts.tm_hour = when.hour;
    parts.tm_min = when.minute;
    parts.tm_sec = when.second;
    parts.tm_isdst = -1;
    return static_cast<unsigned long>(mktime(&parts));
}
