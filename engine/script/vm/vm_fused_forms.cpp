// Preparation's choice of the fused forms (vm_dispatch.h): runs of
// instructions whose operand kinds the bytecode fixes, found from each
// instruction's own form.
#include <vector>

#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_dispatch.h"

namespace {

// The first push's variable, in the fused forms' numbering; -1 for none.
int32_t FirstOf(uint8_t form) {
    switch (form) {
        case VM_FAST_PUSH_LOCAL: return 0;
        case VM_FAST_PUSH_ARG: return 1;
        case VM_FAST_PUSH_SELF: return 2;
        default: return -1;
    }
}

// The second push, in the fused forms' numbering; -1 for another. A short
// push is one word long (a word with operand bytes after it is not taken).
int32_t SecondOf(uint32_t word, uint8_t form) {
    if (form == VM_FAST_PUSH4 && VM_Type1(word) == VM_TYPE_INT32) return 0;
    if (form == VM_FAST_PUSHSHORT && VM_InstructionLength(word) == 4) return 1;
    if (form == VM_FAST_PUSH8 && VM_Type1(word) == VM_TYPE_DOUBLE) return 2;
    if (form == VM_FAST_PUSH_LOCAL) return 3;
    return -1;
}

// The operation's own form for that second push: its right operand is the
// second push's type (a short is pushed as an int32), its left one a value.
uint8_t OperationFor(int32_t second, bool compare) {
    constexpr uint8_t kCompare[] = {VM_FAST_COMPARE_IV, VM_FAST_COMPARE_IV, VM_FAST_COMPARE_DV,
                                    VM_FAST_COMPARE_VV};
    constexpr uint8_t kArith[] = {VM_FAST_ARITH_IV, VM_FAST_ARITH_IV, VM_FAST_ARITH_DV, VM_FAST_ARITH_VV};
    return (compare ? kCompare : kArith)[second];
}

bool IsConditionalBranch(uint8_t form) {
    return form == VM_FAST_BRANCH_TRUE || form == VM_FAST_BRANCH_FALSE;
}

}  // namespace

void VM_FuseFastOps(const uint8_t* code, int32_t length, uint8_t* fast) {
    // The byte offsets of every instruction, then of the code's end.
    std::vector<int32_t> at;
    for (int32_t o = 0; o < length; o += VM_InstructionLength(VM_ReadWord(code + o))) at.push_back(o);
    at.push_back(length);
    auto form = [&](size_t k) { return fast[at[k] / 4]; };
    const size_t n = at.size() - 1;
    for (size_t k = 0; k + 2 < n; ++k) {
        const int32_t first = FirstOf(form(k));
        const int32_t second = first < 0 ? -1 : SecondOf(VM_ReadWord(code + at[k + 1]), form(k + 1));
        if (second < 0) continue;
        const uint8_t op = form(k + 2);
        // A compare whose bool goes on through the stack keeps its own form.
        const bool compare = op == OperationFor(second, true) && IsConditionalBranch(form(k + 3));
        if (!compare && op != OperationFor(second, false)) continue;
        fast[at[k] / 4] = static_cast<uint8_t>(VM_FAST_FUSED + 12 * (compare ? 0 : 1) + 4 * first + second);
        if (compare) {
            // The relations that take the branch, in the entry of the first
            // push's operand word (no instruction starts there).
            const uint8_t holds = VM_CompareMask(VM_Kind(VM_ReadWord(code + at[k + 2])));
            const bool onTrue = form(k + 3) == VM_FAST_BRANCH_TRUE;
            fast[at[k] / 4 + 1] = static_cast<uint8_t>(onTrue ? holds : (VM_REL_LESS | VM_REL_EQUAL | VM_REL_GREATER | VM_REL_UNORDERED) & ~holds);
        }
    }
}
