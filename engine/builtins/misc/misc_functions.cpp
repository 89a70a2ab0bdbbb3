// InitMiscFunctions: the Misc family in its registration order. Names that
// answer alike (the three current dates, the names without effect here) each
// have a function of their own: the family names no aliases.
#include "engine/builtins/misc/misc_builtins.h"
#include "engine/builtins/common/own_function.h"
#include "engine/runtime/command_line.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/stack_trace.h"

namespace {

// One registration record. The argument count has to agree with what the function reads, because
// the fixed-count functions index args without looking at argc: F_EventPerformObject reads args[0]
// to args[2], so its row says 3.
struct Row {
    const char* name;
    BuiltinFunction function;
    // -1 marks a built-in that takes a varying number of arguments and checks argc itself, as
    // F_ExternalDefine and F_ExternalCall do.
    int argumentCount;
    // Handed on unchanged as the last argument of AddBuiltinFunction; a row that leaves it out
    // registers with false.
    bool flag = false;
};

// Adds the rows from first to last, so a row's place in its table is its place in the registration
// order. The array arrives as a plain pointer, hence the separate count.
void Register(const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i)
        AddBuiltinFunction(rows[i].name, rows[i].function, rows[i].argumentCount, rows[i].flag);
}

}  // namespace

// Runs after the command line has been read, since the steam setting decides here, once per call,
// which names are added. The tables are static and their names are literals, so the pointers
// passed on stay valid after the return.
void InitMiscFunctions() {
    // The external rows follow the templates behind them. DefineTyped<N> reads library, name, N
    // argument types and the result type, so external_define1 to external_define4 take N + 3
    // arguments: 7 for N = 4. DefineReals<N> reads no argument types, so external_define0 and
    // external_define5 to external_define8 take 3 whatever N is. CallFixed<N> reads the id and N
    // values, so external_call8 takes 9.
    static const Row kEvents[] = {
        {"event_inherited", F_EventInherited, 0},
        {"event_perform", F_EventPerform, 2},
        {"event_user", F_EventUser, 1},
        {"event_perform_object", F_EventPerformObject, 3},
    };
    // A Steam build leaves the native calls out.
    static const Row kExternal[] = {
        {"external_define", F_ExternalDefine, -1, true},
        {"external_call", F_ExternalCall, -1, true},
        {"external_free", F_ExternalFree, 1, true},
        {"external_define0", F_ExternalDefine0, 3, true},
        {"external_call0", F_ExternalCall0, 1, true},
        {"external_define1", F_ExternalDefine1, 4, true},
        {"external_call1", F_ExternalCall1, 2, true},
        {"external_define2", F_ExternalDefine2, 5, true},
        {"external_call2", F_ExternalCall2, 3, true},
        {"external_define3", F_ExternalDefine3, 6, true},
        {"external_call3", F_ExternalCall3, 4, true},
        {"external_define4", F_ExternalDefine4, 7, true},
        {"external_call4", F_ExternalCall4, 5, true},
        {"external_define5", F_ExternalDefine5, 3, true},
        {"external_call5", F_ExternalCall5, 6, true},
        {"external_define6", F_ExternalDefine6, 3, true},
        {"external_call6", F_ExternalCall6, 7, true},
        {"external_define7", F_ExternalDefine7, 3, true},
        {"external_call7", F_ExternalCall7, 8, true},
        {"external_define8", F_ExternalDefine8, 3, true},
        {"external_call8", F_ExternalCall8, 9, true},
    };
    // Registered with or without the external calls. The program, title and clipboard names run
    // F_MiscNothing, which leaves the result as the caller prepared it. debug_get_callstack is the
    // one function here that misc_builtins.h does not declare.
    static const Row kRest[] = {
        {"window_handle", F_WindowHandle, 0},
        {"window_device", F_WindowDevice, 0},
        {"show_debug_message", F_ShowDebugMessage, 1},
        {"show_debug_overlay", F_ShowDebugOverlay, 1},
        {"debug_event", F_DebugEvent, 1},
        {"debug_get_callstack", debug_get_callstack, 0},
        {"set_program_priority", OWN(F_MiscNothing), 1},
        {"set_application_title", OWN(F_MiscNothing), 1},
        {"alarm_set", F_AlarmSet, 2},
        {"alarm_get", F_AlarmGet, 1},
        {"variable_global_exists", F_VariableGlobalExists, 1},
        {"variable_global_get", F_VariableGlobalGet, 1},
        {"variable_global_set", F_VariableGlobalSet, 2},
        {"variable_instance_exists", F_VariableInstanceExists, 2},
        {"variable_instance_get", F_VariableInstanceGet, 2},
        {"variable_instance_set", F_VariableInstanceSet, 3},
        {"variable_instance_get_names", F_VariableInstanceGetNames, 1},
        {"clipboard_has_text", OWN(F_MiscNothing), 0},
        {"clipboard_set_text", OWN(F_MiscNothing), 1},
        {"clipboard_get_text", OWN(F_MiscNothing), 0},
        {"date_current_datetime", OWN(F_DateCurrentDateTime), 0},
        {"date_current_date", OWN(F_DateCurrentDateTime), 0},
        {"date_current_time", OWN(F_DateCurrentDateTime), 0},
        {"date_create_datetime", F_DateCreateDateTime, 6},
        {"date_create_date", F_DateCreateDate, 3},
        {"date_create_time", F_DateCreateTime, 3},
        {"date_valid_datetime", F_DateValidDateTime, 6},
        {"date_valid_date", F_DateValidDate, 3},
        {"date_valid_time", F_DateValidTime, 3},
        {"date_inc_year", F_DateIncYear, 2},
        {"date_inc_month", F_DateIncMonth, 2},
        {"date_inc_week", F_DateIncWeek, 2},
        {"date_inc_day", F_DateIncDay, 2},
        {"date_inc_hour", F_DateIncHour, 2},
        {"date_inc_minute", F_DateIncMinute, 2},
        {"date_inc_second", F_DateIncSecond, 2},
        {"date_get_year", F_DateGetYear, 1},
        {"date_get_month", F_DateGetMonth, 1},
        {"date_get_week", F_DateGetWeek, 1},
        {"date_get_day", F_DateGetDay, 1},
        {"date_get_hour", F_DateGetHour, 1},
        {"date_get_minute", F_DateGetMinute, 1},
        {"date_get_second", F_DateGetSecond, 1},
        {"date_get_weekday", F_DateGetWeekday, 1},
        {"date_get_day_of_year", F_DateGetDayOfYear, 1},
        {"date_get_hour_of_year", F_DateGetHourOfYear, 1},
        {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1},
        {"date_get_second_of_year", F_DateGetSecondOfYear, 1},
        {"date_year_span", F_DateYearSpan, 2},
        {"date_month_span", F_DateMonthSpan, 2},
        {"date_week_span", F_DateWeekSpan, 2},
        {"date_day_span", F_DateDaySpan, 2},
        {"date_hour_span", F_DateHourSpan, 2},
        {"date_minute_span", F_DateMinuteSpan, 2},
        {"date_second_span", F_DateSecondSpan, 2},
        {"date_compare_datetime", F_DateCompareDateTime, 2},
        {"date_compare_date", F_DateCompareDate, 2},
        {"date_compare_time", F_DateCompareTime, 2},
        {"date_date_of", F_DateDateOf, 1},
        {"date_time_of", F_DateTimeOf, 1},
        {"date_datetime_string", F_DateDateTimeString, 1},
        {"date_date_string", F_DateDateString, 1},
        {"date_time_string", F_DateTimeString, 1},
        {"date_days_in_month", F_DateDaysInMonth, 1},
        {"date_days_in_year", F_DateDaysInYear, 1},
        {"date_leap_year", F_DateLeapYear, 1},
        {"date_is_today", F_DateIsToday, 1},
        {"date_set_timezone", F_DateSetTimezone, 1},
        {"date_get_timezone", F_DateGetTimezone, 0},
        {"game_set_speed", F_GameSetSpeed, 2, true},
        {"game_get_speed", F_GameGetSpeed, 2, true},
    };
    // std::size takes the count from the array itself, so a row added to a table is registered
    // without another edit.
    Register(kEvents, std::size(kEvents));
    // With steam set, the 21 external names are not registered at all, and every row of kRest is
    // added 21 calls earlier. Code that relies on a position in the registration order has to
    // allow for both cases.
    if (!CommandLine_Settings().steam) Register(kExternal, std::size(kExternal));
    Register(kRest, std::size(kRest));
}
