// The object model: creating plain objects and accessor pairs, the internal
// cells, the three property hooks with their defaults, and the property
// operations that do not call script code (lookups along the prototype chain,
// definition through the nearest hook, delete).
#pragma once

#include <cstdint>

#include "engine/objrt/js_runtime.h"
#include "engine/runtime/rvalue.h"

class ZKObjectBase;

// A new plain object: prototype Object.prototype, class "Object",
// extensible, the default hooks.
ZKObjectBase* JS_NewObject();
// Gives an object the default hooks.
void JS_SetDefaultHooks(ZKObjectBase* object);
// Writes an object value into out (the old content released).
void JS_SetObjectValue(RValue* out, ZKObjectBase* object);

// A new accessor pair; either half may be null (no function).
ZKObjectBase* JS_NewAccessorPair(ZKObjectBase* getter, ZKObjectBase* setter);
// The half of a pair: the cell (never null for a pair), or null for a value
// that is not an accessor pair.
RValue* JS_AccessorHalf(const RValue* accessor, int32_t key);
// True for an object value whose object is an accessor pair.
bool JS_IsAccessorDescriptor(const RValue* value);
// True for a set value that is not an accessor pair.
bool JS_IsDataDescriptor(const RValue* value);
// True for the unset value only.
bool JS_IsGenericDescriptor(const RValue* value);

// The internal cells (created unset on first use). An Array's prototype
// slot gets its holder on its first read, through either of the two
// (JS_ArrayFillHolder).
RValue* JS_PrototypeSlot(ZKObjectBase* object);
RValue* JS_ElementSlot(ZKObjectBase* object);
// The object in an internal cell, or null when it holds none (without
// creating the cell).
ZKObjectBase* JS_PrototypeSlotObject(ZKObjectBase* object);
ZKObjectBase* JS_ElementStore(ZKObjectBase* object);

// The nearest hook from the object up its prototype chain, or null.
JSGetOwnPropertyHook JS_FindGetOwnPropertyHook(ZKObjectBase* object);
JSDeleteHook JS_FindDeleteHook(ZKObjectBase* object);
JSDefineOwnPropertyHook JS_FindDefineOwnPropertyHook(ZKObjectBase* object);

// The nearest GetOwnProperty hook applied to the object once (the default
// hook when no object on the chain has one); unset when the object has no
// such property. The copy is bitwise (no reference taken).
void JS_GetOwnPropertyViaHook(ZKObjectBase* object, RValue* out, const char* name);
// The lookup along the prototype chain without calling accessors: an
// accessor property gives the pair itself. Bitwise copy; unset when absent.
void JS_GetProperty(ZKObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(ZKObjectBase* object, const char* name);
// Through the nearest DefineOwnProperty hook (the default when none).
int32_t JS_DefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor,
                             bool throwFlag);
// Through the nearest Delete hook (the default when none); true when deleted.
bool JS_DeleteProperty(ZKObjectBase* object, const char* name, bool strict);

// The default hooks.
void JS_DefaultGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
void JS_DefaultDelete(ZKObjectBase* object, RValue* out, const char* name, bool strict);
int32_t JS_DefaultDefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor,
                                    bool throwFlag);

// Same kind and value: numbers as doubles, strings byte-wise, undefined and
// null always, objects by identity; other kinds never.
bool JS_SameValue(const RValue* a, const RValue* b);

// True when every byte of name is an ASCII
// digit (the empty name counts); *index receives its decimal value (64-bit,
// saturating far above any index).
bool JS_IsIndexName(const char* name, int64_t* index);
