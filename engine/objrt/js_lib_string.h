// The String library of the script object runtime: the String constructor's
// fromCharCode, the String.prototype members, the index properties of String
// wrappers, and the RegExp constructor with its prototype (installed with
// the String members, which use it).
//
// Positions and lengths count UTF-16 units, except localeCompare, split and
// replace, which work on the bytes of the UTF-8 text, and every member that
// matches a regular expression, whose offsets are byte offsets.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;
class CScriptRef;
class ZKObjectBase;

// Gives the String constructor fromCharCode, String.prototype its members,
// and binds RegExp on the global object.
void JS_InitStringLibrary(CScriptRef* stringConstructor);

// Gives a new String wrapper of text its UTF-16 copy and its GetOwnProperty
// hook (index properties).
void JS_StringWrapperAttach(ZKObjectBase* wrapper, const char* text);
void JS_StringGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
// The number of UTF-16 units of a String wrapper; -1 for any other object.
// Its index properties "0" ... units - 1 are enumerable, configurable and
// writable, as listed by for-in and the Object functions.
int32_t JS_StringWrapperUnits(ZKObjectBase* object);

// Members, by name.
void JS_String_fromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_charAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_charCodeAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_localeCompare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_substring(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_toLowerCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_toUpperCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_trim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_split(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_match(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_search(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
