// The date built-ins of the Misc family, and the conversions under them.
//
// Index: conversions and the time-zone switch; making and checking dates;
// shifting them (always in UTC); taking them apart (under the switch);
// spans and comparisons; texts; calendar facts.
#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstring>

#include "engine/builtins/misc/date_time.h"
#include "engine/builtins/misc/misc_builtins.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_args.h"

// The one piece of state the date built-ins share. Its useUTC switch decides how fields become
// seconds when a date is made and how seconds become fields when one is taken apart; the date
// values themselves carry no zone.
CDateState DateState;

void Date_Reset() {
    DateState = CDateState();
}

namespace {

constexpr double kEpochValue = 25569.0;  // 1 January 1970 in days since 1899-12-30
constexpr double kSecondsPerDay = 86400.0;
constexpr int32_t kFirstYear = 1900;
// The length of each month, January at index 0, not a running sum. February stands at 28;
// Date_DaysInMonth adds the leap day.
constexpr int32_t kDaysBefore[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int64_t NowSeconds() {
    const int64_t micros = Engine_Clock().WallMicros();
    // Rounds down for negative times too, where plain division would round toward 0: -1
    // microsecond gives second -1, and -1000001 gives -2.
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

// mktime under the switch, timegm in UTC; -1 reports the failure (also the
// second before 1970 in the chosen zone, which the C library cannot tell apart).
int64_t ToSecondsUnderSwitch(struct tm* broken) {
    return DateState.useUTC ? static_cast<int64_t>(timegm(broken))
                            : static_cast<int64_t>(mktime(broken));
}

// The year counts from 1900, as tm_year does, so callers subtract first; the month counts from 1.
// Fields outside their range are not refused: the C library carries them over, so month 13 becomes
// January of the next year.
double MakeDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                int32_t second) {
    struct tm broken = {};
    broken.tm_year = year;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_sec = second;
    // Lets mktime work out whether daylight saving applies; the 0 left by the initializer would
    // claim that it does not.
    broken.tm_isdst = -1;
    const int64_t seconds = ToSecondsUnderSwitch(&broken);
    if (seconds == -1)
        RuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return Date_FromSeconds(seconds);
}

int32_t ArgInt(RValue* args, int n) {
    return GetArgInt32(args, n);
}

// The sum of the month lengths before the month, by the year's leap rule.
int32_t DaysBeforeMonth(const struct tm& t) {
    // For March 2024 (tm_mon 2) this adds 31 and 29, giving 60.
    int32_t days = 0;
    for (int32_t m = 0; m < t.tm_mon && m < 12; ++m)
        days += Date_DaysInMonth(m, t.tm_year + 1900LL);
    return days;
}

// The date-increment members: the field moved in UTC, whatever the switch.
enum class Field { Year, Month, Day, Hour, Minute, Second };
double Increment(double value, Field field, int64_t amount) {
    struct tm t;
    // -1 stands for a value that cannot be broken down.
    if (!Date_BreakDownUTC(value, &t)) return -1.0;
    // The sum is taken in 64 bits and held at the ends of int, because an amount of weeks times 7
    // can be far larger than the int field it is added to.
    auto add = [amount](int& f) {
        const int64_t sum = f + amount;
        f = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
    };
    switch (field) {
        case Field::Year:
            add(t.tm_year);
            break;
        case Field::Month:
            add(t.tm_mon);
            break;
        case Field::Day:
            add(t.tm_mday);
            break;
        case Field::Hour:
            add(t.tm_hour);
            break;
        case Field::Minute:
            add(t.tm_min);
            break;
        case Field::Second:
            add(t.tm_sec);
            break;
    }
    // timegm carries an overfull field into the next: 31 January 2023 plus one month is 31
    // February, which becomes 3 March. The fields hold whole seconds, so any finer part of the
    // value is lost on the way.
    return Date_FromSeconds(static_cast<int64_t>(timegm(&t)));
}

double TimeOf(double d) {
    // Truncation goes toward 0, so a negative value keeps its sign: -1.25 gives -0.25.
    return d - std::trunc(d);
}

int Compare(double a, double b) {
    // With a not-a-number on either side both tests fail and the answer is -1.
    return a == b ? 0 : a > b ? 1 : -1;
}

// The environment's locale, made once; the "C" locale when the environment
// names none that exists.
locale_t UserLocale() {
    // A static local is initialized on the first call only, so later changes to the environment
    // have no effect on the texts.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

void SetText(RValue& result, double value, const char* format) {
    // The size must match the 1024 that Date_Format passes to strftime_l, since only a pointer
    // reaches it.
    char text[1024];
    Date_Format(value, format, text);
    SetStringValue(&result, text);
}

}  // namespace

// [conversions] ---------------------------------------------------------------

double Date_FromSeconds(int64_t seconds) {
    // The added half second places the value in the middle of its second, so that rounding in the
    // day fraction cannot carry it across a whole-second boundary. Second 0 becomes about
    // 25569.0000058.
    return (static_cast<double>(seconds) + 0.5) * (1.0 / kSecondsPerDay) + kEpochValue;
}

// Every value counts from 1970: a value within a moment of 25569 is the start
// of 1970 like any other, so the values this family makes read back as the
// dates they were made from.
int64_t Date_ToSeconds(double value) {
    // For example, 25570.5 is 1.5 days after the epoch, or 129600 seconds: noon on 2 January 1970
    // in UTC.
    return DoubleToInt64((value - kEpochValue) * kSecondsPerDay);
}

bool Date_BreakDownUTC(double value, struct tm* out) {
    const time_t seconds = static_cast<time_t>(Date_ToSeconds(value));
    // gmtime_r fails when the year does not fit its int field. The caller must then leave the
    // fields of out unread.
    return gmtime_r(&seconds, out) != nullptr;
}

bool Date_BreakDown(double value, struct tm* out) {
    // The counterpart of ToSecondsUnderSwitch: both must follow the same switch, or a date made
    // from given fields would read back with others.
    if (DateState.useUTC) return Date_BreakDownUTC(value, out);
    const time_t seconds = static_cast<time_t>(Date_ToSeconds(value));
    return localtime_r(&seconds, out) != nullptr;
}

struct tm Date_GetCurrentTm() {
    // Zeroed first, so that the fields are defined even if the breakdown fails, as its answer is
    // not checked here.
    struct tm broken = {};
    Date_BreakDown(Date_FromSeconds(NowSeconds()), &broken);
    return broken;
}

void Date_SetUseUTC(bool utc) {
    DateState.useUTC = utc;
}

bool Date_IsLeapYear(int64_t year) {
    // So 2024 and 2000 are leap years, while 1900 is not.
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

// The month counts from 0 but the year is the full one, not tm_year; a month out of range has 0
// days.
int32_t Date_DaysInMonth(int32_t month0, int64_t year) {
    if (month0 < 0 || month0 > 11) return 0;
    return month0 == 1 && Date_IsLeapYear(year) ? 29 : kDaysBefore[month0];
}

void Date_Format(double value, const char* format, char* buffer) {
    struct tm t;
    // The buffer must hold 1024 bytes. strftime_l returns 0 when the text does not fit, leaving
    // the contents unspecified, so that case gets the fixed text as well.
    if (!Date_BreakDown(value, &t) || strftime_l(buffer, 1024, format, &t, UserLocale()) == 0) {
        std::strcpy(buffer, "invalid time");
    }
}

// [making and checking] -------------------------------------------------------

MISC_BUILTIN(F_DateCurrentDateTime) {
    // The value is the same under either setting of the switch, which matters only once the value
    // is taken apart.
    result = RValue::Real(Date_FromSeconds(NowSeconds()));
}

MISC_BUILTIN(F_DateCreateDateTime) {
    const int32_t year = ArgInt(args, 0);
    // Years before 1900 are raised to 1900 here; F_DateCreateDate passes them on as negative
    // tm_year values.
    result =
        RValue::Real(MakeDate(year < kFirstYear ? 0 : year - kFirstYear, ArgInt(args, 1),
                              ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4), ArgInt(args, 5)));
}
MISC_BUILTIN(F_DateCreateDate) {
    result = RValue::Real(
        MakeDate(ArgInt(args, 0) - kFirstYear, ArgInt(args, 1), ArgInt(args, 2), 0, 0, 0));
}
MISC_BUILTIN(F_DateCreateTime) {
    // Day 0 of January 1900 is 31 December 1899, whose day number is 1. Under UTC, 12:00:00
    // therefore gives about 1.5, with the time in the fraction.
    result = RValue::Real(MakeDate(0, 1, 0, ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2)));
}

namespace {
// Stricter than the makers, which carry overfull fields over: 29 February 2023 fails here because
// that month has 28 days.
bool ValidDate(int32_t year, int32_t month, int32_t day) {
    if (year < 1970 || month < 1 || month > 12) return false;
    return day >= 1 && day <= Date_DaysInMonth(month - 1, year);
}
bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    // The unsigned casts turn negative numbers into very large ones, so one comparison checks both
    // ends of each range.
    return static_cast<uint32_t>(hour) < 24 && static_cast<uint32_t>(minute) < 60 &&
           static_cast<uint32_t>(second) < 60;
}
}  // namespace

MISC_BUILTIN(F_DateValidDateTime) {
    // The time arguments are read only when the date part is valid.
    const bool valid = ValidDate(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2)) &&
                       ValidTime(ArgInt(args, 3), ArgInt(args, 4), ArgInt(args, 5));
    result = RValue::Real(valid ? 1.0 : 0.0);
}
MISC_BUILTIN(F_DateValidDate) {
    result = RValue::Real(ValidDate(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2)) ? 1.0 : 0.0);
}
MISC_BUILTIN(F_DateValidTime) {
    result = RValue::Real(ValidTime(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2)) ? 1.0 : 0.0);
}

// [shifting] ------------------------------------------------------------------

#define DATE_INC(name, field, factor)                                                         \
    MISC_BUILTIN(name) {                                                                      \
        result = RValue::Real(                                                                \
            Increment(GetArgReal(args, 0), Field::field, int64_t{ArgInt(args, 1)} * factor)); \
    }
// The amount is widened to 64 bits before the factor applies, and may be negative. Weeks move the
// day field: 3 weeks add 21 to tm_mday.
DATE_INC(F_DateIncYear, Year, 1)
DATE_INC(F_DateIncMonth, Month, 1)
DATE_INC(F_DateIncWeek, Day, 7)
DATE_INC(F_DateIncDay, Day, 1)
DATE_INC(F_DateIncHour, Hour, 1)
DATE_INC(F_DateIncMinute, Minute, 1)
DATE_INC(F_DateIncSecond, Second, 1)
#undef DATE_INC

// [taking apart] --------------------------------------------------------------

#define DATE_GET(name, expression)                                          \
    MISC_BUILTIN(name) {                                                    \
        struct tm t;                                                        \
        const bool ok = Date_BreakDown(GetArgReal(args, 0), &t);            \
        result = RValue::Real(ok ? static_cast<double>(expression) : -1.0); \
    }
DATE_GET(F_DateGetYear, t.tm_year + 1900LL)
DATE_GET(F_DateGetMonth, t.tm_mon + 1)
DATE_GET(F_DateGetDay, t.tm_mday)
DATE_GET(F_DateGetHour, t.tm_hour)
DATE_GET(F_DateGetMinute, t.tm_min)
DATE_GET(F_DateGetSecond, t.tm_sec)
DATE_GET(F_DateGetWeekday, t.tm_wday)
#undef DATE_GET

namespace {
// The day of the year counted from 1, or 0 before year 0; false when the
// value cannot be broken down.
bool DayOfYear(double value, struct tm* t, int32_t* day) {
    // On failure day is left as it was, so callers start it at 0. For 1 March 2024 it becomes 60 +
    // 1 = 61.
    if (!Date_BreakDown(value, t)) return false;
    *day = t->tm_year + 1900LL < 0 ? 0 : DaysBeforeMonth(*t) + t->tm_mday;
    return true;
}
// Seconds since the start of the year in 32-bit arithmetic; 0 when the
// value cannot be broken down or lies before year 0.
int32_t SecondOfYear(double value) {
    struct tm t;
    int32_t day = 0;
    if (!DayOfYear(value, &t, &day) || day == 0) return 0;
    // The first day of the year contributes nothing, so midnight on 1 January is 0. Even a leap
    // year stays below 32 million, well within 32 bits.
    return (day - 1) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}
}  // namespace

MISC_BUILTIN(F_DateGetWeek) {
    struct tm t;
    int32_t day = 0;
    // Whole blocks of seven days since the year began, whatever the weekday: days 1 to 6 are week
    // 0, day 7 starts week 1, and day 365 is in week 52.
    result = RValue::Real(DayOfYear(GetArgReal(args, 0), &t, &day) ? day / 7 : -1.0);
}
MISC_BUILTIN(F_DateGetDayOfYear) {
    struct tm t;
    int32_t day = 0;
    // Failure gives 0 here, not the -1 of F_DateGetWeek.
    result = RValue::Real(DayOfYear(GetArgReal(args, 0), &t, &day) ? day : 0.0);
}
MISC_BUILTIN(F_DateGetHourOfYear) {
    // Integer division drops the unfinished hour: second 7199 is still in hour 1.
    result = RValue::Real(SecondOfYear(GetArgReal(args, 0)) / 3600);
}
MISC_BUILTIN(F_DateGetMinuteOfYear) {
    result = RValue::Real(SecondOfYear(GetArgReal(args, 0)) / 60);
}
MISC_BUILTIN(F_DateGetSecondOfYear) {
    result = RValue::Real(SecondOfYear(GetArgReal(args, 0)));
}

// [spans and comparisons] -----------------------------------------------------

#define DATE_SPAN(name, factor)                                                                 \
    MISC_BUILTIN(name) {                                                                        \
        result = RValue::Real(std::fabs(GetArgReal(args, 0) - GetArgReal(args, 1)) * (factor)); \
    }
// Each factor turns a difference in days into the unit, and the fraction is kept. Years count as
// 365.25 days and months as a twelfth of that, so 31 days are about 1.018 months. The order of the
// two dates does not matter.
DATE_SPAN(F_DateYearSpan, 1.0 / 365.25)
DATE_SPAN(F_DateMonthSpan, 12.0 / 365.25)
DATE_SPAN(F_DateWeekSpan, 1.0 / 7.0)
DATE_SPAN(F_DateDaySpan, 1.0)
DATE_SPAN(F_DateHourSpan, 24.0)
DATE_SPAN(F_DateMinuteSpan, 1440.0)
DATE_SPAN(F_DateSecondSpan, 86400.0)
#undef DATE_SPAN

MISC_BUILTIN(F_DateCompareDateTime) {
    result = RValue::Real(Compare(GetArgReal(args, 0), GetArgReal(args, 1)));
}
MISC_BUILTIN(F_DateCompareDate) {
    // Compares day numbers only, and the time-zone switch plays no part.
    result = RValue::Real(
        Compare(DoubleToInt32(GetArgReal(args, 0)), DoubleToInt32(GetArgReal(args, 1))));
}
MISC_BUILTIN(F_DateCompareTime) {
    // Only the fractions count, whatever the days: 10.25 and 400.25 compare as equal.
    result = RValue::Real(Compare(TimeOf(GetArgReal(args, 0)), TimeOf(GetArgReal(args, 1))));
}
MISC_BUILTIN(F_DateDateOf) {
    result = RValue::Real(DoubleToInt32(GetArgReal(args, 0)));
}
MISC_BUILTIN(F_DateTimeOf) {
    result = RValue::Real(TimeOf(GetArgReal(args, 0)));
}

// [texts] ---------------------------------------------------------------------

MISC_BUILTIN(F_DateDateTimeString) {
    // The layout comes from the user's locale, and the fields shown follow the time-zone switch.
    SetText(result, GetArgReal(args, 0), "%c");
}
MISC_BUILTIN(F_DateDateString) {
    SetText(result, GetArgReal(args, 0), "%x");
}
MISC_BUILTIN(F_DateTimeString) {
    SetText(result, GetArgReal(args, 0), "%X");
}

// [calendar facts] ------------------------------------------------------------

MISC_BUILTIN(F_DateDaysInMonth) {
    struct tm t;
    const bool ok = Date_BreakDown(GetArgReal(args, 0), &t);
    result = RValue::Real(ok ? Date_DaysInMonth(t.tm_mon, t.tm_year + 1900LL) : 0);
}
MISC_BUILTIN(F_DateDaysInYear) {
    struct tm t;
    // A value that cannot be broken down counts as not leap and so gives 365; the short circuit
    // keeps t from being read in that case.
    const bool leap =
        Date_BreakDown(GetArgReal(args, 0), &t) && Date_IsLeapYear(t.tm_year + 1900LL);
    result = RValue::Real(leap ? 366 : 365);
}
MISC_BUILTIN(F_DateLeapYear) {
    struct tm t;
    const bool leap =
        Date_BreakDown(GetArgReal(args, 0), &t) && Date_IsLeapYear(t.tm_year + 1900LL);
    result = RValue::Real(leap ? 1 : 0);
}
MISC_BUILTIN(F_DateIsToday) {
    struct tm t;
    // Now and the value are broken down under the same switch, so where the day begins depends on
    // the chosen zone.
    const struct tm now = Date_GetCurrentTm();
    const bool today = Date_BreakDown(GetArgReal(args, 0), &t) && t.tm_year == now.tm_year &&
                       t.tm_mon == now.tm_mon && t.tm_yday == now.tm_yday;
    result = RValue::Real(today ? 1 : 0);
}
MISC_BUILTIN(F_DateSetTimezone) {
    // Zero selects local time and any other number UTC, for every later call that reads the
    // switch; date values made earlier keep their numbers.
    Date_SetUseUTC(ArgInt(args, 0) != 0);
    result = RValue::Real(0);
}
MISC_BUILTIN(F_DateGetTimezone) {
    result = RValue::Real(DateState.useUTC ? 1 : 0);
}
