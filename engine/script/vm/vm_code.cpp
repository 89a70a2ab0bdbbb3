// Instruction names, shared by messages, the disassembler and the test
// assembler.
#include "engine/script/vm/vm_code.h"

#include <strings.h>

namespace {
// Turns instruction indices into names and back through one table, whose order must match
// VMInstruction; a missing string would leave a null that the name search passes to strcasecmp.
constexpr const char* kNames[VM_OP_COUNT] = {
    "Push",   "PushLocal", "PushGlobal", "PushBuiltin", "PushShort",   "Pop",    "Dup",
    "Conv",   "Mul",       "Div",        "Rem",         "Mod",         "Add",    "Sub",
    "And",    "Or",        "Xor",        "Neg",         "Not",         "Shl",    "Shr",
    "Compare", "Branch",   "BranchTrue", "BranchFalse", "Call",        "PushWith", "PopWith",
    "Return", "Exit",      "PopNull",    "Break"};
}  // namespace

const char* VM_InstructionName(uint32_t index) {
    // VM_Index yields 0 to 31, all inside the table; larger values get "?".
    return index < VM_OP_COUNT ? kNames[index] : "?";
}

int32_t VM_FindInstruction(const char* name) {
    for (uint32_t i = 0; i < VM_OP_COUNT; ++i)
        if (strcasecmp(kNames[i], name) == 0) return static_cast<int32_t>(i);
    // Not 0, which is Push's index.
    return -1;
}
