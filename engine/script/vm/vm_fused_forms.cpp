// Preparation's choice of the fused forms (vm_dispatch.h): runs of
// instructions whose operand kinds the bytecode fixes, found from each
// instruction's own form.
#include <cstring>
#include <vector>

#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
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

// The constant a second push (in the fused forms' numbering, 0-2) at the
// offset pushes, as a real.
double ConstantOf(const uint8_t* code, int32_t at, int32_t second) {
    if (second == 1) return VM_Immediate(VM_ReadWord(code + at));
    if (second == 0) {
        int32_t i;
        std::memcpy(&i, code + at + 4, sizeof i);
        return i;
    }
    double d;
    std::memcpy(&d, code + at + 4, sizeof d);
    return d;
}

// The user slot a fixed-slot reference of the push or pop at the offset
// names.
int32_t SlotOf(const uint8_t* code, int32_t at) {
    return static_cast<int32_t>(VM_ReadWord(code + at + 4) & VM_REF_ID_MASK) - VARIABLE_ID_USER_BASE;
}

// The offset a record keeps for the local the push or pop at the offset
// names (VMFastRecord), or -1 for one the code does not declare.
int32_t CellOf(const VMBuffer* b, int32_t at) {
    const int32_t slot = SlotOf(b->m_pCode, at);
    return slot >= 0 && slot < b->m_localsCount && slot < 0x8000 ? 2 * slot : -1;
}

// Whether the form is a fused run of the operation (0 compare, 1
// arithmetic) whose first push reads a local and whose second pushes a
// constant; *second is the constant's push.
bool IsLocalConstantRun(uint8_t form, int32_t operation, int32_t* second) {
    const int32_t base = VM_FAST_FUSED + 12 * operation;
    if (form < base || form > base + 2) return false;
    *second = form - base;
    return true;
}

// The target of the branch instruction at the offset.
int32_t TargetOfBranch(const uint8_t* code, int32_t at) {
    return at + 4 * VM_BranchOffset(VM_ReadWord(code + at));
}

// Gives the form at the offset its record.
void Record(VMBuffer* b, int32_t at, uint8_t form, const VMFastRecord& record) {
    b->m_fastRecords[static_cast<size_t>(at / 4)] = record;
    b->m_fastOps[static_cast<size_t>(at)] = form;
}

// A counting loop's closing steps: a fused run that adds a constant to a
// local and stores it back (the pop right after it), then a branch back to
// a fused test of the same local against a constant. The step takes the
// test's branch itself, testing the sum it has in hand.
void FuseLoopStep(VMBuffer* b, const std::vector<int32_t>& at, size_t k) {
    const uint8_t* code = b->m_pCode;
    uint8_t* fast = b->m_fastOps.data();
    int32_t second = 0;
    if (k + 4 >= at.size() - 1 || !IsLocalConstantRun(fast[at[k]], 1, &second)) return;
    const int32_t slot = SlotOf(code, at[k]);
    if (CellOf(b, at[k]) < 0 || fast[at[k + 3]] != VM_FAST_POP_LOCAL || SlotOf(code, at[k + 3]) != slot) return;
    if (fast[at[k + 4]] != VM_FAST_BRANCH) return;
    const int32_t test = TargetOfBranch(code, at[k + 4]);
    int32_t testSecond = 0;
    if (test < 0 || test >= b->m_length || !IsLocalConstantRun(fast[test], 0, &testSecond) ||
        SlotOf(code, test) != slot)
        return;
    // The test's run: its push of the local, the constant's push, the
    // compare and the conditional branch, whose relations its run keeps.
    const int32_t constantAt = test + 8;
    const int32_t branchAt = constantAt + VM_InstructionLength(VM_ReadWord(code + constantAt)) + 4;
    const int32_t kind = VM_LoopTestOf(fast[test + 4]);
    // The step adds; a subtraction of a number c is the addition of -c
    // (the same sum, bit for bit).
    const uint32_t op = VM_Index(VM_ReadWord(code + at[k + 2]));
    double step = ConstantOf(code, at[k + 1], second);
    if (op == VM_OP_SUB && step == step) {
        step = -step;
    } else if (op != VM_OP_ADD) {
        return;
    }
    if (kind < 0) return;
    VMFastRecord r;
    r.constant = step;
    r.limit = ConstantOf(code, constantAt, testSecond);
    r.slot = static_cast<uint16_t>(CellOf(b, at[k]));
    r.taken = TargetOfBranch(code, branchAt);
    r.passed = branchAt + 4;
    r.form = fast[at[k]];
    Record(b, at[k], static_cast<uint8_t>(VM_FAST_LOOP_STEP + kind), r);
}

// Arithmetic on two locals whose result the pop right after it stores into
// a local, and a loop's closing branch when one follows.
void FuseLocalsArithmetic(VMBuffer* b, const std::vector<int32_t>& at, size_t k) {
    const uint8_t* code = b->m_pCode;
    uint8_t* fast = b->m_fastOps.data();
    // The fused arithmetic of a local (0) and a local (3).
    if (k + 3 >= at.size() - 1 || fast[at[k]] != VM_FAST_FUSED + 12 + 3 ||
        fast[at[k + 3]] != VM_FAST_POP_LOCAL)
        return;
    const int32_t slot = CellOf(b, at[k]);
    const int32_t other = CellOf(b, at[k + 1]);
    const int32_t store = CellOf(b, at[k + 3]);
    if (slot < 0 || other < 0 || store < 0) return;
    VMFastRecord r;
    r.slot = static_cast<uint16_t>(slot);
    r.other = static_cast<uint16_t>(other);
    r.store = static_cast<uint16_t>(store);
    if (at[k + 4] < b->m_length && fast[at[k + 4]] == VM_FAST_BRANCH) r.taken = TargetOfBranch(code, at[k + 4]);
    r.form = fast[at[k]];
    r.op = static_cast<uint8_t>(VM_Index(VM_ReadWord(code + at[k + 2])));
    Record(b, at[k], r.op == VM_OP_ADD && r.taken < 0 ? VM_FAST_LOCALS_ADD : VM_FAST_LOCALS_ARITH, r);
}

// A push of a constant and arithmetic on the value below it and that
// constant; one form per push (short, int32, double), which fixes the run's
// length.
void FusePushArithmetic(VMBuffer* b, const std::vector<int32_t>& at, size_t k) {
    const uint8_t* code = b->m_pCode;
    uint8_t* fast = b->m_fastOps.data();
    if (k + 1 >= at.size() - 1) return;
    const int32_t second = SecondOf(VM_ReadWord(code + at[k]), fast[at[k]]);
    if (second < 0 || second == 3 || fast[at[k + 1]] != OperationFor(second, false)) return;
    constexpr uint8_t kForm[] = {VM_FAST_PUSH_ARITH + 1, VM_FAST_PUSH_ARITH, VM_FAST_PUSH_ARITH + 2};
    VMFastRecord r;
    r.constant = ConstantOf(code, at[k], second);
    r.form = fast[at[k]];
    r.op = static_cast<uint8_t>(VM_Index(VM_ReadWord(code + at[k + 1])));
    Record(b, at[k], kForm[second], r);
}

}  // namespace

void VM_FuseFastOps(VMBuffer* b) {
    const uint8_t* code = b->m_pCode;
    const int32_t length = b->m_length;
    uint8_t* fast = b->m_fastOps.data();
    // The byte offsets of every instruction, then of the code's end.
    std::vector<int32_t> at;
    for (int32_t o = 0; o < length; o += VM_InstructionLength(VM_ReadWord(code + o))) at.push_back(o);
    at.push_back(length);
    auto form = [&](size_t k) { return fast[at[k]]; };
    const size_t n = at.size() - 1;
    for (size_t k = 0; k + 2 < n; ++k) {
        const int32_t first = FirstOf(form(k));
        const int32_t second = first < 0 ? -1 : SecondOf(VM_ReadWord(code + at[k + 1]), form(k + 1));
        if (second < 0) continue;
        const uint8_t op = form(k + 2);
        // A compare whose bool goes on through the stack keeps its own form.
        const bool compare = op == OperationFor(second, true) && IsConditionalBranch(form(k + 3));
        if (!compare && op != OperationFor(second, false)) continue;
        fast[at[k]] = static_cast<uint8_t>(VM_FAST_FUSED + 12 * (compare ? 0 : 1) + 4 * first + second);
        if (compare) {
            // The relations that take the branch, in the entry of the first
            // push's operand word (no instruction starts there).
            const uint8_t holds = VM_CompareMask(VM_Kind(VM_ReadWord(code + at[k + 2])));
            const bool onTrue = form(k + 3) == VM_FAST_BRANCH_TRUE;
            fast[at[k] + 4] = static_cast<uint8_t>(onTrue ? holds : (VM_REL_LESS | VM_REL_EQUAL | VM_REL_GREATER | VM_REL_UNORDERED) & ~holds);
        }
    }
    // The forms with records, which read the forms fused above. A fused
    // compare's record holds where its branch goes.
    b->m_fastRecords.assign(static_cast<size_t>(length / 4) + 1, VMFastRecord{});
    // A script call's record starts without a callee.
    for (size_t k = 0; k < n; ++k) {
        const uint8_t f = form(k);
        VMFastRecord& r = b->m_fastRecords[static_cast<size_t>(at[k] / 4)];
        if (f >= VM_FAST_FUSED && f < VM_FAST_FUSED + 12 && k + 3 < n) r.taken = TargetOfBranch(code, at[k + 3]);
        if (f == VM_FAST_CALL_SCRIPT) {
            r.calleeCode = nullptr;
            r.calleeBuffer = nullptr;
            VMFastRecord& from = b->m_fastRecords[static_cast<size_t>(at[k] / 4) + 1];
            from.calleeScript = nullptr;
            from.calleeEpoch = 0;
        }
    }
    for (size_t k = 0; k < n; ++k) {
        FuseLoopStep(b, at, k);
        FuseLocalsArithmetic(b, at, k);
        FusePushArithmetic(b, at, k);
    }
}
