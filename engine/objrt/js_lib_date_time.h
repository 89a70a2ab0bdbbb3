// The calendar arithmetic of Date time values, the text forms Date reads and
// writes, and the current time.
//
// A time value is a double counting milliseconds since 1970-01-01T00:00:00
// UTC; NaN is an invalid date. There is no time zone: every field is UTC.
// The fields of a time are derived with floor division, so a time before
// 1970 has non-negative hours, minutes, seconds and milliseconds within its
// day (one millisecond before 1970 is 1969-12-31T23:59:59.999).
#pragma once

#include <cstdint>

constexpr double JS_MS_PER_DAY = 86400000.0;
constexpr double JS_MS_PER_HOUR = 3600000.0;
constexpr double JS_MS_PER_MINUTE = 60000.0;
constexpr double JS_MS_PER_SECOND = 1000.0;
// The largest magnitude a clipped time value may have.
constexpr double JS_MAX_TIME_VALUE = 8.64e15;

double JSDate_Day(double t);
double JSDate_DaysInYear(double year);
double JSDate_DayFromYear(double year);
double JSDate_TimeFromYear(double year);
// The largest whole year whose start is at or before t (t finite).
double JSDate_YearFromTime(double t);
bool JSDate_InLeapYear(double t);
double JSDate_DayWithinYear(double t);
// 0 (January) … 11.
double JSDate_MonthFromTime(double t);
// 1 … 31.
double JSDate_DateFromTime(double t);
double JSDate_HourFromTime(double t);
double JSDate_MinFromTime(double t);
double JSDate_SecFromTime(double t);
double JSDate_MsFromTime(double t);

// NaN when an argument is not finite; the parts are floored.
double JSDate_MakeTime(double hour, double minute, double second, double ms);
// The day number of the date; a month outside 0 … 11 moves the year.
double JSDate_MakeDay(double year, double month, double date);
double JSDate_MakeDate(double day, double time);
// NaN when t is not finite or beyond JS_MAX_TIME_VALUE; else floor(t).
double JSDate_TimeClip(double t);
// A year argument from 0 to 99 names a year of the 1900s.
double JSDate_FullYear(double year);

// The time value of "YYYY[-MM[-DD[THH[:mm[:ss[.sss[(+|-)hh[:mm]]]]]]]]":
// each field is read only when the one before it was complete and the first
// mismatch leaves the rest at their defaults; an offset is read only after
// the milliseconds. A text that does not start with four digits gives 0.
// Not clipped.
double JSDate_Parse(const char* text);

// "YYYY-MM-DDTHH:mm:ss.sssZ" of a clipped time value (years outside 0 … 9999
// as a sign and six digits); false, with nothing written, for a time value
// that is not finite or beyond JS_MAX_TIME_VALUE.
constexpr int JS_ISO_TEXT_SIZE = 64;
bool JSDate_FormatIso(double t, char (&buffer)[JS_ISO_TEXT_SIZE]);

// The current time value: whole seconds of the engine clock's wall time.
double JSDate_Now();
