// Variable access by id: the layer compiled code, the bytecode machine and
// the variable built-ins read and write variables through.
//
// Ids 0-9999 are built-in variables (their table entry's getter and setter do
// the work); ids from 100000 up are user variables in slot id - 100000 of an
// object. An object whose slot count is 0 has no user variables.
//
// Targets: -3 every instance of the current room, 0-99999 an object index
// (with its descendants), 100000 and up an instance id. Callers resolve -1
// self, -2 other, -5 global and -7 local to an object and use the by-object
// operations; the target operations do nothing for other negative targets.
// A live instance is neither destroyed (i_marked) nor deactivated; an
// instance id finds a deactivated instance too, but never a destroyed one.
//
// Array index: 0x80000000 (BUILTIN_NO_INDEX) is the whole value, anything
// else a flat element index (row * 32000 + column).
#pragma once

#include <cstdint>

#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/variable_names.h"

// Set by GetVariableOfTarget (and what it hands over to) when no instance
// matched; cleared on its entry. Meaningful only right after such a read.
struct CVariableAccess {
    bool notFound = false;
};
extern CVariableAccess VariableAccess;

// A user variable (id from 100000) of one object, read or written as the two
// below do.
bool GetUserVariable(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, RValue* out);
bool SetUserVariable(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, const RValue* value);

// An instance built-in makes sense on an instance only: the global object and
// plain objects have none of the fields its getter and setter use. A global
// built-in reached through any object gets no instance (its getter and
// setter never read one, and a plain object is not a CInstance).
inline CInstance* BuiltinVariableSelf(ZKObjectBase* object, int32_t id, bool* applies) {
    const bool instance = object && object->m_ObjectKind == OBJECT_KIND_INSTANCE;
    *applies = instance || id >= BuiltinVariables_FirstGlobal();
    return instance ? static_cast<CInstance*>(object) : nullptr;
}

// A variable of one object into out (copied by the value copy rule). A user
// variable of an object with slot count 0 gives false and leaves out as it
// was; an instance built-in asked of an object that is not an instance
// gives false. Built-ins go straight to their getter.
inline bool GetVariableById(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, RValue* out) {
    // The unsigned test: every id below 0 is a user id for reads.
    if (static_cast<uint32_t>(id) < static_cast<uint32_t>(VARIABLE_ID_BUILTIN_LIMIT)) {
        const BuiltinVariableEntry* entry = GetBuiltinVariable(id);
        bool applies = false;
        CInstance* self = BuiltinVariableSelf(object, id, &applies);
        if (!entry || !applies) return false;
        return entry->getter(self, arrayIndex, out);
    }
    return GetUserVariable(object, id, arrayIndex, out);
}
// Writes a variable of one object. A read-only built-in refuses the write
// (false, nothing changes); a user variable of an object with slot count 0
// changes nothing and gives true. Built-ins go straight to their setter.
inline bool SetVariableById(ZKObjectBase* object, int32_t id, uint32_t arrayIndex,
                            const RValue* value) {
    // The signed test: every id below 0 is a built-in id for writes, and none
    // is in the table.
    if (id < VARIABLE_ID_BUILTIN_LIMIT) {
        const BuiltinVariableEntry* entry = GetBuiltinVariable(id);
        bool applies = false;
        CInstance* self = BuiltinVariableSelf(object, id, &applies);
        if (!entry || !entry->canSet || !applies) return false;
        return entry->setter(self, arrayIndex, value);
    }
    return SetUserVariable(object, id, arrayIndex, value);
}

// Reads from the first matching live instance (an instance id: the instance
// if it is not destroyed). Never raises an error.
bool GetVariableOfTarget(int32_t target, int32_t id, uint32_t arrayIndex, RValue* out);
// The object's list first; then the object-change queue and the activation
// queue, matched by ancestry.
bool GetVariableOfObject(int32_t objectIndex, int32_t id, uint32_t arrayIndex, RValue* out);
// Writes every matching live instance: the room list for -3; the object's
// list, then the object-change and activation queues matched by ancestry;
// one instance for an id. No match raises "Unable to find any instance for
// object index '%d'" (-3, instance ids) or "... '%d' name '%s'" (object
// indices) and gives false. For a built-in the result is the last setter
// call's (false when read-only); for a user variable true.
bool SetVariableOfTarget(int32_t target, int32_t id, uint32_t arrayIndex, const RValue* value);

// A user-variable slot (the slot itself, not an id) of the first matching
// live instance, made when absent; true once an instance matched. Object
// indices match exactly in the queues.
bool GetSlotOfTarget(int32_t target, int32_t slot, uint32_t arrayIndex, RValue* out);
bool GetSlotOfObject(int32_t objectIndex, int32_t slot, uint32_t arrayIndex, RValue* out);
// Writes the slot of every matching instance (the object-change queue is
// searched, the activation queue is not). True for -3, object indices and
// instance ids whether or not anything matched.
bool SetSlotOfTarget(int32_t target, int32_t slot, uint32_t arrayIndex, const RValue* value);

// The object name of what a target designates, for messages;
// "<unknown_object>" when nothing does.
const char* GetTargetObjectName(int32_t target);

// A user variable (id from 100000) of the global object. A never-written
// global named like a built-in function reads as a script reference to it.
bool GetGlobalVariable(int32_t id, uint32_t arrayIndex, RValue* out);
// Writes it; a slot that was unset takes flags 7, others keep their flags.
void SetGlobalVariable(int32_t id, uint32_t arrayIndex, const RValue* value);
