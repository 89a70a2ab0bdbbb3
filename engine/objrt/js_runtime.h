// The script object runtime's record: its switch, the well-known objects the
// set-up makes, and the pending exception. Everything here lives on the game
// thread only.
//
// Objects of the runtime are ZKObjectBase records used this way:
//   - properties are variables: a name's slot comes from the variable-name
//     table; the cell's flags word holds the attribute bits (1 enumerable,
//     2 configurable, 4 writable); an unset cell is an absent property;
//   - two internal cells sit at negative variable-map keys, where no name can
//     reach them: the prototype holder (a constructor's prototype object, a
//     wrapper's or array's holder) and the element store of array-like
//     objects;
//   - an accessor pair (object kind 2) keeps its getter at key 0 and its
//     setter at key 1 as object values (a null object: no function); an
//     unset cell means the pair never had that half;
//   - the three property hooks sit in the object's hook fields; a null field
//     means the nearest hook up the prototype chain serves.
#pragma once

#include <cstdint>

#include "engine/objrt/js_name_slots.h"
#include "engine/runtime/rvalue.h"

class ZKObjectBase;

// Property attribute bits in a value's flags word.
constexpr uint32_t JS_ATTR_ENUMERABLE = 1u;
constexpr uint32_t JS_ATTR_CONFIGURABLE = 2u;
constexpr uint32_t JS_ATTR_WRITABLE = 4u;
constexpr uint32_t JS_ATTR_ALL = 7u;

// Variable-map keys of the internal cells.
constexpr int32_t JS_KEY_PROTOTYPE_SLOT = -2;
constexpr int32_t JS_KEY_ELEMENT_SLOT = -3;
// Keys of an accessor pair's halves.
constexpr int32_t JS_KEY_GETTER = 0;
constexpr int32_t JS_KEY_SETTER = 1;

// Status codes of conversions and calls.
constexpr int32_t JS_OK = 0;
constexpr int32_t JS_FAILED = 1;      // not convertible / not callable: the caller throws its own error
constexpr int32_t JS_UNWINDING = 2;   // an exception is propagating

using JSGetOwnPropertyHook = void (*)(ZKObjectBase* object, RValue* out, const char* name);
using JSDeleteHook = void (*)(ZKObjectBase* object, RValue* out, const char* name, bool strict);
// 1 defined, 0 rejected, 2 rejected with the throw flag set.
using JSDefineOwnPropertyHook = int32_t (*)(ZKObjectBase* object, const char* name,
                                            const RValue* descriptor, bool throwFlag);

struct CJSRuntime {
    ZKObjectBase* objectPrototype = nullptr;
    ZKObjectBase* functionPrototype = nullptr;
    ZKObjectBase* arrayPrototype = nullptr;
    ZKObjectBase* stringPrototype = nullptr;
    ZKObjectBase* booleanPrototype = nullptr;
    ZKObjectBase* numberPrototype = nullptr;
    ZKObjectBase* datePrototype = nullptr;
    ZKObjectBase* regExpPrototype = nullptr;
    ZKObjectBase* errorPrototype = nullptr;
    // EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError.
    ZKObjectBase* errorTypePrototypes[6] = {};
    ZKObjectBase* global = nullptr;
    ZKObjectBase* vt = nullptr;
    // The accessor pairs every new instance gets (one per instance built-in
    // variable), null before the environment exists.
    ZKObjectBase* instanceAccessors = nullptr;
    // The "length" accessor pair of every Array, made with the first one: a
    // pair holds no state of its own, its getter and setter reach the Array
    // through this. Kept alive by the collector's runtime roots.
    ZKObjectBase* arrayLength = nullptr;

    // The value being thrown; replaced by the next throw, never cleared.
    RValue pendingException;
    bool exceptionRaised = false;
    // Set while an uncaught exception's text is being made: a conversion
    // that throws again is not reported a second time.
    bool reportingUncaught = false;
};
extern CJSRuntime JSRuntime;

// The game's script-object switch (the data file's header sets it).
bool JS_RuntimeOn();
void JS_SetRuntimeOn(bool on);
// Forgets the well-known objects, the exception state, unfinished for-in
// loops and the scope chain (the objects themselves belong to the slot
// table). Also the runtime's shutdown step.
void JS_ResetRuntime();

// The runtime's own NaN (every bit but the sign set) and infinity.
double JS_NaN();
double JS_Infinity();
