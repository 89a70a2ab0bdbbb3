// Calendar arithmetic, the ISO text forms and the clock of Date.
#include "engine/objrt/js_lib_date_time.h"

#include <cmath>
#include <cstdio>

#include "engine/runtime/platform_services.h"

namespace {

// Days before the first of each month in a common year.
constexpr double kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Average length of a Gregorian year, for the first guess of a year.
constexpr double kMsPerAverageYear = 365.2425 * JS_MS_PER_DAY;

// The remainder with the divisor's sign: fields of times before 1970 stay
// within their unit.
double Modulo(double a, double b) {
    // fmod keeps the sign of a, so a negative remainder is lifted by one divisor: hour -1 becomes
    // 23. b must be positive.
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

bool Finite(double v) {
    return std::isfinite(v);
}

}  // namespace

double JSDate_Day(double t) {
    // Floor, not truncation, puts the last millisecond before 1970 (t = -1) in day -1 instead of
    // day 0.
    return std::floor(t / JS_MS_PER_DAY);
}

// 2023 is settled by the test for 4, 2024 by the one for 100, 1900 by the one for 400, and 2000
// falls through to 366.
double JSDate_DaysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) != 0) return 365;
    return 366;
}

double JSDate_DayFromYear(double y) {
    // The floor terms count leap days relative to 1970, where each of them is 0. They step in the
    // year after a leap year, so 1973 gives 365 * 3 + 1 = 1096.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double JSDate_TimeFromYear(double y) {
    return JS_MS_PER_DAY * JSDate_DayFromYear(y);
}

double JSDate_YearFromTime(double t) {
    if (!Finite(t)) return t;
    // A guess from the average year length is off by at most one; the two
    // loops settle it without walking year by year from 1970.
    double y = std::floor(t / kMsPerAverageYear) + 1970;
    while (JSDate_TimeFromYear(y) > t) y -= 1;
    while (JSDate_TimeFromYear(y + 1) <= t) y += 1;
    // For 1971-01-01, t is 365 days and 365 / 365.2425 floors to 0, so the guess is 1970; the
    // second loop then moves it to 1971.
    return y;
}

bool JSDate_InLeapYear(double t) {
    return JSDate_DaysInYear(JSDate_YearFromTime(t)) == 366;
}

double JSDate_DayWithinYear(double t) {
    return JSDate_Day(t) - JSDate_DayFromYear(JSDate_YearFromTime(t));
}

double JSDate_MonthFromTime(double t) {
    const double d = JSDate_DayWithinYear(t);
    const double leap = JSDate_InLeapYear(t) ? 1 : 0;
    if (d < 31) return 0;
    // Each test is against the start of the following month. Day 59 is February 29 in a leap year
    // (59 < 59 + 1) but goes on to March in a common year.
    for (int month = 2; month < 12; ++month) {
        if (d < kMonthStart[month] + leap) return month - 1;
    }
    return 11;
}

double JSDate_DateFromTime(double t) {
    const double d = JSDate_DayWithinYear(t);
    const int month = static_cast<int>(JSDate_MonthFromTime(t));
    if (month == 0) return d + 1;
    // The leap day shifts only the months after February. Day 60 of a leap year is in month 2, and
    // 60 - 59 - 1 + 1 gives March 1.
    const double leap = (month >= 2 && JSDate_InLeapYear(t)) ? 1 : 0;
    return d - kMonthStart[month] - leap + 1;
}

double JSDate_HourFromTime(double t) {
    return Modulo(std::floor(t / JS_MS_PER_HOUR), 24);
}

double JSDate_MinFromTime(double t) {
    return Modulo(std::floor(t / JS_MS_PER_MINUTE), 60);
}

double JSDate_SecFromTime(double t) {
    return Modulo(std::floor(t / JS_MS_PER_SECOND), 60);
}

double JSDate_MsFromTime(double t) {
    return Modulo(t, JS_MS_PER_SECOND);
}

double JSDate_MakeTime(double hour, double minute, double second, double ms) {
    if (!Finite(hour) || !Finite(minute) || !Finite(second) || !Finite(ms)) return NAN;
    // The parts are not held to their units: hour 25 gives 90000000 ms, which JSDate_MakeDate
    // carries into the next day.
    return std::floor(hour) * JS_MS_PER_HOUR + std::floor(minute) * JS_MS_PER_MINUTE +
           std::floor(second) * JS_MS_PER_SECOND + std::floor(ms);
}

double JSDate_MakeDay(double year, double month, double date) {
    if (!Finite(year) || !Finite(month) || !Finite(date)) return NAN;
    const double y = std::floor(year);
    const double mo = std::floor(month);
    const double dt = std::floor(date);
    // Whole years are moved out of the month first, with floor so that negative months work: month
    // 14 is month 2 a year later, month -1 is month 11 a year earlier.
    const double ym = y + std::floor(mo / 12);
    const double mn = mo - 12 * std::floor(mo / 12);
    const int m = static_cast<int>(mn);
    const double leap = (m >= 2 && JSDate_DaysInYear(ym) == 366) ? 1 : 0;
    // The date is simply added, so date 0 is the last day of the month before. The leap day is
    // that of the adjusted year, not of the argument.
    return JSDate_DayFromYear(ym) + kMonthStart[m] + leap + dt - 1;
}

double JSDate_MakeDate(double day, double time) {
    if (!Finite(day) || !Finite(time)) return NAN;
    return day * JS_MS_PER_DAY + time;
}

double JSDate_TimeClip(double t) {
    if (!Finite(t) || std::fabs(t) > JS_MAX_TIME_VALUE) return NAN;
    return std::floor(t);
}

double JSDate_FullYear(double year) {
    return (year >= 0 && year <= 99) ? 1900 + year : year;
}

namespace {

// Reads exactly n ASCII digits; the cursor moves only on success. Bytes of
// multi-byte characters are never digits, so reading bytes is reading code
// points here.
bool Digits(const char*& p, int n, int* value) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // The terminating zero fails this test too, so a short text is never read past its end.
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    p += n;
    *value = v;
    return true;
}

// A separator then n digits.
bool Field(const char*& p, char separator, int n, int* value) {
    if (*p != separator) return false;
    // Works on a copy so that a separator without its digits is not consumed.
    const char* q = p + 1;
    if (!Digits(q, n, value)) return false;
    p = q;
    return true;
}

}  // namespace

double JSDate_Parse(const char* text) {
    const char* p = text ? text : "";
    // These defaults add up to time value 0, which is what a null or empty text gives.
    int year = 1970, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0;
    int sign = 0, offsetHours = 0, offsetMinutes = 0;
    if (Digits(p, 4, &year) && Field(p, '-', 2, &month) && Field(p, '-', 2, &day) &&
        Field(p, 'T', 2, &hours) && Field(p, ':', 2, &minutes) && Field(p, ':', 2, &seconds) &&
        Field(p, '.', 3, &ms) && (*p == '+' || *p == '-')) {
        // sign stays 0 without an offset, as after a final Z, and so cancels the offset term
        // below.
        sign = *p++ == '+' ? 1 : -1;
        if (Digits(p, 2, &offsetHours)) Field(p, ':', 2, &offsetMinutes);
    }
    const double t = JSDate_MakeDate(JSDate_MakeDay(year, month - 1, day),
                                     JSDate_MakeTime(hours, minutes, seconds, ms));
    // Local time minus offset is UTC: 02:00 at +02:00 on 1970-01-01 gives 7200000 - 7200000 = 0.
    // Fields are not range-checked, so month 13 becomes January of the next year.
    return t - sign * (offsetHours * JS_MS_PER_HOUR + offsetMinutes * JS_MS_PER_MINUTE);
}

bool JSDate_FormatIso(double t, char (&buffer)[JS_ISO_TEXT_SIZE]) {
    // Must come before the casts below, since converting NaN or an oversized double to int32_t is
    // undefined.
    if (!Finite(t) || std::fabs(t) > JS_MAX_TIME_VALUE) return false;
    const auto year = static_cast<int32_t>(JSDate_YearFromTime(t));
    const auto month = static_cast<int32_t>(JSDate_MonthFromTime(t)) + 1;
    const auto date = static_cast<int32_t>(JSDate_DateFromTime(t));
    const auto hour = static_cast<int32_t>(JSDate_HourFromTime(t));
    const auto minute = static_cast<int32_t>(JSDate_MinFromTime(t));
    const auto second = static_cast<int32_t>(JSDate_SecFromTime(t));
    const auto ms = static_cast<int32_t>(JSDate_MsFromTime(t));
    // The long form writes its sign apart from the magnitude because %06d would count a minus as
    // one of the six places: year -1 becomes "-000001".
    if (year >= 0 && year <= 9999) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, date, hour, minute,
                      second, ms);
    } else {
        // Years a four-digit field cannot hold: the extended six-digit form.
        std::snprintf(buffer, sizeof buffer, "%c%06d-%02d-%02dT%02d:%02d:%02d.%03dZ", year < 0 ? '-' : '+',
                      year < 0 ? -year : year, month, date, hour, minute, second, ms);
    }
    return true;
}

double JSDate_Now() {
    // Integer division drops the part below a second, so calls within one second give equal
    // values: 1999999 microseconds become 1000 ms.
    const int64_t seconds = Engine_Clock().WallMicros() / 1000000;
    return static_cast<double>(seconds) * JS_MS_PER_SECOND;
}
