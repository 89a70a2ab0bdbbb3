// The global built-in variables of time, the current event, errors and the
// remaining fixed facts. All time variables are read-only.
#include <ctime>

#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/builtins/misc/date_time.h"
#include "engine/data/font.h"
#include "engine/graphics/display_state.h"
#include "engine/run/run_state.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/event_info.h"

namespace {

using I = CInstance;
using V = const RValue;

// The C library's tm_year counts years from 1900, so 124 stands for 2024.
constexpr int32_t kFirstYear = 1900;
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

// [time] ---------------------------------------------------------------------

bool Get_Fps(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.fps);
}
bool Get_FpsReal(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, DisplayState.fpsReal);
}
bool Get_CurrentTime(I*, uint32_t, RValue* o) {
    // The division comes before the cast to double, so part milliseconds are dropped: 1999
    // microseconds read as 1.
    return BuiltinResult(o, static_cast<double>(Timing_Time() / kMicrosecondsPerMillisecond));
}

// The field reader is a template argument, so each use becomes a plain function with the getter
// signature that the table takes. The clock is asked anew at each read, so a script reading hour
// and then minute can get values from either side of a change of hour.
template <int (*Field)(const struct tm&)>
bool Get_Date(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Field(Date_GetCurrentTm()));
}
int Year(const struct tm& t) {
    return t.tm_year + kFirstYear;
}
int Month(const struct tm& t) {
    // tm_mon runs from 0 to 11, so January reads as 1. The day of the month already starts at 1
    // and needs no such step.
    return t.tm_mon + 1;
}
int Day(const struct tm& t) {
    return t.tm_mday;
}
int Weekday(const struct tm& t) {
    // Passed on unchanged: 0 is Sunday and 6 is Saturday.
    return t.tm_wday;
}
int Hour(const struct tm& t) {
    return t.tm_hour;
}
int Minute(const struct tm& t) {
    return t.tm_min;
}
int Second(const struct tm& t) {
    return t.tm_sec;
}

// [events, errors and the rest] ----------------------------------------------

bool Get_EventType(I*, uint32_t, RValue* o) {
    // The event getters read the shared event state at the moment of the call, so their results
    // change as other events run.
    return BuiltinResult(o, EventState.current.eventType);
}
bool Get_EventNumber(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, EventState.current.eventSubtype);
}
bool Get_EventObject(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, EventState.current.objectIndex);
}
bool Get_EventAction(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, EventState.actionNumber);
}
bool Get_SecureMode(I*, uint32_t, RValue* o) {
    // A fixed answer; no state is consulted.
    return BuiltinResult(o, 0);
}

bool Get_ErrorOccurred(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Error_Occurred() ? 1 : 0);
}
// 0.5 and above (and NaN) set the flag.
bool Set_ErrorOccurred(I*, uint32_t, V* v) {
    // The negated form matters: a comparison with NaN is false, so NaN sets the flag here, while a
    // plain test for 0.5 or more would clear it.
    Error_SetOccurred(!(BuiltinValue_Real(v) < 0.5));
    return true;
}

bool Get_ErrorLast(I*, uint32_t, RValue* o) {
    RefString* text = Error_LastText();
    // With no error text recorded the result is a string without text, not undefined.
    if (!text) return BuiltinText(o, nullptr);
    MakeStringValueFromRef(o, text);
    return true;
}
bool Set_ErrorLast(I*, uint32_t, V* v) {
    // This hands over one reference that must be released here. A string value shares its own
    // record, while a number arrives as its text form.
    RefString* shared = Builtin_CaptionString(v);
    RValue text;
    // Without a string record, text stays as constructed and is passed on like that.
    if (shared) {
        MakeStringValueFromRef(&text, shared);
        // The release comes after the value has been made from the string, since the value then
        // keeps it alive. Leaving it out would leak one reference at each write.
        shared->Release();
    }
    Error_SetLastText(&text);
    return true;
}

bool Get_ApplicationSurface(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, DisplayState.applicationSurface);
}

// The result is a 64-bit integer value, unlike the other numbers here, which are returned as
// reals.
bool Get_FontTexturePageSize(I*, uint32_t, RValue* o) {
    *o = RValue::Int64(Font_GetTexturePageSize());
    return true;
}
bool Set_FontTexturePageSize(I*, uint32_t, V* v) {
    // GetArgInt32 reads from an argument list, so a local copy stands in as a list of one, with
    // the value at position 0; the caller's value is const and stays untouched.
    RValue argument = *v;
    Font_SetTexturePageSize(GetArgInt32(&argument, 0));
    return true;
}

}  // namespace

// As in the other families, the order of these calls fixes the order of the table, so keep it when
// adding rows.
void RegisterTimeAndEventVariables() {
    AddBuiltinVariable("fps", Get_Fps, nullptr, false);
    AddBuiltinVariable("fps_real", Get_FpsReal, nullptr, false);
    AddBuiltinVariable("current_time", Get_CurrentTime, nullptr, false);
    AddBuiltinVariable("current_year", Get_Date<Year>, nullptr, false);
    AddBuiltinVariable("current_month", Get_Date<Month>, nullptr, false);
    AddBuiltinVariable("current_day", Get_Date<Day>, nullptr, false);
    AddBuiltinVariable("current_weekday", Get_Date<Weekday>, nullptr, false);
    AddBuiltinVariable("current_hour", Get_Date<Hour>, nullptr, false);
    AddBuiltinVariable("current_minute", Get_Date<Minute>, nullptr, false);
    AddBuiltinVariable("current_second", Get_Date<Second>, nullptr, false);

    AddBuiltinVariable("event_type", Get_EventType, nullptr, false);
    AddBuiltinVariable("event_number", Get_EventNumber, nullptr, false);
    AddBuiltinVariable("event_object", Get_EventObject, nullptr, false);
    AddBuiltinVariable("event_action", Get_EventAction, nullptr, false);
    AddBuiltinVariable("secure_mode", Get_SecureMode, nullptr, false);
    AddBuiltinVariable("error_occurred", Get_ErrorOccurred, Set_ErrorOccurred, true);
    AddBuiltinVariable("error_last", Get_ErrorLast, Set_ErrorLast, true);
    AddBuiltinVariable("application_surface", Get_ApplicationSurface, nullptr, false);
    AddBuiltinVariable("font_texture_page_size", Get_FontTexturePageSize, Set_FontTexturePageSize,
                       false);
}
