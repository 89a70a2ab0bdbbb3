// Property names the runtime reads or writes on every object of a kind it
// makes or matches with (an Array's "length", its holder's "constructor", a
// match's "index" and "input", a RegExp's "global" and "lastIndex"): each
// name's slot is looked up by name once and kept while the names' epoch
// (Variable_NamesEpoch) is unchanged; after a reset of the names (a new
// game, a test) the next use looks the name up again. The slots are those
// of plain objects without a slot array (but the global object), the only
// objects they are used on.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class ZKObjectBase;

struct JSNameSlot {
    const char* name;
    int32_t slot = -1;
    uint32_t epoch = 0;  // the names' epoch the slot was found in
    bool kept = false;
};

// Whether the kept slots serve the object: a plain object without a slot
// array, other than the global object.
bool JS_NameSlotsServe(const ZKObjectBase* object);
// The name's slot, added to the names when new.
int32_t JS_NameSlot(JSNameSlot* name, ZKObjectBase* object);
// The name's slot, or -1 when no object can hold the name yet (nothing is
// added).
int32_t JS_FoundNameSlot(JSNameSlot* name, ZKObjectBase* object);

// Gives a new object the property (a copy of value) with the attributes, as
// ZKObjectBase::AddValue does.
void JS_AddOwnBySlot(ZKObjectBase* object, JSNameSlot* name, const RValue* value, uint32_t attributes);
