// Scalar functions of the database, written from what the batches that call
// them need. Datetimes are 'YYYY-MM-DD hh:mm:ss.fff' texts; a client's time
// zone is its offset from UTC in minutes or its POSIX rule (APP_ClientTimeZone,
// offset 0 when the client has none).
#include "platform/db/DbFunctions.h"

#include <boost/date_time/local_time/posix_time_zone.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

namespace kmdb {

namespace {

std::string datetimeText(long long seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.000", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Seconds since the epoch of a datetime text read as UTC; false when it is not one.
bool secondsOf(const char* text, long long& seconds)
{
    if (!text)
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(text, "%d-%d-%d%*[ T]%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    if (n < 3)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = n >= 4 ? h : 0;
    tm.tm_min = n >= 5 ? mi : 0;
    tm.tm_sec = n >= 6 ? s : 0;
    seconds = static_cast<long long>(timegm(&tm));
    return true;
}

// GetDateTime(seconds): the datetime of a count of seconds since the epoch.
void fnGetDateTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, datetimeText(sqlite3_value_int64(argv[0])).c_str(), -1, SQLITE_TRANSIENT);
}

// getUnixTime(datetime): seconds since the epoch.
void fnGetUnixTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    long long seconds = 0;
    if (!secondsOf(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), seconds))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, seconds);
}

// The offset from UTC in seconds of a local time (seconds since the epoch, as
// if it were UTC) under a POSIX zone rule; false when the rule is not one.
// A local time the spring change skips counts as standard time, one the
// autumn change repeats as its first (daylight-saving) occurrence.
bool ruleOffsetSeconds(const std::string& rule, long long local, long long& offset)
{
    using namespace boost::posix_time;
    try {
        boost::local_time::posix_time_zone zone(rule);
        const ptime at = from_time_t(static_cast<std::time_t>(local));
        // The rule is written as TZ takes it (west of UTC positive); the
        // zone class reads the standard offset with the opposite sign.
        offset = -zone.base_utc_offset().total_seconds();
        if (!zone.has_dst())
            return true;
        const int year = at.date().year();
        const ptime start = zone.dst_local_start_time(year) + zone.dst_offset();
        const ptime end = zone.dst_local_end_time(year);
        const bool inDst = start < end ? (at >= start && at < end) : (at >= start || at < end);
        if (inDst)
            offset += zone.dst_offset().total_seconds();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// LocalToUTCTime(datetime, zone): local time in that zone to UTC; the zone
// is an offset in minutes or a POSIX rule text (daylight-saving aware).
void fnLocalToUTCTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    long long seconds = 0;
    if (!secondsOf(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), seconds))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const std::string rule = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        long long offset = 0;
        char* end = nullptr;
        const long long minutes = std::strtoll(rule.c_str(), &end, 10);
        if (end != rule.c_str() && *end == '\0')
            offset = minutes * 60;
        else if (!ruleOffsetSeconds(rule, seconds, offset))
            return sqlite3_result_null(ctx);
        seconds -= offset;
    } else {
        seconds -= sqlite3_value_int64(argv[1]) * 60;
    }
    sqlite3_result_text(ctx, datetimeText(seconds).c_str(), -1, SQLITE_TRANSIENT);
}

// Runs a one-value query on the function's own connection.
bool queryOne(sqlite3* db, const char* sql, const std::vector<long long>& args, std::string& out)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    for (size_t i = 0; i < args.size(); ++i)
        sqlite3_bind_int64(stmt, static_cast<int>(i) + 1, args[i]);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL;
    if (found)
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return found;
}

// getClientTimezone(clientId): the client's POSIX zone rule when it has one,
// else its offset from UTC in minutes.
void fnGetClientTimezone(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string rule;
    if (queryOne(sqlite3_context_db_handle(ctx), "SELECT tzRule FROM APP_ClientTimeZone WHERE clientId = ?1",
                 {sqlite3_value_int64(argv[0])}, rule) &&
        !rule.empty())
        return sqlite3_result_text(ctx, rule.c_str(), -1, SQLITE_TRANSIENT);
    std::string offset;
    if (!queryOne(sqlite3_context_db_handle(ctx), "SELECT utcOffsetMinutes FROM APP_ClientTimeZone WHERE clientId = ?1",
                  {sqlite3_value_int64(argv[0])}, offset))
        offset = "0";
    sqlite3_result_int64(ctx, std::atoll(offset.c_str()));
}

// JMGetLocalizedMessageAndIDFunc(localeId, idList): the messages of a
// failure-reason id list ("12,13,") as one text: each message's catalogue
// text in the locale (the locale 0 text when the locale has none), its
// parameters filled in for %1, %2, ..., behind its message id:
// "<messageId>: <text>", messages joined by "; ", at most 2048 characters.
void fnLocalizedMessages(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const unsigned char* list = sqlite3_value_text(argv[1]);
    if (!list || !*list)
        return sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const long long locale = sqlite3_value_int64(argv[0]);
    std::string out;
    const char* p = reinterpret_cast<const char*>(list);
    while (*p && out.size() < 2048) {
        char* end = nullptr;
        const long long id = std::strtoll(p, &end, 10);
        if (end == p) {
            ++p; // empty or stray pieces are skipped
            continue;
        }
        p = *end == ',' ? end + 1 : end;
        std::string messageId, text;
        if (!queryOne(db, "SELECT messageId FROM JMFailureReasonMsg WHERE id = ?1", {id}, messageId))
            continue;
        const long long mid = std::atoll(messageId.c_str());
        if (!queryOne(db, "SELECT messageText FROM MessageCatalog WHERE messageId = ?1 AND localeId IN (?2, 0) "
                          "ORDER BY localeId = ?2 DESC LIMIT 1",
                      {mid, locale}, text))
            text = "Message " + messageId;
        sqlite3_stmt* params = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT position, data FROM JMFailureReasonMsgParam WHERE msgId = ?1 ORDER BY position",
                               -1, &params, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(params, 1, id);
            int n = 0;
            while (sqlite3_step(params) == SQLITE_ROW) {
                const std::string mark = "%" + std::to_string(++n);
                const unsigned char* v = sqlite3_column_text(params, 1);
                const std::string value = v ? reinterpret_cast<const char*>(v) : "";
                for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                    text.replace(at, mark.size(), value);
            }
        }
        sqlite3_finalize(params);
        out += (out.empty() ? "" : "; ") + messageId + ": " + text;
    }
    if (out.size() > 2048) {
        size_t cut = 2048;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// tsql_xml_value(xml, path, type): XML's value() method. The first node the
// XPath selects, as the SQL type asks (numbers as numbers); NULL when the
// text is no XML or the path selects nothing.
void fnXmlValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* xml = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const char* path = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const char* type = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!xml || !path)
        return sqlite3_result_null(ctx);
    pugi::xml_document doc;
    if (!doc.load_string(xml))
        return sqlite3_result_null(ctx);
    pugi::xpath_node node;
    try {
        node = doc.select_node(path);
    } catch (const pugi::xpath_exception& e) {
        return sqlite3_result_error(ctx, e.what(), -1);
    }
    if (!node)
        return sqlite3_result_null(ctx);
    const std::string value = node.attribute() ? node.attribute().value() : node.node().text().get();
    const std::string t = type ? type : "";
    auto typeIs = [&](const char* prefix) { return strncasecmp(t.c_str(), prefix, std::strlen(prefix)) == 0; };
    if (typeIs("int") || typeIs("bigint") || typeIs("smallint") || typeIs("tinyint") || typeIs("bit")) {
        char* end = nullptr;
        const long long v = std::strtoll(value.c_str(), &end, 10);
        if (end == value.c_str() || *end)
            return sqlite3_result_error(ctx, ("Conversion failed when converting '" + value + "' to " + t + ".").c_str(), -1);
        return sqlite3_result_int64(ctx, v);
    }
    if (typeIs("float") || typeIs("real") || typeIs("decimal") || typeIs("numeric"))
        return sqlite3_result_double(ctx, std::strtod(value.c_str(), nullptr));
    sqlite3_result_text(ctx, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerDbFunctions(sqlite3* db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "GetDateTime", 1, pure, nullptr, fnGetDateTime, nullptr, nullptr);
    sqlite3_create_function(db, "getUnixTime", 1, pure, nullptr, fnGetUnixTime, nullptr, nullptr);
    sqlite3_create_function(db, "LocalToUTCTime", 2, pure, nullptr, fnLocalToUTCTime, nullptr, nullptr);
    sqlite3_create_function(db, "tsql_xml_value", 3, pure, nullptr, fnXmlValue, nullptr, nullptr);
    // These read tables: not deterministic.
    sqlite3_create_function(db, "getClientTimezone", 1, SQLITE_UTF8, nullptr, fnGetClientTimezone, nullptr, nullptr);
    sqlite3_create_function(db, "JMGetLocalizedMessageAndIDFunc", 2, SQLITE_UTF8, nullptr, fnLocalizedMessages, nullptr,
                            nullptr);
}

} // namespace kmdb
