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

// The cell of a user slot when the object keeps it in its slot array.
inline RValue* FastSlot(ZKObjectBase* o, int32_t slot) {
    if (!o || !o->m_Slots || static_cast<uint32_t>(slot) >= static_cast<uint32_t>(o->m_SlotCount)) return nullptr;
    return &o->m_Slots[slot];
}

// A push of a slot's value: true when it was of a plain kind.
inline bool FastPushCell(const RValue* cell, uint8_t*& sp) {
    if (!cell || !FastPlainKind(cell->kind)) return false;
    sp -= kValueBytes;
    std::memcpy(sp, static_cast<const void*>(cell), kValueBytes);
    return true;
}

// A store of the value on top into a slot: true when the value is of a plain
// kind and the slot holds nothing it would have to release.
inline bool FastPopCell(RValue* cell, uint8_t*& sp) {
    if (!cell || cell->OwnsMemory() || !FastPlainKind(FastKindWord(sp))) return false;
    std::memcpy(static_cast<void*>(cell), sp, kValueBytes);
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

// Add, Sub, Mul or Div with the right operand of type RT on top and the left
// one of type LT below: the result (a real value when either operand is a
// value, else a double) ends where the left operand ended.
template <uint32_t RT, uint32_t LT>
inline bool FastArithmetic(uint32_t w, uint8_t*& sp) {
    double right;
    double left;
    if (!FastNumber<RT>(sp, &right) || !FastNumber<LT>(sp + FastBytes(RT), &left)) return false;
    double r;
    switch (VM_Index(w)) {
        case VM_OP_ADD: r = left + right; break;
        case VM_OP_SUB: r = left - right; break;
        case VM_OP_MUL: r = left * right; break;
        default: r = left / right; break;
    }
    constexpr bool value = RT == VM_TYPE_VALUE || LT == VM_TYPE_VALUE;
    uint8_t* at = sp + FastBytes(RT) + FastBytes(LT) - (value ? 16 : 8);
    VM_Set(at, r);
    if constexpr (value) {
        VM_Set<uint32_t>(at + 8, 0);
        VM_Set<uint32_t>(at + 12, VALUE_REAL);
    }
    sp = at;
    return true;
}

// Compare kinds 1-6 of two numbers within the value-equality tolerance; the
// 4-byte bool ends where the left operand ended.
template <uint32_t RT, uint32_t LT>
inline bool FastCompare(uint32_t w, uint8_t*& sp) {
    double right;
    double left;
    if (!FastNumber<RT>(sp, &right) || !FastNumber<LT>(sp + FastBytes(RT), &left)) return false;
    const double diff = left - right;
    const double e = ValueSettings.epsilon;
    bool r;
    switch (VM_Kind(w)) {
        case VM_CMP_LT: r = diff < -e; break;
        case VM_CMP_LE: r = diff <= e; break;
        case VM_CMP_EQ: r = diff >= -e && diff <= e; break;
        case VM_CMP_NE: r = diff > e || diff < -e; break;
        case VM_CMP_GE: r = diff >= -e; break;
        case VM_CMP_GT: r = diff > e; break;
        default: return false;
    }
    uint8_t* at = sp + FastBytes(RT) + FastBytes(LT) - 4;
    VM_Set<int32_t>(at, r ? 1 : 0);
    sp = at;
    return true;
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

// Counts one step at a branch, call or return; false (with the error
// raised) once the limit is passed.
inline bool FastStep(VMFrame* f) {
    if (VMState.stepLimit > 0 && ++f->steps > VMState.stepLimit) {
        VMRuntimeError(f, "Bytecode stopped after %lld steps", static_cast<long long>(VMState.stepLimit));
        return false;
    }
    return true;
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

uint8_t* VM_Dispatch(VMFrame* f, uint8_t* sp) {
    constexpr uint32_t V = VM_TYPE_VALUE, D = VM_TYPE_DOUBLE, I = VM_TYPE_INT32;
    for (;;) {
        const uint8_t* code = f->code;
        int32_t length = f->length;
        VMHandler* handlers = f->handlers;
        const uint8_t* fast = f->fastOps;
        const int32_t* offsetMap = f->offsetMap;
        int32_t pc = f->pc;
        int32_t i = offsetMap[pc / 4];
        while (pc < length) {
            const uint32_t word = VM_ReadWord(code + pc);
            const uint8_t* op = code + pc + 4;
            switch (fast[i]) {
                case VM_FAST_PUSH8:
                    sp -= 8;
                    std::memcpy(sp, op, 8);
                    pc += 12;
                    ++i;
                    continue;
                case VM_FAST_PUSH4:
                    sp -= 4;
                    std::memcpy(sp, op, 4);
                    pc += 8;
                    ++i;
                    continue;
                case VM_FAST_PUSHSHORT:
                    sp -= 4;
                    VM_Set<int32_t>(sp, VM_Immediate(word));
                    pc += VM_InstructionLength(word);
                    ++i;
                    continue;
                case VM_FAST_PUSH_LOCAL: {
                    const auto id = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
                    if (!FastPushCell(FastSlot(f->locals, id - kFastUserBase), sp)) break;
                    pc += 8;
                    ++i;
                    continue;
                }
                case VM_FAST_PUSH_ARG: {
                    const int32_t slot = static_cast<int32_t>(VM_ReadWord(op) & 0xff);
                    if (slot >= f->argumentCount || !FastPushCell(&f->arguments[slot], sp)) break;
                    pc += 8;
                    ++i;
                    continue;
                }
                case VM_FAST_PUSH_SELF: {
                    const auto id = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
                    ZKObjectBase* o = VM_Immediate(word) == -1 ? f->self : f->other;
                    if (!FastPushCell(FastSlot(o, id - kFastUserBase), sp)) break;
                    pc += 8;
                    ++i;
                    continue;
                }
                case VM_FAST_POP_LOCAL: {
                    const auto id = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
                    if (!FastPopCell(FastSlot(f->locals, id - kFastUserBase), sp)) break;
                    pc += 8;
                    ++i;
                    continue;
                }
                case VM_FAST_POP_SELF: {
                    const auto id = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
                    ZKObjectBase* o = VM_Immediate(word) == -1 ? f->self : f->other;
                    if (!FastPopCell(FastSlot(o, id - kFastUserBase), sp)) break;
                    pc += 8;
                    ++i;
                    continue;
                }
                case VM_FAST_CONV_I_V: {
                    const double d = VM_Get<int32_t>(sp);
                    sp -= 12;
                    VM_Set(sp, d);
                    VM_Set<uint32_t>(sp + 8, 0);
                    VM_Set<uint32_t>(sp + 12, VALUE_REAL);
                    pc += 4;
                    ++i;
                    continue;
                }
                case VM_FAST_BRANCH:
                case VM_FAST_BRANCH_TRUE:
                case VM_FAST_BRANCH_FALSE: {
                    const uint8_t form = fast[i];
                    bool taken = true;
                    if (form != VM_FAST_BRANCH) {
                        taken = (VM_Get<int32_t>(sp) != 0) == (form == VM_FAST_BRANCH_TRUE);
                        sp += 4;
                    }
                    const int32_t from = pc;
                    if (taken) {
                        pc += 4 * VM_BranchOffset(word);
                        i = offsetMap[pc / 4];
                    } else {
                        pc += 4;
                        ++i;
                    }
                    if (VMState.stepLimit > 0) {
                        f->current = from;
                        f->pc = pc;
                        f->next = i;
                        if (!FastStep(f)) return sp;
                    }
                    continue;
                }
#define VM_FAST_LAYOUT_CASES(NAME, FN)                                      \
    case VM_FAST_##NAME##_VV:                                               \
        if (!FN<V, V>(word, sp)) break;                                     \
        pc += 4;                                                            \
        ++i;                                                                \
        continue;                                                           \
    case VM_FAST_##NAME##_DV:                                               \
        if (!FN<D, V>(word, sp)) break;                                     \
        pc += 4;                                                            \
        ++i;                                                                \
        continue;                                                           \
    case VM_FAST_##NAME##_IV:                                               \
        if (!FN<I, V>(word, sp)) break;                                     \
        pc += 4;                                                            \
        ++i;                                                                \
        continue;                                                           \
    case VM_FAST_##NAME##_VD:                                               \
        if (!FN<V, D>(word, sp)) break;                                     \
        pc += 4;                                                            \
        ++i;                                                                \
        continue;                                                           \
    case VM_FAST_##NAME##_VI:                                               \
        if (!FN<V, I>(word, sp)) break;                                     \
        pc += 4;                                                            \
        ++i;                                                                \
        continue;                                                           \
    case VM_FAST_##NAME##_DD:                                               \
        if (!FN<D, D>(word, sp)) break;                                     \
        pc += 4;                                                            \
        ++i;                                                                \
        continue;
                    VM_FAST_LAYOUT_CASES(ARITH, FastArithmetic)
                    VM_FAST_LAYOUT_CASES(COMPARE, FastCompare)
#undef VM_FAST_LAYOUT_CASES
                default:
                    break;
            }
            // The handler: the position goes through the frame, which the
            // handler may change (a branch, a call, a return).
            const int32_t after = pc + VM_InstructionLength(word);
            f->current = pc;
            f->pc = after;
            f->next = i + 1;
            sp = handlers[i](word, sp, op, f);
            if (f->stopped) return sp;
            if (VMState.unwinding) {
                if (VMState.catchFrame != f) {
                    f->leaving = true;
                    return sp;
                }
                sp = VM_DeliverException(f, sp);
            }
            if (f->pc != after && !FastStep(f)) return sp;
            code = f->code;
            length = f->length;
            handlers = f->handlers;
            fast = f->fastOps;
            offsetMap = f->offsetMap;
            pc = f->pc;
            i = f->next;
        }
        f->pc = pc;
        if (f->callDepth == 0) {
            // The outermost code ran off its end: the top of its stack is its result.
            VM_KeepTopAsResult(f, f->length, sp);
            return f->stackBottom;
        }
        VM_ReleaseEntries(f, f->length, sp, false);
        // A called script ran off its end: it returns the number 0.
        sp = VMReturnFromCall(f);
        RValue zero = RValue::Real(0);
        sp = VM_PushValue(sp, &zero);
    }
}
