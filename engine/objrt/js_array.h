// Array objects: a new Array, the Array hooks that send index names to the
// element store, the "length" accessor, the Array constructor and literals.
#pragma once

#include <cstdint>

#include "engine/objrt/js_element_store.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// Makes result a new empty Array with room for capacity elements (bounded by
// the store's eager limit) and returns its element store.
ZKObjectBase* JS_NewArray(RValue* result, uint32_t capacity);

// An Array's holder, the object its prototype slot names (prototype
// Object.prototype, "constructor" the Array), is made on the slot's first
// read: an Array is made with the slot's cell unset. Fills cell, the
// Array's slot, when it is still unset; any other object or cell is left
// alone.
void JS_ArrayFillHolder(ZKObjectBase* array, RValue* cell);

// Reads an element by key value: not an object → false; another class than
// "Array" looks the key's text up as a variable; an Array reads its store
// (undefined key or an index at or past the length: undefined; a hole:
// unset). True when out was written.
bool JS_ArrayGetElement(const RValue* container, const RValue* key, RValue* out);

void JS_ArrayGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
int32_t JS_ArrayDefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* value,
                                  bool throwFlag);
void JS_ArgumentsGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);

void JS_ArrayLengthGetter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayLengthSetter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Call body and Construct hook of Array.
void JS_ArrayConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// An Array literal: the arguments as elements with attributes 7.
void JS_NewArrayLiteral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
