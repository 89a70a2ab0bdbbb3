// Property access of script code: the read that calls getters, the write
// test and the write that calls setters, with the index writes of Array and
// Arguments objects.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class ZKObjectBase;
struct JSNameSlot;

// Like JS_GetProperty, but an accessor property gives its getter's result
// (undefined without a getter). out is a proper copy. Returns the getter's
// status (JS_UNWINDING when it threw), else JS_OK.
int32_t JS_Get(ZKObjectBase* object, RValue* out, const char* name);
// Whether a write of the name may proceed: own or inherited writability, an
// accessor's setter, or the object's extensibility for a new name. A
// property whose value is undefined counts as absent.
bool JS_CanPut(ZKObjectBase* object, const char* name);
// The write: 1 written, 0 rejected, 2 rejected with the throw flag set, the
// setter's status, 0 after an Array index write, or JS_FAILED after the
// TypeError of a failed write test (with the throw flag).
int32_t JS_Put(ZKObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// JS_Get and JS_Put of a name whose slot is kept (js_name_slots.h): an own
// data property of a plain object with the default hooks is read, or (when
// writable) written, through the kept slot; every other case is JS_Get's or
// JS_Put's by name.
int32_t JS_GetKnown(ZKObjectBase* object, RValue* out, JSNameSlot* name);
int32_t JS_PutKnown(ZKObjectBase* object, const RValue* value, JSNameSlot* name, bool throwFlag);
// Index writes: the descriptor is the value with its attributes in flags.
void JS_ArrayPutByName(ZKObjectBase* array, const RValue* descriptor, const char* name);
int32_t JS_ArgumentsPutByName(ZKObjectBase* arguments, const RValue* descriptor, const char* name);
