// The Date constructor, its functions and Date.prototype. A Date object is a
// plain object of class "Date" over Date.prototype whose internal property
// "[[PrimitiveValue]]" (attributes 0) holds its time value.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// Makes Date.prototype (toISOString and the members this runtime answers
// with ReferenceError "unimplemented function") and the Date constructor
// with now, UTC and parse, and binds "Date" on the global object.
void JS_InitDate();

// A new Date object holding the time value.
ZKObjectBase* JS_NewDateObject(double timeValue);

// Date called: the text of the Date object the arguments would construct.
void JS_DateCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Date's Construct hook: none, one value or the components year, month[,
// date[, hours[, minutes[, seconds[, ms]]]]] (taken as UTC).
void JS_DateConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_DateNow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_DateUTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_DateParse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_DateToISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
