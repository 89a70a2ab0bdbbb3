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

class ZKObjectBase;
struct RValue;

// Set by GetVariableOfTarget (and what it hands over to) when no instance
// matched; cleared on its entry. Meaningful only right after such a read.
struct CVariableAccess {
    bool notFound = false;
};
extern CVariableAccess VariableAccess;

// A variable of one object into out (copied by the value copy rule). A user
// variable of an object with slot count 0 gives false and leaves out as it
// was; an instance built-in asked of an object that is not an instance
// gives false.
bool GetVariableById(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, RValue* out);
// Writes a variable of one object. A read-only built-in refuses the write
// (false, nothing changes); a user variable of an object with slot count 0
// changes nothing and gives true.
bool SetVariableById(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, const RValue* value);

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
