#pragma once
// Dates as the database holds them ('YYYY-MM-DD hh:mm:ss.fff' text) and the
// SQL Server styles of CONVERT.
#include <sqlite3.h>

#include <string>

namespace kmdb {

struct DateTimeValue {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millis = 0;
};

// 'YYYY-MM-DD', 'YYYY-MM-DD hh:mm[:ss[.fff]]' (or T before the time), or a
// time alone (on 1900-01-01). hasDate tells which.
bool parseIsoDateTime(const char* s, size_t n, DateTimeValue& v, bool& hasDate);
// 'YYYY-MM-DD hh:mm:ss.fff'.
std::string formatDateTime(const DateTimeValue& v);
// Moves v by a number of days (fractions are parts of a day).
bool addDays(DateTimeValue& v, double days);

// tsql_datestyle(value, style): a date or time text in a CONVERT style; other
// values as they are. tsql_datetime / tsql_date / tsql_time(value, style): a
// text read in a style, or a number of days since 1900-01-01.
void registerDateFunctions(sqlite3* db);

} // namespace kmdb
