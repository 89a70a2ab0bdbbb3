// The instruction handlers, chosen once per instruction by preparation.
#pragma once

#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"

class CScriptRef;
class ZKObjectBase;

// By instruction index; index 31 sends 0xFF words to Break and the rest to
// PopNull.
extern const VMHandler VM_Handlers[VM_OP_COUNT];

// Stack and variables.
uint8_t* VM_Push(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PushLocal(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PushGlobal(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PushBuiltin(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PushShort(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Pop(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PopToLocal(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Dup(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PopNullOrBreak(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);

// Arithmetic, logic, comparison, conversion.
uint8_t* VM_Conv(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_ConvIntToValue(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Binary(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Unary(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Compare(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
// The forms of the script object runtime (VM_IsObjectForm): binary ones and
// Compare kinds 7-15, and Neg, Not and Conv.
uint8_t* VM_ObjectBinary(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_ObjectUnary(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);

// Flow.
uint8_t* VM_Branch(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_BranchTrue(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_BranchFalse(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Call(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_CallBuiltinDirect(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_CallScriptDirect(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PushWith(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_PopWith(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Return(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);
uint8_t* VM_Exit(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f);

// A call of a script function object through a value (Call), in the
// frame: the this object (a bound this replaces it) becomes self while the
// function's code runs, with the argc values at sp as its arguments. The
// new stack pointer.
uint8_t* VM_CallScriptFunction(CScriptRef* function, ZKObjectBase* thisObject, int32_t argc, uint8_t* sp,
                               VMFrame* f);
// A function object's own "length" (real or integer; 0 when it has none).
double VM_FunctionOwnLength(CScriptRef* function);
// Puts the call's Arguments object (may be null) in slot 0 of its locals
// object while the object runtime is on.
void VM_StoreArgumentsObject(ZKObjectBase* locals, ZKObjectBase* arguments);
