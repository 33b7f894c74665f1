// CONVERT's date styles: dates formatted as SQL Server formats them, and
// texts in a style read back into the form the database holds.
#include "platform/db/TsqlDates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace kmdb {

namespace {

// Three-letter month names indexed by month − 1, used both when formatting and when matching a
// month's name by its first three letters.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthDays(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, or days[m - 1] reads outside the table.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

bool valid(const DateTimeValue& v)
{
    // The month is checked before the day, so the && stops monthDays from ever seeing a month
    // outside 1 to 12.
    return v.year >= 1 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= monthDays(v.year, v.month) && v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60 &&
           v.second >= 0 && v.second < 60 && v.millis >= 0 && v.millis < 1000;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long daysFromCivil(long long y, int m, int d)
{
    // Years start in March here, so January and February count with the year before and the leap
    // day falls at a year's end.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 +
    // 135080 − 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: z = 0 gives doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month
// 1 and year 1970.
void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    // Rounds toward minus infinity for days before the epoch's era, as the subtraction of 146096
    // does.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Reads up to `max` digits at s[i]; false when there is none.
bool digits(const char* s, size_t n, size_t& i, int max, int& out, int* count = nullptr)
{
    // Stops after max digits, leaving any further digits for the caller; out is 0 and count 0 when
    // no digit is found.
    int c = 0;
    out = 0;
    while (i < n && c < max && std::isdigit(static_cast<unsigned char>(s[i]))) {
        out = out * 10 + (s[i++] - '0');
        ++c;
    }
    if (count)
        *count = c;
    return c > 0;
}

// hh:mi[:ss[.fff | :mmm]][ ][AM|PM] at s[i], to the end.
bool parseTime(const char* s, size_t n, size_t i, DateTimeValue& v)
{
    // Hours and minutes must both be present with a colon between them; the ++i inside the call
    // steps past that colon.
    if (!digits(s, n, i, 2, v.hour) || i >= n || s[i] != ':' || !digits(s, n, ++i, 2, v.minute))
        return false;
    // Seconds are optional, but a colon after the minutes must be followed by digits.
    if (i < n && s[i] == ':' && !digits(s, n, ++i, 2, v.second))
        return false;
    // A '.' starts a decimal fraction, and a ':' starts a count of milliseconds: "10:20:30.5"
    // gives 500 ms, "10:20:30:5" gives 5 ms.
    if (i + 1 < n && (s[i] == '.' || s[i] == ':') && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
        const bool fraction = s[i++] == '.';
        int count = 0, value = 0;
        digits(s, n, i, 3, value, &count);
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i; // finer than milliseconds: cut
        // Scales a short fraction: ".5" gives 500, ".05" gives 50, ".123" gives 123.
        v.millis = fraction ? value * (count == 1 ? 100 : count == 2 ? 10 : 1) : value;
    }
    while (i < n && s[i] == ' ')
        ++i;
    if (i + 2 <= n && (strncasecmp(s + i, "AM", 2) == 0 || strncasecmp(s + i, "PM", 2) == 0)) {
        // A 12-hour clock needs an hour from 1 to 12, so "13:00 PM" fails.
        if (v.hour < 1 || v.hour > 12)
            return false;
        const bool pm = (s[i] | 0x20) == 'p';
        // 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
        v.hour = v.hour % 12 + (pm ? 12 : 0);
        i += 2;
    }
    // Anything left after the time makes the whole text fail.
    return i == n;
}

int monthNamed(const std::string& w)
{
    // Only the first three letters count, case-insensitively, so "JAN", "January" and "Janx" all
    // give 1; a word shorter than three letters gives 0.
    for (int m = 0; m < 12; ++m)
        if (w.size() >= 3 && strncasecmp(w.c_str(), kMonths[m], 3) == 0)
            return m + 1;
    return 0;
}

enum Order { kMdy, kDmy, kYmd };

Order orderOf(int style)
{
    // Taking the style modulo 100 makes 103 read like 3; a style not listed reads month-day-year.
    switch (style % 100) {
    case 3: case 4: case 5: case 6: case 13: return kDmy;
    case 2: case 11: case 12: case 20: case 21: case 23: case 25: case 26: case 27: return kYmd;
    default: return kMdy;
    }
}

// With two digits or fewer, 0 to 49 fall in the 2000s and 50 to 99 in the 1900s: 49 gives 2049 and
// 50 gives 1950.
int fullYear(int y, int count) { return count > 2 ? y : (y < 50 ? 2000 + y : 1900 + y); }

// A date in the field order of a style: 3 numbers, a month's name and 2
// numbers, or yyyymmdd.
bool parseDatePart(const std::string& d, int style, DateTimeValue& v)
{
    // Digit counts are kept so that a four-digit first field, or a lone run of 8 or 6 digits, can
    // choose the layout.
    std::vector<std::pair<int, int>> numbers; // value, digit count
    int month = 0;
    size_t monthAt = 0;
    for (size_t i = 0; i < d.size();) {
        const unsigned char c = static_cast<unsigned char>(d[i]);
        if (std::isdigit(c)) {
            int value = 0, count = 0;
            digits(d.c_str(), d.size(), i, 9, value, &count);
            numbers.emplace_back(value, count);
        } else if (std::isalpha(c)) {
            std::string w;
            while (i < d.size() && std::isalpha(static_cast<unsigned char>(d[i])))
                w += d[i++];
            // A second month name, or a word that names no month, rejects the date.
            if (month || !(month = monthNamed(w)))
                return false;
            // The number of fields seen before the month's name.
            monthAt = numbers.size();
        } else if (c == '/' || c == '-' || c == '.' || c == ' ' || c == ',') {
            ++i;
        } else {
            return false;
        }
    }
    if (month) {
        if (numbers.size() != 2)
            return false;
        v.month = month;
        v.day = numbers[0].first;
        v.year = fullYear(numbers[1].first, numbers[1].second);
        // The name must come first or between the numbers: "Jan 15 2024" and "15 Jan 2024" pass,
        // but "15 2024 Jan" (monthAt 2) fails.
        return monthAt <= 1;
    }
    // "20240315" gives 2024, 3, 15.
    if (numbers.size() == 1 && numbers[0].second == 8) {
        v.year = numbers[0].first / 10000;
        v.month = numbers[0].first / 100 % 100;
        v.day = numbers[0].first % 100;
        return true;
    }
    // "240315" gives 2024, 3, 15 through fullYear.
    if (numbers.size() == 1 && numbers[0].second == 6) { // yymmdd
        v.year = fullYear(numbers[0].first / 10000, 2);
        v.month = numbers[0].first / 100 % 100;
        v.day = numbers[0].first % 100;
        return true;
    }
    if (numbers.size() != 3)
        return false;
    // A four-digit first field is a year whatever the style, so "2024/03/15" reads year first even
    // in style 103; values are range-checked later by valid.
    const Order order = numbers[0].second == 4 ? kYmd : orderOf(style);
    const auto& a = numbers[0];
    const auto& b = numbers[1];
    const auto& c = numbers[2];
    switch (order) {
    case kYmd: v.year = fullYear(a.first, a.second), v.month = b.first, v.day = c.first; break;
    case kDmy: v.day = a.first, v.month = b.first, v.year = fullYear(c.first, c.second); break;
    case kMdy: v.month = a.first, v.day = b.first, v.year = fullYear(c.first, c.second); break;
    }
    return true;
}

// A text in a style (or ISO, which SQL Server reads in any style).
bool parseStyled(const char* s, size_t n, int style, DateTimeValue& v)
{
    while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1])))
        --n;
    while (n > 0 && std::isspace(static_cast<unsigned char>(*s)))
        ++s, --n;
    bool hasDate = false;
    // ISO text is accepted before the style is considered.
    if (parseIsoDateTime(s, n, v, hasDate))
        return true;
    // Clears the fields a failed ISO read may have set.
    v = DateTimeValue();
    // The time starts at the number before the first ':'.
    const void* colon = std::memchr(s, ':', n);
    size_t timeAt = n;
    if (colon) {
        // Backs up over the digits before the first colon, so in "15/03/2024 10:20" the time
        // starts at "10".
        timeAt = static_cast<size_t>(static_cast<const char*>(colon) - s);
        while (timeAt > 0 && std::isdigit(static_cast<unsigned char>(s[timeAt - 1])))
            --timeAt;
        if (!parseTime(s, n, timeAt, v))
            return false;
    }
    std::string date(s, timeAt);
    while (!date.empty() && (date.back() == ' ' || date.back() == 'T'))
        date.pop_back();
    // A time alone is accepted only when a colon was found; empty text fails.
    return (date.empty() ? colon != nullptr : parseDatePart(date, style, v)) && valid(v);
}

// SQL Server's text for a date in a style; false for a style it refuses.
bool formatStyled(const DateTimeValue& v, int style, std::string& out)
{
    char b[128];
    // Styles below 100 show two-digit years (2024 gives "24"), and 100 and above show four; some
    // styles print v.year directly in every case.
    const int y = style < 100 ? v.year % 100 : v.year;
    const char* yf = style < 100 ? "%02d" : "%04d";
    char year[16];
    std::snprintf(year, sizeof year, yf, y);
    const char* mon = kMonths[v.month - 1];
    // Hour 0 shows as 12 and hour 13 as 1.
    const int h12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
    const char* ampm = v.hour < 12 ? "AM" : "PM";
    switch (style) {
    case 0: case 100:
        std::snprintf(b, sizeof b, "%s %2d %04d %2d:%02d%s", mon, v.day, v.year, h12, v.minute, ampm); break;
    case 1: case 101: std::snprintf(b, sizeof b, "%02d/%02d/%s", v.month, v.day, year); break;
    case 2: case 102: std::snprintf(b, sizeof b, "%s.%02d.%02d", year, v.month, v.day); break;
    case 3: case 103: std::snprintf(b, sizeof b, "%02d/%02d/%s", v.day, v.month, year); break;
    case 4: case 104: std::snprintf(b, sizeof b, "%02d.%02d.%s", v.day, v.month, year); break;
    case 5: case 105: std::snprintf(b, sizeof b, "%02d-%02d-%s", v.day, v.month, year); break;
    case 6: case 106: std::snprintf(b, sizeof b, "%02d %s %s", v.day, mon, year); break;
    case 7: case 107: std::snprintf(b, sizeof b, "%s %02d, %s", mon, v.day, year); break;
    case 8: case 24: case 108: std::snprintf(b, sizeof b, "%02d:%02d:%02d", v.hour, v.minute, v.second); break;
    case 9: case 109:
        std::snprintf(b, sizeof b, "%s %2d %04d %2d:%02d:%02d:%03d%s", mon, v.day, v.year, h12, v.minute, v.second,
                      v.millis, ampm);
        break;
    case 10: case 110: std::snprintf(b, sizeof b, "%02d-%02d-%s", v.month, v.day, year); break;
    case 11: case 111: std::snprintf(b, sizeof b, "%s/%02d/%02d", year, v.month, v.day); break;
    case 12: case 112: std::snprintf(b, sizeof b, "%s%02d%02d", year, v.month, v.day); break;
    case 13: case 113:
        std::snprintf(b, sizeof b, "%02d %s %04d %02d:%02d:%02d:%03d", v.day, mon, v.year, v.hour, v.minute, v.second,
                      v.millis);
        break;
    case 14: case 114: std::snprintf(b, sizeof b, "%02d:%02d:%02d:%03d", v.hour, v.minute, v.second, v.millis); break;
    case 20: case 120:
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
        break;
    case 21: case 25: case 121:
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.year, v.month, v.day, v.hour, v.minute,
                      v.second, v.millis);
        break;
    case 23: std::snprintf(b, sizeof b, "%04d-%02d-%02d", v.year, v.month, v.day); break;
    case 126: case 127:
        // Milliseconds of 0 are not shown.
        std::snprintf(b, sizeof b, v.millis ? "%04d-%02d-%02dT%02d:%02d:%02d.%03d" : "%04d-%02d-%02dT%02d:%02d:%02d",
                      v.year, v.month, v.day, v.hour, v.minute, v.second, v.millis);
        break;
    // Any other style, including 123, is refused, and the caller reports it.
    default: return false;
    }
    out = b;
    return true;
}

void styleError(sqlite3_context* ctx, int style)
{
    const std::string m = std::to_string(style) + " is not a valid style number when converting from datetime to a character string.";
    sqlite3_result_error(ctx, m.c_str(), -1);
}

void fnDateStyle(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A NULL style or a value that is not text is returned unchanged.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]); // NULL, numbers: the style does not apply here
        return;
    }
    const int style = sqlite3_value_int(argv[1]);
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    DateTimeValue v;
    bool hasDate = false;
    std::string out;
    // Text that is not an ISO date is returned unchanged, so a bad style raises an error only for
    // date-like text.
    if (!parseIsoDateTime(s, static_cast<size_t>(sqlite3_value_bytes(argv[0])), v, hasDate)) {
        sqlite3_result_value(ctx, argv[0]); // a text that is no date: as it is
        return;
    }
    if (!formatStyled(v, style, out)) {
        styleError(ctx, style);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, because out is a local string.
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// user data: 0 datetime, 1 date, 2 time.
void fnReadDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A NULL style becomes 0, which orderOf reads as month-day-year.
    const int style = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[1]);
    DateTimeValue v;
    bool ok;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        ok = addDays(v, sqlite3_value_double(argv[0]));
    else
        ok = parseStyled(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                         static_cast<size_t>(sqlite3_value_bytes(argv[0])), style, v);
    if (!ok) {
        sqlite3_result_error(ctx, "Conversion failed when converting date and/or time from character string.", -1);
        return;
    }
    // Always gives "yyyy-mm-dd hh:mi:ss.mmm", so the date is the first 10 characters and the time
    // follows the 11th.
    std::string out = formatDateTime(v);
    // The kind comes from the user data given at registration.
    const intptr_t kind = reinterpret_cast<intptr_t>(sqlite3_user_data(ctx));
    if (kind == 1)
        out.resize(10);
    else if (kind == 2)
        out.erase(0, 11);
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

} // namespace

bool parseIsoDateTime(const char* s, size_t n, DateTimeValue& v, bool& hasDate)
{
    v = DateTimeValue();
    size_t i = 0;
    int count = 0;
    // n >= 10 is tested first, so s[4] is read only when the text is long enough; shorter texts
    // can only be a time.
    hasDate = n >= 10 && s[4] == '-';
    if (hasDate) {
        // The year needs exactly four digits; the month and the day take one or two.
        if (!digits(s, n, i, 4, v.year, &count) || count != 4 || s[i++] != '-' || !digits(s, n, i, 2, v.month) ||
            i >= n || s[i++] != '-' || !digits(s, n, i, 2, v.day))
            return false;
        if (i < n) {
            // After the date, only the end of the text, a blank or a 'T' may follow.
            if (s[i] != ' ' && s[i] != 'T')
                return false;
            ++i;
        }
    }
    if (i < n) {
        if (!digits(s, n, i, 2, v.hour) || i >= n || s[i] != ':' || !digits(s, n, ++i, 2, v.minute))
            return false;
        if (i < n && (s[i] != ':' || !digits(s, n, ++i, 2, v.second)))
            return false;
        if (i < n) {
            // A trailing '.' with nothing after it fails.
            if (s[i] != '.' || ++i >= n)
                return false;
            int value = 0;
            digits(s, n, i, 3, value, &count);
            v.millis = value * (count == 1 ? 100 : count == 2 ? 10 : 1);
            while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
        }
    } else if (!hasDate) {
        // Text with neither a date nor a time is rejected.
        return false;
    }
    return i == n && valid(v);
}

std::string formatDateTime(const DateTimeValue& v)
{
    char b[96];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.year, v.month, v.day, v.hour, v.minute,
                  v.second, v.millis);
    return b;
}

bool addDays(DateTimeValue& v, double days)
{
    // 9999 years are about 3.65e6 days, so a larger shift can never land in range; the bound also
    // keeps the millisecond sum well inside long long.
    if (!std::isfinite(days) || std::fabs(days) > 4e6)
        return false;
    // The value in milliseconds from 1970-01-01 plus the rounded shift: 0.5 days adds 43200000,
    // which is twelve hours.
    const long long ms = (daysFromCivil(v.year, v.month, v.day) * 86400000LL) +
                         ((v.hour * 60LL + v.minute) * 60 + v.second) * 1000 + v.millis +
                         std::llround(days * 86400000.0);
    // Floor division: ms = −1 gives day −1, with 86399999 ms left, which is 23:59:59.999 of the
    // day before.
    const long long day = (ms >= 0 ? ms : ms - 86399999) / 86400000;
    long long rest = ms - day * 86400000;
    civilFromDays(day, v.year, v.month, v.day);
    v.millis = static_cast<int>(rest % 1000);
    rest /= 1000;
    v.second = static_cast<int>(rest % 60);
    rest /= 60;
    v.minute = static_cast<int>(rest % 60);
    v.hour = static_cast<int>(rest / 60);
    // A year pushed outside 1 to 9999 makes the result invalid.
    return valid(v);
}

void registerDateFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Result codes are not checked, and no innocuous flag is set, unlike tsql_like.
    sqlite3_create_function(db, "tsql_datestyle", 2, flags, nullptr, fnDateStyle, nullptr, nullptr);
    const char* const names[] = {"tsql_datetime", "tsql_date", "tsql_time"};
    // kind 0, 1 and 2 travel as user data and pick the datetime, date or time form in fnReadDate.
    for (intptr_t kind = 0; kind < 3; ++kind)
        sqlite3_create_function(db, names[kind], 2, flags, reinterpret_cast<void*>(kind), fnReadDate, nullptr,
                                nullptr);
}

} // namespace kmdb
