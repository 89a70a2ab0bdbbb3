// What values, objects and script execution ask of the script object
// runtime. That runtime sits near the top of the engine (engine/objrt) and
// fills in these entries when it is installed at start-up; an empty entry
// means there is nothing to do (no property is found, nothing is callable).
//
// The flag is the game's script-object switch: set by the data file's header,
// off unless the game turns it on. While it is off the collector does not run
// and objects are freed by their reference counts alone.
#pragma once

class CInstance;
class ZKObjectBase;
struct RValue;

struct CScriptObjects {
    bool on = false;
    // The named property of the object or of its prototype chain; unset when
    // none has it.
    void (*getProperty)(ZKObjectBase* object, RValue* result, const char* name) = nullptr;
    // True for a value that can be called.
    bool (*isCallable)(const RValue* value) = nullptr;
    // Calls a callable value with self and the arguments; a native body
    // gets other as its other instance.
    void (*callValue)(ZKObjectBase* self, CInstance* other, RValue* result, const RValue* function,
                      int argc, RValue* args) = nullptr;
    // Calls the getter (setter) of an accessor-pair value on thisObject.
    void (*callGetter)(ZKObjectBase* thisObject, RValue* out, const RValue* accessor) = nullptr;
    void (*callSetter)(ZKObjectBase* thisObject, const RValue* value,
                       const RValue* accessor) = nullptr;
    // True when the object is a function object.
    bool (*isFunctionObject)(const ZKObjectBase* object) = nullptr;
    // Converts a value the way ToNumber does; 0 on success, 1 when it cannot.
    int (*toNumber)(RValue* out, const RValue* value) = nullptr;

    // Member access of the bytecode machine on an object value. The key is
    // a value: a property name or an element index. Status 0 done, 1 not
    // possible, 2 an exception is propagating. Reads give undefined for an
    // absent member; getters and setters run.
    int (*toObject)(RValue* out, const RValue* value) = nullptr;
    int (*getMember)(const RValue* object, const RValue* key, RValue* out) = nullptr;
    int (*putMember)(const RValue* object, const RValue* key, const RValue* value) = nullptr;
    int (*deleteMember)(const RValue* object, const RValue* key, bool* deleted) = nullptr;
    // Throws a TypeError (reference false) or ReferenceError with the text.
    void (*throwError)(bool reference, const char* message) = nullptr;
    // The conversions and comparisons of the bytecode machine's instruction
    // forms for the runtime. Conversions return a status as the member
    // access does (0 done, 1 not convertible: the caller throws its own
    // TypeError, 2 an exception is propagating) and leave a real for the
    // numeric ones. lessThan gives a real 1 or 0, or undefined when a NaN
    // is involved; leftFirst says which operand is made primitive first.
    // looseEquals writes 1 or 0 into result's payload.
    int (*toPrimitive)(RValue* out, const RValue* value, int hint) = nullptr;
    int (*toString)(RValue* out, const RValue* value) = nullptr;
    int (*toInt32)(RValue* out, const RValue* value) = nullptr;
    int (*toUint32)(RValue* out, const RValue* value) = nullptr;
    bool (*toBoolean)(const RValue* value) = nullptr;
    int (*lessThan)(RValue* result, const RValue* x, const RValue* y, bool leftFirst) = nullptr;
    int (*looseEquals)(RValue* result, const RValue* left, const RValue* right) = nullptr;
    bool (*strictEquals)(const RValue* left, const RValue* right) = nullptr;
    bool (*hasProperty)(ZKObjectBase* object, const char* name) = nullptr;
    // A game instance was made (while the flag is on): it gets the
    // runtime's per-instance properties.
    void (*newInstance)(ZKObjectBase* instance) = nullptr;

    // What the bytecode machine needs to call a script function object in
    // its own frame. The Arguments object of a call of the function with
    // the arguments.
    ZKObjectBase* (*createArguments)(ZKObjectBase* function, int argc, RValue* args) = nullptr;
    // The bound arguments of a bound function: proper copies of up to max
    // of them into out; their number.
    int (*boundArguments)(ZKObjectBase* function, RValue* out, int max) = nullptr;
    // The cell of element index of an array-like object (an Arguments
    // object's argument), or null when it has none.
    RValue* (*elementCell)(ZKObjectBase* object, int index) = nullptr;
};
extern CScriptObjects ScriptObjects;

// Calls the object's named method (found by getProperty, called when
// callable) with the object as self. False when there is no such method.
bool ScriptObjects_CallMethod(ZKObjectBase* object, const char* name, RValue* result);
