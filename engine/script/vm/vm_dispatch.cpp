// The dispatch loop and the fast forms of the instructions whose operand
// layout the bytecode fixes (see vm_dispatch.h).
#include "engine/script/vm/vm_dispatch.h"

#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

namespace {

constexpr int32_t kFastUserBase = VARIABLE_ID_USER_BASE;
constexpr int32_t kValueBytes = 16;

// Kinds whose copy is their 16 bytes and whose overwrite releases nothing.
inline bool FastPlainKind(uint32_t kindWord) {
    const uint32_t k = kindWord & VALUE_KIND_MASK;
    return k == VALUE_REAL || k == VALUE_INT64 || k == VALUE_BOOL;
}
inline uint32_t FastKindWord(const uint8_t* at) {
    return VM_Get<uint32_t>(at + 12);
}

// Values move as two 8-byte halves (payload; flags and kind), each read and
// written whole: a value written one way and read the other would stall the
// store forwarding of the processor on every instruction. The half holding
// the kind is read first: its kind decides whether the move happens.
inline uint64_t FastTail(const void* at) {
    return VM_Get<uint64_t>(static_cast<const uint8_t*>(at) + 8);
}
inline void FastMove(void* to, const void* from, uint64_t tail) {
    const auto payload = VM_Get<uint64_t>(static_cast<const uint8_t*>(from));
    VM_Set(static_cast<uint8_t*>(to), payload);
    VM_Set(static_cast<uint8_t*>(to) + 8, tail);
}
inline void FastPutReal(uint8_t* at, double d) {
    VM_Set(at, d);
    VM_Set<uint64_t>(at + 8, static_cast<uint64_t>(VALUE_REAL) << 32);
}

// The cell of a user variable that exists already: in the object's slot
// array, or in its variable map (instances keep theirs there). An object
// with slot count 0 has no user variables to read or write.
inline RValue* FastSlot(ZKObjectBase* o, int32_t slot) {
    if (!o || o->m_SlotCount == 0 || slot < 0) return nullptr;
    if (o->m_Slots) return slot < o->m_SlotCount ? &o->m_Slots[slot] : nullptr;
    if (!o->m_VarMap) return nullptr;
    RValue** cell = o->m_VarMap->Find(slot);
    return cell ? *cell : nullptr;
}

// The cell a fused store of the instruction at `at` (a pop into a local, or
// into self or other) writes, when it exists.
inline RValue* FastStoreCell(VMFrame* f, uint8_t form, const uint8_t* at) {
    const auto slot = static_cast<int32_t>(VM_ReadWord(at + 4) & VM_REF_ID_MASK) - VARIABLE_ID_USER_BASE;
    if (form == VM_FAST_POP_LOCAL) return FastSlot(f->locals, slot);
    return FastSlot(VM_Immediate(VM_ReadWord(at)) == -1 ? f->self : f->other, slot);
}

// A push of a slot's value: true when it was of a plain kind.
inline bool FastPushCell(const RValue* cell, uint8_t*& sp) {
    if (!cell) return false;
    const uint64_t tail = FastTail(cell);
    if (!FastPlainKind(static_cast<uint32_t>(tail >> 32))) return false;
    sp -= kValueBytes;
    FastMove(sp, cell, tail);
    return true;
}

// A store of the value on top into a slot: true when the value is of a plain
// kind and the slot holds nothing it would have to release.
inline bool FastPopCell(RValue* cell, uint8_t*& sp) {
    const uint64_t tail = FastTail(sp);
    if (!cell || cell->OwnsMemory() || !FastPlainKind(static_cast<uint32_t>(tail >> 32))) return false;
    FastMove(cell, sp, tail);
    sp += kValueBytes;
    return true;
}

constexpr int32_t FastBytes(uint32_t type) {
    return type == VM_TYPE_VALUE ? 16 : type == VM_TYPE_DOUBLE ? 8 : 4;
}

// An operand as a double, when it is one: a typed double or int32, or a
// value holding a real.
template <uint32_t T>
inline bool FastNumber(const uint8_t* at, double* out) {
    if constexpr (T == VM_TYPE_VALUE) {
        if ((FastKindWord(at) & VALUE_KIND_MASK) != VALUE_REAL) return false;
        *out = VM_Get<double>(at);
    } else if constexpr (T == VM_TYPE_DOUBLE) {
        *out = VM_Get<double>(at);
    } else {
        *out = static_cast<double>(VM_Get<int32_t>(at));
    }
    return true;
}

// Add, Sub, Mul or Div of two numbers (the instruction index says which).
inline double FastArithmetic(uint32_t w, double left, double right) {
    switch (VM_Index(w)) {
        case VM_OP_ADD: return left + right;
        case VM_OP_SUB: return left - right;
        case VM_OP_MUL: return left * right;
        default: return left / right;
    }
}

// Compare kinds 1-6 (the only ones preparation gives a fast form) of two
// numbers within the value-equality tolerance.
inline bool FastCompare(uint32_t w, double left, double right) {
    const double diff = left - right;
    const double e = ValueSettings.epsilon;
    switch (VM_Kind(w)) {
        case VM_CMP_LT: return diff < -e;
        case VM_CMP_LE: return diff <= e;
        case VM_CMP_EQ: return diff >= -e && diff <= e;
        case VM_CMP_NE: return diff > e || diff < -e;
        case VM_CMP_GE: return diff >= -e;
        default: return diff > e;
    }
}

// Both operands of a binary instruction as doubles: the right one of type
// RT on top, the left one of type LT below it.
template <uint32_t RT, uint32_t LT>
inline bool FastOperands(const uint8_t* sp, double* left, double* right) {
    return FastNumber<RT>(sp, right) && FastNumber<LT>(sp + FastBytes(RT), left);
}

// The layout of a binary instruction's operands (right type, left type), or
// -1 for one without a fast form.
int32_t FastLayout(uint32_t right, uint32_t left) {
    constexpr uint32_t V = VM_TYPE_VALUE, D = VM_TYPE_DOUBLE, I = VM_TYPE_INT32;
    if (right == V && left == V) return 0;
    if (right == D && left == V) return 1;
    if (right == I && left == V) return 2;
    if (right == V && left == D) return 3;
    if (right == V && left == I) return 4;
    if (right == D && left == D) return 5;
    return -1;
}

// A variable reference word naming a fixed user slot without an index.
bool FixedSlotReference(uint32_t ref) {
    return (ref & VM_REF_NO_INDEX) && (ref & VM_REF_TARGET_IMMEDIATE) && !(ref & VM_REF_TARGET_INSTANCE) &&
           !(ref & VM_REF_CLEAR_FLAG);
}

}  // namespace

uint8_t VM_ChooseFastOp(uint32_t w, const uint8_t* operand) {
    if (VM_IsBreak(w) || VM_IsObjectForm(w)) return VM_FAST_NONE;
    const uint32_t t1 = VM_Type1(w);
    const uint32_t t2 = VM_Type2(w);
    const bool hasOperand = VM_HasOperand(w) && VM_OperandBytes(t1) > 0;
    switch (VM_Index(w)) {
        case VM_OP_PUSH: {
            if (t1 == VM_TYPE_SHORT) return VM_FAST_PUSHSHORT;
            if (!hasOperand) return VM_FAST_NONE;
            if (t1 == VM_TYPE_DOUBLE || t1 == VM_TYPE_INT64) return VM_FAST_PUSH8;
            if (t1 == VM_TYPE_INT32 || t1 == VM_TYPE_FLOAT || t1 == VM_TYPE_BOOL) return VM_FAST_PUSH4;
            if (t1 != VM_TYPE_VALUE) return VM_FAST_NONE;
            const uint32_t ref = VM_ReadWord(operand);
            const auto id = static_cast<int32_t>(ref & VM_REF_ID_MASK);
            if (!FixedSlotReference(ref)) return VM_FAST_NONE;
            const int32_t target = VM_Immediate(w);
            if (target == -13 && (id >> 8 & 0xff) == 0) return VM_FAST_PUSH_ARG;
            if (id < kFastUserBase) return VM_FAST_NONE;
            if (target == -7) return VM_FAST_PUSH_LOCAL;
            if (target == -1 || target == -2) return VM_FAST_PUSH_SELF;
            return VM_FAST_NONE;
        }
        case VM_OP_PUSHSHORT:
            return VM_FAST_PUSHSHORT;
        case VM_OP_POP: {
            if (t1 != VM_TYPE_VALUE || t2 != VM_TYPE_VALUE || !hasOperand) return VM_FAST_NONE;
            const uint32_t ref = VM_ReadWord(operand);
            if (!FixedSlotReference(ref) || static_cast<int32_t>(ref & VM_REF_ID_MASK) < kFastUserBase)
                return VM_FAST_NONE;
            const int32_t target = VM_Immediate(w);
            if (target == -7) return VM_FAST_POP_LOCAL;
            if (target == -1 || target == -2) return VM_FAST_POP_SELF;
            return VM_FAST_NONE;
        }
        case VM_OP_CONV:
            return static_cast<uint8_t>(t1 == VM_TYPE_INT32 && t2 == VM_TYPE_VALUE && VM_Kind(w) == 0 ? VM_FAST_CONV_I_V
                                                                                              : VM_FAST_NONE);
        case VM_OP_BRANCH: return VM_FAST_BRANCH;
        case VM_OP_BRANCHTRUE: return VM_FAST_BRANCH_TRUE;
        case VM_OP_BRANCHFALSE: return VM_FAST_BRANCH_FALSE;
        case VM_OP_ADD:
        case VM_OP_SUB:
        case VM_OP_MUL:
        case VM_OP_DIV: {
            const int32_t layout = FastLayout(t1, t2);
            if (layout < 0) return VM_FAST_NONE;
            return static_cast<uint8_t>(VM_FAST_ARITH_VV + layout);
        }
        case VM_OP_COMPARE: {
            const int32_t layout = FastLayout(t1, t2);
            if (layout < 0 || VM_Kind(w) < VM_CMP_LT || VM_Kind(w) > VM_CMP_GT) return VM_FAST_NONE;
            return static_cast<uint8_t>(VM_FAST_COMPARE_VV + layout);
        }
        default:
            return VM_FAST_NONE;
    }
}

// Threaded dispatch: every form ends by jumping to the next instruction's
// form through the table, so each form has a jump of its own to predict.
// The table has one entry per VMFastOp, in its order.
uint8_t* VM_Dispatch(VMFrame* f, uint8_t* sp) {
    constexpr uint32_t V = VM_TYPE_VALUE, D = VM_TYPE_DOUBLE, I = VM_TYPE_INT32;
    static void* const kForms[] = {
        &&general,   &&push8,     &&push4,     &&pushShort, &&pushLocal, &&pushArg,   &&pushSelf,
        &&popLocal,  &&popSelf,   &&convIV,    &&branch,    &&branchIf,  &&branchIf,  &&arithVV,
        &&arithDV,   &&arithIV,   &&arithVD,   &&arithVI,   &&arithDD,   &&compareVV, &&compareDV,
        &&compareIV, &&compareVD, &&compareVI, &&compareDD, &&end};
    static_assert(sizeof kForms / sizeof kForms[0] == VM_FAST_END + 1, "one entry per fast form");

    const uint8_t* code;
    int32_t length;
    const uint8_t* fast;
    const int32_t* offsetMap;
    int32_t pc;
    int32_t i;
    uint32_t word;

#define VM_NEXT() goto* kForms[fast[i]]
// A taken or passed branch counts a step; the frame learns the position
// only when the limit is on (its error reports the branch).
#define VM_STEP(from)                         \
    if (VMState.stepLimit > 0) {              \
        f->current = (from);                  \
        f->pc = pc;                           \
        f->next = i;                          \
        if (!VM_CountStep(f)) return sp;       \
    }

reload:
    code = f->code;
    length = f->length;
    fast = f->fastOps;
    offsetMap = f->offsetMap;
    pc = f->pc;
    i = f->next;
    if (pc >= length) goto end;
    VM_NEXT();

general:
    if (!VM_RunHandler(f, sp, pc, i)) return sp;
    goto reload;

push8:
    sp -= 8;
    std::memcpy(sp, code + pc + 4, 8);
    pc += 12;
    ++i;
    VM_NEXT();

push4:
    sp -= 4;
    std::memcpy(sp, code + pc + 4, 4);
    pc += 8;
    ++i;
    VM_NEXT();

pushShort:
    word = VM_ReadWord(code + pc);
    sp -= 4;
    VM_Set<int32_t>(sp, VM_Immediate(word));
    pc += VM_InstructionLength(word);
    ++i;
    VM_NEXT();

pushLocal : {
    const auto id = static_cast<int32_t>(VM_ReadWord(code + pc + 4) & VM_REF_ID_MASK);
    if (!FastPushCell(FastSlot(f->locals, id - kFastUserBase), sp)) goto general;
    pc += 8;
    ++i;
    VM_NEXT();
}

pushArg : {
    const auto slot = static_cast<int32_t>(VM_ReadWord(code + pc + 4) & 0xff);
    if (slot >= f->argumentCount || !FastPushCell(&f->arguments[slot], sp)) goto general;
    pc += 8;
    ++i;
    VM_NEXT();
}

pushSelf : {
    word = VM_ReadWord(code + pc);
    const auto id = static_cast<int32_t>(VM_ReadWord(code + pc + 4) & VM_REF_ID_MASK);
    ZKObjectBase* o = VM_Immediate(word) == -1 ? f->self : f->other;
    if (!FastPushCell(FastSlot(o, id - kFastUserBase), sp)) goto general;
    pc += 8;
    ++i;
    VM_NEXT();
}

popLocal : {
    const auto id = static_cast<int32_t>(VM_ReadWord(code + pc + 4) & VM_REF_ID_MASK);
    if (!FastPopCell(FastSlot(f->locals, id - kFastUserBase), sp)) goto general;
    pc += 8;
    ++i;
    VM_NEXT();
}

popSelf : {
    word = VM_ReadWord(code + pc);
    const auto id = static_cast<int32_t>(VM_ReadWord(code + pc + 4) & VM_REF_ID_MASK);
    ZKObjectBase* o = VM_Immediate(word) == -1 ? f->self : f->other;
    if (!FastPopCell(FastSlot(o, id - kFastUserBase), sp)) goto general;
    pc += 8;
    ++i;
    VM_NEXT();
}

convIV : {
    const double d = VM_Get<int32_t>(sp);
    sp -= 12;
    FastPutReal(sp, d);
    pc += 4;
    ++i;
    VM_NEXT();
}

branch : {
    word = VM_ReadWord(code + pc);
    const int32_t from = pc;
    pc += 4 * VM_BranchOffset(word);
    i = offsetMap[pc / 4];
    VM_STEP(from)
    VM_NEXT();
}

branchIf : {
    word = VM_ReadWord(code + pc);
    const bool when = fast[i] == VM_FAST_BRANCH_TRUE;
    const bool taken = (VM_Get<int32_t>(sp) != 0) == when;
    sp += 4;
    const int32_t from = pc;
    if (taken) {
        pc += 4 * VM_BranchOffset(word);
        i = offsetMap[pc / 4];
    } else {
        pc += 4;
        ++i;
    }
    VM_STEP(from)
    VM_NEXT();
}

// Arithmetic: a result that the next instruction stores into a local or a
// variable of self or other goes straight into its cell.
#define VM_FAST_ARITH(LABEL, RT, LT)                                                              \
    LABEL : {                                                                                     \
        double left;                                                                              \
        double right;                                                                             \
        if (!FastOperands<RT, LT>(sp, &left, &right)) goto general;                               \
        word = VM_ReadWord(code + pc);                                                            \
        const double x = FastArithmetic(word, left, right);                                       \
        sp += FastBytes(RT) + FastBytes(LT);                                                      \
        if constexpr (RT == V || LT == V) {                                                       \
            const uint8_t then = fast[i + 1];                                                     \
            if (then == VM_FAST_POP_LOCAL || then == VM_FAST_POP_SELF) {                          \
                RValue* cell = FastStoreCell(f, then, code + pc + 4);                             \
                if (cell && !cell->OwnsMemory()) {                                                \
                    FastPutReal(reinterpret_cast<uint8_t*>(cell), x);                             \
                    pc += 12;                                                                     \
                    i += 2;                                                                       \
                    VM_NEXT();                                                                    \
                }                                                                                 \
            }                                                                                     \
            sp -= 16;                                                                             \
            FastPutReal(sp, x);                                                                   \
        } else {                                                                                  \
            sp -= 8;                                                                              \
            VM_Set(sp, x);                                                                        \
        }                                                                                         \
        pc += 4;                                                                                  \
        ++i;                                                                                      \
        VM_NEXT();                                                                                \
    }
    VM_FAST_ARITH(arithVV, V, V)
    VM_FAST_ARITH(arithDV, D, V)
    VM_FAST_ARITH(arithIV, I, V)
    VM_FAST_ARITH(arithVD, V, D)
    VM_FAST_ARITH(arithVI, V, I)
    VM_FAST_ARITH(arithDD, D, D)
#undef VM_FAST_ARITH

// Comparison: a conditional branch right after it takes the result without
// the bool going through the stack.
#define VM_FAST_COMPARE(LABEL, RT, LT)                                          \
    LABEL : {                                                                   \
        double left;                                                            \
        double right;                                                           \
        if (!FastOperands<RT, LT>(sp, &left, &right)) goto general;             \
        word = VM_ReadWord(code + pc);                                          \
        const bool x = FastCompare(word, left, right);                          \
        sp += FastBytes(RT) + FastBytes(LT);                                    \
        const uint8_t then = fast[i + 1];                                       \
        if (then == VM_FAST_BRANCH_TRUE || then == VM_FAST_BRANCH_FALSE) {      \
            const int32_t from = pc + 4;                                        \
            if (x == (then == VM_FAST_BRANCH_TRUE)) {                           \
                pc = from + 4 * VM_BranchOffset(VM_ReadWord(code + from));      \
                i = offsetMap[pc / 4];                                          \
            } else {                                                            \
                pc = from + 4;                                                  \
                i += 2;                                                         \
            }                                                                   \
            VM_STEP(from)                                                       \
            VM_NEXT();                                                          \
        }                                                                       \
        sp -= 4;                                                                \
        VM_Set<int32_t>(sp, x ? 1 : 0);                                         \
        pc += 4;                                                                \
        ++i;                                                                    \
        VM_NEXT();                                                              \
    }
    VM_FAST_COMPARE(compareVV, V, V)
    VM_FAST_COMPARE(compareDV, D, V)
    VM_FAST_COMPARE(compareIV, I, V)
    VM_FAST_COMPARE(compareVD, V, D)
    VM_FAST_COMPARE(compareVI, V, I)
    VM_FAST_COMPARE(compareDD, D, D)
#undef VM_FAST_COMPARE
#undef VM_STEP
#undef VM_NEXT

end:
    f->pc = pc;
    if (VM_RunOffEnd(f, sp)) return sp;
    goto reload;
}
