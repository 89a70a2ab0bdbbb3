// The date built-ins with the time zone fixed: the 1899-12-30 day count with
// its half second, the local/UTC switch, invalid and leap dates, month
// arithmetic, week and day-of-year rules, spans and comparisons, and texts.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/builtins/misc/misc_builtins_fixture.h"
#include "tests/common/engine_clock.h"

namespace {

using DateBuiltins = MiscBuiltinsTest;

// Half a second as a fraction of a day, about 5.79e-6. The checks that add it tolerate far less
// (1e-9 of a day is under 0.1 ms), so they fail if a created date comes back as the bare day
// count.
constexpr double kHalfSecond = 0.5 / 86400.0;

// Where 25569 comes from: with 1899-12-30 as day 0, 1900-01-01 is day 2, and the 70 years up to
// 1970 hold 70 * 365 + 17 leap days = 25567 days.
TEST_F(DateBuiltins, TheEpochIsDay25569PlusHalfASecond) {
    CallBuiltin("date_set_timezone", {N(1)});
    const double epoch = MakeDate(1970, 1, 1);
    EXPECT_DOUBLE_EQ(epoch, 25569.0 + kHalfSecond);
    EXPECT_EQ(Number("date_get_year", {N(epoch)}), 1970);
    EXPECT_EQ(Number("date_get_month", {N(epoch)}), 1);
    EXPECT_EQ(Number("date_get_day", {N(epoch)}), 1);
    EXPECT_EQ(Number("date_get_second", {N(epoch)}), 0);
    EXPECT_EQ(Number("date_get_weekday", {N(epoch)}), 4);  // a Thursday
    // A year below 1900 counts as 1900; a time alone lies on day 1 in UTC.
    EXPECT_EQ(Number("date_get_year", {N(MakeDate(1800, 1, 1))}), 1900);
    // Six hours are a quarter of a day, which on day 1 gives 1.25.
    EXPECT_NEAR(Number("date_create_time", {N(6), N(0), N(0)}), 1.25 + kHalfSecond, 1e-9);
    // 36526 is 25569 plus the 10957 days from 1970 to the end of 1999, seven of which are leap
    // days.
    EXPECT_NEAR(Number("date_create_date", {N(2000), N(1), N(1)}), 36526.0 + kHalfSecond, 1e-9);
    // date_create_date takes a year below 1900 as it is.
    EXPECT_EQ(Number("date_get_year", {N(Number("date_create_date", {N(1800), N(6), N(1)}))}), 1800);
}

// A date value is an instant. The switch matters when fields are turned into a value and when a
// value is broken into fields, not for the number in between, so the same `local` reads as hour 17
// under UTC and as 12 after switching back.
TEST_F(DateBuiltins, TheSwitchChoosesLocalTimeOrUtc) {
    // A POSIX rule: standard time is five hours behind UTC, and summer time runs from the second
    // Sunday of March to the first Sunday of November. January and July therefore have different
    // offsets.
    SetZone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(Number("date_get_timezone"), 0);
    EXPECT_EQ(Number("date_set_timezone", {N(0)}), 0);
    const double local = MakeDate(2021, 1, 15, 12, 0, 0);  // 17:00 UTC
    CallBuiltin("date_set_timezone", {N(1)});
    EXPECT_EQ(Number("date_get_timezone"), 1);
    EXPECT_EQ(Number("date_get_hour", {N(local)}), 17);
    const double utc = MakeDate(2021, 1, 15, 12, 0, 0);
    // The same fields taken as local time name a later instant than when taken as UTC, by
    // January's five hours.
    EXPECT_NEAR(local - utc, 5.0 / 24.0, 1e-9);
    // The increments work in UTC whatever the switch.
    const double incUtc = Number("date_inc_hour", {N(utc), N(3)});
    CallBuiltin("date_set_timezone", {N(0)});
    EXPECT_EQ(Number("date_get_hour", {N(local)}), 12);
    EXPECT_DOUBLE_EQ(Number("date_inc_hour", {N(utc), N(3)}), incUtc);
    // Summer time: noon in July is 16:00 UTC.
    const double july = MakeDate(2021, 7, 1, 12, 0, 0);
    // `july` has to be made before this line, while the switch is still at local time; made after
    // it, noon would read back as 12.
    CallBuiltin("date_set_timezone", {N(7)});  // any non-zero zone is UTC
    EXPECT_EQ(Number("date_get_hour", {N(july)}), 16);
}

TEST_F(DateBuiltins, ValidityFollowsTheCalendar) {
    // 1969-12-31 is a real calendar day but expected to be invalid, as validity starts at
    // 1970-01-01. 2000 is a leap year because 400 divides it; 2100 is not, because 100 divides it
    // and 400 does not.
    struct Case {
        int y, m, d;
        double valid;
    } dates[] = {{1969, 12, 31, 0}, {1970, 1, 1, 1},  {2000, 2, 29, 1}, {2100, 2, 29, 0},
                 {2024, 2, 29, 1},  {2023, 2, 29, 0}, {2023, 4, 31, 0}, {2023, 13, 1, 0},
                 {2023, 0, 1, 0},   {-5, 1, 1, 0},    {2023, 12, 0, 0}};
    for (const Case& c : dates)
        EXPECT_EQ(Number("date_valid_date", {N(c.y), N(c.m), N(c.d)}), c.valid)
            << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(Number("date_valid_time", {N(23), N(59), N(59)}), 1);
    EXPECT_EQ(Number("date_valid_time", {N(24), N(0), N(0)}), 0);
    EXPECT_EQ(Number("date_valid_time", {N(-1), N(0), N(0)}), 0);
    EXPECT_EQ(Number("date_valid_time", {N(0), N(60), N(0)}), 0);
    // The combined check needs both halves: the next two lines spoil first the date alone (30
    // February), then the time alone (second 60).
    EXPECT_EQ(Number("date_valid_datetime", {N(2000), N(2), N(29), N(23), N(0), N(0)}), 1);
    EXPECT_EQ(Number("date_valid_datetime", {N(2000), N(2), N(30), N(23), N(0), N(0)}), 0);
    EXPECT_EQ(Number("date_valid_datetime", {N(2000), N(2), N(29), N(0), N(0), N(60)}), 0);
}

// The error belongs to the conversion's -1 result, not to early dates as such: other tests here
// build dates in 1900 and read them back or use them.
TEST_F(DateBuiltins, ADateBefore1970IsAnErrorAndAnOverflowNormalises) {
    CallBuiltin("date_set_timezone", {N(1)});
    // 31 December 1969 23:59:59 UTC is the second the C library reports as -1.
    MakeDate(1969, 12, 31, 23, 59, 59);
    EXPECT_TRUE(Raised("invalid date conversion - dates earlier than 1 Jan 1970"));
    const double thirteenth = MakeDate(2020, 13, 1);
    // The overflowing month must not report the error that the 1969 date did; month 13 of 2020
    // becomes January 2021.
    EXPECT_FALSE(Raised("invalid date"));
    EXPECT_EQ(Number("date_get_year", {N(thirteenth)}), 2021);
    EXPECT_EQ(Number("date_get_month", {N(thirteenth)}), 1);
    EXPECT_EQ(Number("date_get_day", {N(MakeDate(2020, 3, 0))}), 29);  // leap February's last
}

// Adding a month raises the month field and keeps the day, and the excess days then spill over. 31
// January plus one month is "31 February": 3 March in 2023 with its 28 days, 2 March in leap year
// 2024.
TEST_F(DateBuiltins, MonthArithmeticNormalisesPastTheMonthEnd) {
    CallBuiltin("date_set_timezone", {N(1)});
    const double plain = Number("date_inc_month", {N(MakeDate(2023, 1, 31)), N(1)});
    EXPECT_EQ(Number("date_get_month", {N(plain)}), 3);
    EXPECT_EQ(Number("date_get_day", {N(plain)}), 3);
    const double leap = Number("date_inc_month", {N(MakeDate(2024, 1, 31)), N(1)});
    EXPECT_EQ(Number("date_get_month", {N(leap)}), 3);
    EXPECT_EQ(Number("date_get_day", {N(leap)}), 2);
    // 29 February 2025 does not exist either; the spill into March stays within 2025.
    EXPECT_EQ(
        Number("date_get_year", {N(Number("date_inc_year", {N(MakeDate(2024, 2, 29)), N(1)}))}),
        2025);
    // Both sides carry the same half second, as an increment moves the value without adding
    // another, so they can be compared directly.
    EXPECT_DOUBLE_EQ(Number("date_inc_week", {N(MakeDate(2023, 1, 1)), N(2)}),
                     MakeDate(2023, 1, 15));
    EXPECT_DOUBLE_EQ(Number("date_inc_day", {N(MakeDate(2023, 12, 31)), N(1)}),
                     MakeDate(2024, 1, 1));
    // A negative amount steps back, here across both the day and the year boundary.
    EXPECT_DOUBLE_EQ(Number("date_inc_second", {N(MakeDate(2023, 1, 1)), N(-1)}),
                     MakeDate(2022, 12, 31, 23, 59, 59));
    EXPECT_DOUBLE_EQ(Number("date_inc_minute", {N(MakeDate(2023, 1, 1)), N(90)}),
                     MakeDate(2023, 1, 1, 1, 30, 0));
}

// The day of the year counts from 1, and the week matches that day divided by 7 and rounded down:
// 6 January gives 0, 7 January already 1. Hours, minutes and seconds of the year count from 0.
TEST_F(DateBuiltins, WeekAndDayOfYearCountFromTheFirstOfJanuary) {
    CallBuiltin("date_set_timezone", {N(1)});
    EXPECT_EQ(Number("date_get_week", {N(MakeDate(2023, 1, 6))}), 0);
    EXPECT_EQ(Number("date_get_week", {N(MakeDate(2023, 1, 7))}), 1);
    EXPECT_EQ(Number("date_get_day_of_year", {N(MakeDate(2023, 1, 1))}), 1);
    EXPECT_EQ(Number("date_get_day_of_year", {N(MakeDate(2024, 12, 31))}), 366);
    EXPECT_EQ(Number("date_get_day_of_year", {N(MakeDate(2023, 12, 31))}), 365);
    EXPECT_EQ(Number("date_get_day_of_year", {N(MakeDate(2023, 3, 1))}), 60);
    EXPECT_EQ(Number("date_get_hour_of_year", {N(MakeDate(2023, 1, 1, 5, 30, 0))}), 5);
    // One full day of 1440 minutes plus one minute.
    EXPECT_EQ(Number("date_get_minute_of_year", {N(MakeDate(2023, 1, 2, 0, 1, 0))}), 1441);
    EXPECT_EQ(Number("date_get_second_of_year", {N(MakeDate(2023, 1, 1, 0, 0, 7))}), 7);
    // Before year 0 every count of the year is 0.
    const double ancient = -800000;  // about 2190 years before 1899
    // Guards the loop below: its zeros show the rule for negative years only if this value really
    // breaks down to one.
    ASSERT_LT(Number("date_get_year", {N(ancient)}), 0);
    for (const char* name : {"date_get_week", "date_get_day_of_year", "date_get_hour_of_year",
                             "date_get_minute_of_year", "date_get_second_of_year"})
        EXPECT_EQ(Number(name, {N(ancient)}), 0) << name;
}

// Plain numbers serve as dates here, so neither the half second nor the time zone enters the
// results.
TEST_F(DateBuiltins, SpansComparisonsAndParts) {
    EXPECT_DOUBLE_EQ(Number("date_day_span", {N(10.5), N(12)}), 1.5);
    // The later date comes first, yet the span is positive: 1.5 days are 36 hours.
    EXPECT_DOUBLE_EQ(Number("date_hour_span", {N(12), N(10.5)}), 36);
    EXPECT_DOUBLE_EQ(Number("date_week_span", {N(0), N(14)}), 2);
    // A year counts as 365.25 days and a month as a twelfth of that, whatever the calendar says.
    EXPECT_DOUBLE_EQ(Number("date_year_span", {N(0), N(365.25)}), 1);
    EXPECT_DOUBLE_EQ(Number("date_month_span", {N(0), N(365.25)}), 12);
    EXPECT_DOUBLE_EQ(Number("date_minute_span", {N(0), N(1)}), 1440);
    EXPECT_DOUBLE_EQ(Number("date_second_span", {N(0), N(1)}), 86400);
    EXPECT_EQ(Number("date_compare_datetime", {N(2), N(1)}), 1);
    EXPECT_EQ(Number("date_compare_datetime", {N(1), N(2)}), -1);
    EXPECT_EQ(Number("date_compare_datetime", {N(2), N(2)}), 0);
    // Only the whole days are compared, so 10.9 and 10.1 are equal; the time comparison below
    // ignores the days and compares 0.9 with 0.1.
    EXPECT_EQ(Number("date_compare_date", {N(10.9), N(10.1)}), 0);
    EXPECT_EQ(Number("date_compare_time", {N(10.9), N(11.1)}), 1);
    // The fraction is -0.25, which is below 0.1. Compared by size alone, 0.25 would be the greater
    // and the result 1.
    EXPECT_EQ(Number("date_compare_time", {N(-10.25), N(10.1)}), -1);  // with the date's sign
    EXPECT_DOUBLE_EQ(Number("date_date_of", {N(10.75)}), 10);
    EXPECT_DOUBLE_EQ(Number("date_time_of", {N(10.75)}), 0.75);
    EXPECT_DOUBLE_EQ(Number("date_time_of", {N(-10.25)}), -0.25);
}

TEST_F(DateBuiltins, CalendarFacts) {
    CallBuiltin("date_set_timezone", {N(1)});
    EXPECT_EQ(Number("date_days_in_year", {N(MakeDate(1900, 6, 1))}), 365);
    EXPECT_EQ(Number("date_days_in_year", {N(MakeDate(2000, 6, 1))}), 366);
    EXPECT_EQ(Number("date_leap_year", {N(MakeDate(2024, 6, 1))}), 1);
    EXPECT_EQ(Number("date_leap_year", {N(MakeDate(2100, 6, 1))}), 0);
    EXPECT_EQ(Number("date_days_in_month", {N(MakeDate(2024, 2, 10))}), 29);
    EXPECT_EQ(Number("date_days_in_month", {N(MakeDate(2023, 2, 10))}), 28);
    EXPECT_EQ(Number("date_days_in_month", {N(MakeDate(2023, 4, 10))}), 30);
    // A value no calendar can hold cannot be broken down.
    EXPECT_EQ(Number("date_days_in_month", {N(1e300)}), 0);
    // The fallback differs by function: a common year's 365 here, and -1 or 0 in the checks around
    // it.
    EXPECT_EQ(Number("date_days_in_year", {N(1e300)}), 365);
    EXPECT_EQ(Number("date_get_year", {N(1e300)}), -1);
    EXPECT_EQ(Number("date_get_week", {N(1e300)}), -1);
    EXPECT_EQ(Number("date_get_day_of_year", {N(1e300)}), 0);
    EXPECT_EQ(Number("date_inc_day", {N(1e300), N(1)}), -1);
    EXPECT_EQ(Text("date_date_string", {N(1e300)}), "invalid time");
}

TEST_F(DateBuiltins, TheCurrentDateComesFromTheEngineClock) {
    // 2021-03-04 05:06:07 UTC on a virtual clock.
    UseClock<VirtualClock>(int64_t{1614834367} * 1000000);
    CallBuiltin("date_set_timezone", {N(1)});
    const double now = Number("date_current_datetime");
    // All three built-ins give the full instant; neither the date nor the time form cuts off the
    // other part.
    EXPECT_DOUBLE_EQ(now, Number("date_current_date"));
    EXPECT_DOUBLE_EQ(now, Number("date_current_time"));
    EXPECT_DOUBLE_EQ(now, MakeDate(2021, 3, 4, 5, 6, 7));
    EXPECT_EQ(Number("date_is_today", {N(MakeDate(2021, 3, 4, 23, 0, 0))}), 1);
    // The month and day match the clock and only the year differs, so comparing without the year
    // would fail here.
    EXPECT_EQ(Number("date_is_today", {N(MakeDate(2020, 3, 4, 5, 0, 0))}), 0);
    const struct tm current = Date_GetCurrentTm();
    EXPECT_EQ(current.tm_hour, 5);
    // POSIX offsets count westwards, so -9 means nine hours ahead of UTC: hour 5 becomes 14, for
    // the clock's own fields and for the stored value alike.
    SetZone("JST-9");
    CallBuiltin("date_set_timezone", {N(0)});
    EXPECT_EQ(Date_GetCurrentTm().tm_hour, 14);
    EXPECT_EQ(Number("date_get_hour", {N(now)}), 14);
    UseSystemClock();
}

TEST_F(DateBuiltins, TextsUseTheCLocaleFormsWithoutChangingTheProcessLocale) {
    CallBuiltin("date_set_timezone", {N(1)});
    const double d = MakeDate(2021, 3, 4, 5, 6, 7);
    // The tests run with the C (or POSIX) environment locale.
    EXPECT_EQ(Text("date_date_string", {N(d)}), "03/04/21");
    EXPECT_EQ(Text("date_time_string", {N(d)}), "05:06:07");
    // The C locale pads the day of the month with a space to two characters, hence the two spaces
    // before the 4.
    EXPECT_EQ(Text("date_datetime_string", {N(d)}), "Thu Mar  4 05:06:07 2021");
}

}  // namespace
