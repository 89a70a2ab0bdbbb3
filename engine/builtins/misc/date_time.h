// Points in time as the date built-ins hold them: a real counting days since
// 30 December 1899 00:00, its fraction the time of day (25569 is 1 January
// 1970 00:00). Conversions go through the C library's calendar routines under
// one process-wide switch, local time (the start) or UTC. The current time
// comes from the engine's clock, so a virtual clock gives reproducible dates.
#pragma once

#include <cstdint>
#include <ctime>

// The date built-ins' record.
struct CDateState {
    bool useUTC = false;  // date_set_timezone: false local time, true UTC
};
extern CDateState DateState;
// Back to local time.
void Date_Reset();

// The current time broken down under the switch (the current_* variables).
struct tm Date_GetCurrentTm();
void Date_SetUseUTC(bool utc);

// The value of a whole number of seconds since 1970: (t + 0.5) / 86400 + 25569.
// The half second is part of every value the built-ins make.
double Date_FromSeconds(int64_t seconds);
// The seconds of a value, truncated toward zero.
int64_t Date_ToSeconds(double value);
// The value broken down under the switch (utc forces UTC); false when the C
// library cannot break it down.
bool Date_BreakDown(double value, struct tm* out);
bool Date_BreakDownUTC(double value, struct tm* out);
// 1 January 1900 is year 1900 (not a leap year), 2000 is a leap year.
bool Date_IsLeapYear(int64_t year);
int32_t Date_DaysInMonth(int32_t month0, int64_t year);
// The text of a value by strftime's format in the user's locale, at most
// 1023 bytes, into buffer (1024 bytes); "invalid time" when the value cannot
// be broken down. The locale is the environment's, taken per call without
// touching the process-wide locale.
void Date_Format(double value, const char* format, char* buffer);
