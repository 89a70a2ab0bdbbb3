// Wrapper objects of primitives: Boolean, Number and String objects holding
// their primitive in the internal property "[[PrimitiveValue]]".
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

ZKObjectBase* JS_NewBooleanWrapper(bool value);
ZKObjectBase* JS_NewNumberWrapper(double value);
// A String wrapper of a string value: "[[PrimitiveValue]]" and "length",
// the number of UTF-16 units of the text.
ZKObjectBase* JS_NewStringWrapper(const RValue* text);

// The number of UTF-16 units of a UTF-8 text (four-byte characters count two).
int32_t JS_Utf16Length(const char* text);

// Construct hooks (and call bodies) of Boolean, Number and String.
void JS_CreateBooleanObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_CreateNumberObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_CreateStringObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
