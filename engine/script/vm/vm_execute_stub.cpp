// Stand-in for the dispatch of prepared bytecode, replaced when execution is
// built in this folder: preparation already chooses these handlers, and
// nothing runs them yet (every code object runs compiled code).
#include "engine/script/vm/vm_frame.h"
#include "engine/script/vm/vm_handlers.h"

// Holds the machine's global state, its reset, and a handler table in which opcodes may share an
// entry, as those using VM_Binary do. Each handler returns the stack pointer it was given and
// leaves the frame untouched, so a call through the table changes nothing.
CVMState VMState;

// Assigning a fresh object discards limits and frame links set earlier, so this must not run while
// a frame is active.
void VM_Init() {
    VMState = CVMState{};
}

// Only sp is named because the body uses nothing else; returning it unchanged means no entry is
// pushed or popped.
#define VM_UNBUILT_HANDLER(name) \
    uint8_t* name(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*) { return sp; }
// VM_PopToLocal, VM_ConvIntToValue, VM_CallBuiltinDirect and VM_CallScriptDirect have no slot in
// the table below, so they can be reached only by name.
VM_UNBUILT_HANDLER(VM_Push)
VM_UNBUILT_HANDLER(VM_PushLocal)
VM_UNBUILT_HANDLER(VM_PushGlobal)
VM_UNBUILT_HANDLER(VM_PushBuiltin)
VM_UNBUILT_HANDLER(VM_PushShort)
VM_UNBUILT_HANDLER(VM_Pop)
VM_UNBUILT_HANDLER(VM_PopToLocal)
VM_UNBUILT_HANDLER(VM_Dup)
VM_UNBUILT_HANDLER(VM_PopNullOrBreak)
VM_UNBUILT_HANDLER(VM_Conv)
VM_UNBUILT_HANDLER(VM_ConvIntToValue)
VM_UNBUILT_HANDLER(VM_Binary)
VM_UNBUILT_HANDLER(VM_Unary)
VM_UNBUILT_HANDLER(VM_Compare)
VM_UNBUILT_HANDLER(VM_Branch)
VM_UNBUILT_HANDLER(VM_BranchTrue)
VM_UNBUILT_HANDLER(VM_BranchFalse)
VM_UNBUILT_HANDLER(VM_Call)
VM_UNBUILT_HANDLER(VM_CallBuiltinDirect)
VM_UNBUILT_HANDLER(VM_CallScriptDirect)
VM_UNBUILT_HANDLER(VM_PushWith)
VM_UNBUILT_HANDLER(VM_PopWith)
VM_UNBUILT_HANDLER(VM_Return)
VM_UNBUILT_HANDLER(VM_Exit)
#undef VM_UNBUILT_HANDLER

const VMHandler VM_Handlers[VM_OP_COUNT] = {
    VM_Push,   VM_PushLocal,      VM_PushGlobal,     VM_PushBuiltin, VM_PushShort,
    VM_Pop,    VM_Dup,            VM_Conv,           VM_Binary,      VM_Binary,
    VM_Binary, VM_Binary,         VM_Binary,         VM_Binary,      VM_Binary,
    VM_Binary, VM_Binary,         VM_Unary,          VM_Unary,       VM_Binary,
    VM_Binary, VM_Compare,        VM_Branch,         VM_BranchTrue,  VM_BranchFalse,
    VM_Call,   VM_PushWith,       VM_PopWith,        VM_Return,      VM_Exit,
    VM_PopNullOrBreak, VM_PopNullOrBreak};
