// The current date for the time built-in variables (stand-in until the date
// built-ins are built in this folder).
#pragma once

#include <ctime>

// The current time broken down as local time, or as UTC when the date
// built-ins chose it.
struct tm Date_GetCurrentTm();
// The date built-ins' time-zone choice (local at start).
void Date_SetUseUTC(bool utc);
