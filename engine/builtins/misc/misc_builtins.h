// The Misc family ("Misc.."): the built-ins that belong to no asset kind:
// events, external library calls, debug output and commands, alarms,
// variables by name, the clipboard, dates and the game speed.
#pragma once

#include "engine/runtime/rvalue.h"

class CInstance;

// Registers the family in its fixed order; the external library calls only
// when the runner was not started with "-steam".
void InitMiscFunctions();

// The switches of the debug commands (debug_event) that the collector reads
// when it is built (the bytecode machine keeps its own in its record).
struct CMiscDebugState {
    bool multithreadGC = false;  // "MultithreadGCOn" / "MultithreadGCOff"
};
extern CMiscDebugState MiscDebug;
// Back as at start (the collector's thread off).
void MiscDebug_Reset();

// Writes a debug message's text to the log console with one line break at
// the end; texts above 1024 bytes go in pieces of 1023 bytes.
void Misc_WriteDebugMessage(const char* text);

#define MISC_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Events (event_functions.cpp).
MISC_BUILTIN(F_EventInherited);      // event_inherited()
MISC_BUILTIN(F_EventPerform);        // event_perform(type, number)
MISC_BUILTIN(F_EventUser);           // event_user(n)
MISC_BUILTIN(F_EventPerformObject);  // event_perform_object(object, type, number)

// External library calls (external_functions.cpp).
MISC_BUILTIN(
    F_ExternalDefine);  // external_define(library, name, call type, result type, n, types...)
MISC_BUILTIN(F_ExternalCall);  // external_call(id, arguments...)
MISC_BUILTIN(F_ExternalFree);  // external_free(library)
MISC_BUILTIN(F_ExternalDefine0);
MISC_BUILTIN(F_ExternalDefine1);
MISC_BUILTIN(F_ExternalDefine2);
MISC_BUILTIN(F_ExternalDefine3);
MISC_BUILTIN(F_ExternalDefine4);
MISC_BUILTIN(F_ExternalDefine5);
MISC_BUILTIN(F_ExternalDefine6);
MISC_BUILTIN(F_ExternalDefine7);
MISC_BUILTIN(F_ExternalDefine8);
MISC_BUILTIN(F_ExternalCall0);
MISC_BUILTIN(F_ExternalCall1);
MISC_BUILTIN(F_ExternalCall2);
MISC_BUILTIN(F_ExternalCall3);
MISC_BUILTIN(F_ExternalCall4);
MISC_BUILTIN(F_ExternalCall5);
MISC_BUILTIN(F_ExternalCall6);
MISC_BUILTIN(F_ExternalCall7);
MISC_BUILTIN(F_ExternalCall8);

// Window, debug, alarms, speed and the names without effect here
// (misc_debug_functions.cpp).
MISC_BUILTIN(F_WindowHandle);
MISC_BUILTIN(F_WindowDevice);
MISC_BUILTIN(F_ShowDebugMessage);
MISC_BUILTIN(F_ShowDebugOverlay);
MISC_BUILTIN(F_DebugEvent);
MISC_BUILTIN(F_MiscNothing);
MISC_BUILTIN(F_AlarmSet);
MISC_BUILTIN(F_AlarmGet);
MISC_BUILTIN(F_GameSetSpeed);
MISC_BUILTIN(F_GameGetSpeed);

// Variables by name (misc_variable_functions.cpp).
MISC_BUILTIN(F_VariableGlobalExists);
MISC_BUILTIN(F_VariableGlobalGet);
MISC_BUILTIN(F_VariableGlobalSet);
MISC_BUILTIN(F_VariableInstanceExists);
MISC_BUILTIN(F_VariableInstanceGet);
MISC_BUILTIN(F_VariableInstanceSet);
MISC_BUILTIN(F_VariableInstanceGetNames);

// Dates (date_functions.cpp).
MISC_BUILTIN(F_DateCurrentDateTime);
MISC_BUILTIN(F_DateCreateDateTime);
MISC_BUILTIN(F_DateCreateDate);
MISC_BUILTIN(F_DateCreateTime);
MISC_BUILTIN(F_DateValidDateTime);
MISC_BUILTIN(F_DateValidDate);
MISC_BUILTIN(F_DateValidTime);
MISC_BUILTIN(F_DateIncYear);
MISC_BUILTIN(F_DateIncMonth);
MISC_BUILTIN(F_DateIncWeek);
MISC_BUILTIN(F_DateIncDay);
MISC_BUILTIN(F_DateIncHour);
MISC_BUILTIN(F_DateIncMinute);
MISC_BUILTIN(F_DateIncSecond);
MISC_BUILTIN(F_DateGetYear);
MISC_BUILTIN(F_DateGetMonth);
MISC_BUILTIN(F_DateGetWeek);
MISC_BUILTIN(F_DateGetDay);
MISC_BUILTIN(F_DateGetHour);
MISC_BUILTIN(F_DateGetMinute);
MISC_BUILTIN(F_DateGetSecond);
MISC_BUILTIN(F_DateGetWeekday);
MISC_BUILTIN(F_DateGetDayOfYear);
MISC_BUILTIN(F_DateGetHourOfYear);
MISC_BUILTIN(F_DateGetMinuteOfYear);
MISC_BUILTIN(F_DateGetSecondOfYear);
MISC_BUILTIN(F_DateYearSpan);
MISC_BUILTIN(F_DateMonthSpan);
MISC_BUILTIN(F_DateWeekSpan);
MISC_BUILTIN(F_DateDaySpan);
MISC_BUILTIN(F_DateHourSpan);
MISC_BUILTIN(F_DateMinuteSpan);
MISC_BUILTIN(F_DateSecondSpan);
MISC_BUILTIN(F_DateCompareDateTime);
MISC_BUILTIN(F_DateCompareDate);
MISC_BUILTIN(F_DateCompareTime);
MISC_BUILTIN(F_DateDateOf);
MISC_BUILTIN(F_DateTimeOf);
MISC_BUILTIN(F_DateDateTimeString);
MISC_BUILTIN(F_DateDateString);
MISC_BUILTIN(F_DateTimeString);
MISC_BUILTIN(F_DateDaysInMonth);
MISC_BUILTIN(F_DateDaysInYear);
MISC_BUILTIN(F_DateLeapYear);
MISC_BUILTIN(F_DateIsToday);
MISC_BUILTIN(F_DateSetTimezone);
MISC_BUILTIN(F_DateGetTimezone);
