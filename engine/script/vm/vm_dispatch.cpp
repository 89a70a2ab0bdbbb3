// The dispatch loop and the fast forms of the instructions whose operand
// layout the bytecode fixes (see vm_dispatch.h).
#include "engine/script/vm/vm_dispatch.h"

#include <cmath>

#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_fast_calls.h"
#include "engine/script/vm/vm_fast_values.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

namespace {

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

// The length of the run of VM_FAST_LOCALS_ARITH: push.v, push.v, the
// arithmetic and pop.v.v.
constexpr intptr_t kLocalsArithBytes = 8 + 8 + 4 + 8;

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
    const uint32_t index = VM_Index(w);
    // Every form but the pushes' and pops' steps over one word: a word with
    // operand bytes after it runs its handler, which steps over them too.
    if (hasOperand && index != VM_OP_PUSH && index != VM_OP_PUSHSHORT && index != VM_OP_POP && index != VM_OP_CALL)
        return VM_FAST_NONE;
    switch (index) {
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
        case VM_OP_CALL: {
            if (t1 != VM_TYPE_INT32 || !hasOperand) return VM_FAST_NONE;
            const auto fn = static_cast<int32_t>(VM_ReadWord(operand));
            // A negative argument count is the handler's to refuse.
            const bool script = fn >= FUNCTION_INDEX_SCRIPT_BASE && fn <= FUNCTION_INDEX_EXTENSION_BASE &&
                                fn != FUNCTION_INDEX_SCRIPT_EXECUTE && VM_Immediate(w) >= 0;
            return static_cast<uint8_t>(script ? VM_FAST_CALL_SCRIPT : VM_FAST_NONE);
        }
        case VM_OP_RETURN:
            if (t1 == VM_TYPE_VALUE) return VM_FAST_RETURN_VALUE;
            return static_cast<uint8_t>(t1 == VM_TYPE_DOUBLE ? VM_FAST_RETURN_DOUBLE : VM_FAST_NONE);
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
        &&compareIV, &&compareVD, &&compareVI, &&compareDD, &&end,
        // The fused forms, in their numbering.
        &&compareLocalInt, &&compareLocalShort, &&compareLocalDouble, &&compareLocalLocal,
        &&compareArgInt, &&compareArgShort, &&compareArgDouble, &&compareArgLocal,
        &&compareSelfInt, &&compareSelfShort, &&compareSelfDouble, &&compareSelfLocal,
        &&arithLocalInt, &&arithLocalShort, &&arithLocalDouble, &&arithLocalLocal,
        &&arithArgInt, &&arithArgShort, &&arithArgDouble, &&arithArgLocal,
        &&arithSelfInt, &&arithSelfShort, &&arithSelfDouble, &&arithSelfLocal,
        // The forms with records, then the calls and returns.
        &&stepL, &&stepLE, &&stepE, &&stepLG, &&stepEG, &&stepG,
        &&stepEGU, &&stepGU, &&stepEU, &&stepLGU, &&stepLU, &&stepLEU,
        &&localsAdd, &&localsArith, &&pushArithShort, &&pushArithInt, &&pushArithDouble,
        &&callScript, &&returnValue, &&returnDouble};
    static_assert(sizeof kForms / sizeof kForms[0] == VM_FAST_FORM_COUNT, "one entry per fast form");

    // The running code, only while the loop takes its tables: the forms
    // reach it through the frame, and a call or return that stays in the
    // same code knows it by its forms' table, which leaves one more
    // register to the loop's own positions and locals.
    const VMBuffer* b;
    const uint8_t* code;
    const uint8_t* fast;
    intptr_t pc;  // pointer-wide: it indexes the code and the forms as it is
    uint32_t word;
    VMFastRecord* records;
    RValue* localSlots;
    int32_t localCount;
    // The locals' slot array while it holds every local the code declares
    // and no step limit is on, else null: the forms with records reach
    // their locals through it with no check of their own.
    uint8_t* recordLocals;
    // Calls and returns run here (VM_PlainCalls): found again after every
    // handler, the only place it changes.
    bool plainCalls;

#define VM_NEXT() goto* kForms[fast[pc]]
// A taken or passed branch counts a step; the frame learns the position
// only when the limit is on (its error reports the branch).
#define VM_STEP(from)                                          \
    if (__builtin_expect(!plainCalls, 0) && VMState.stepLimit > 0) { \
        f->current = static_cast<int32_t>(from); \
        f->pc = static_cast<int32_t>(pc);     \
        f->next = f->call->buffer->m_pOffsetMap[pc >> 2]; \
        if (!VM_CountStep(f)) return sp;      \
    }
// After a pop that an arithmetic form stored: a loop's closing branch right
// after it is taken here, saving the branch form its own dispatch.
#define VM_NEXT_AFTER_STORE()                                     \
    if (fast[pc] == VM_FAST_BRANCH) {                             \
        const intptr_t from = pc;                                 \
        pc += 4 * VM_BranchOffset(VM_ReadWord(code + pc));        \
        VM_STEP(from)                                             \
    }                                                             \
    VM_NEXT()

// The loop takes the tables of the code b, and a code without a locals
// object its locals.
#define VM_TAKE_CODE()                  \
    code = b->m_pCode;                  \
    fast = b->m_fastOps.data();         \
    records = b->m_fastRecords.data();
#define VM_NO_LOCALS()     \
    localSlots = nullptr;  \
    localCount = 0;        \
    recordLocals = nullptr;

reload:
    b = f->call->buffer;
    pc = f->pc;
    plainCalls = VM_PlainCalls();
    if (pc >= b->m_length) goto end;
    // The frame runs the code of b from pc, which lies inside it (its end
    // included): the loop takes the code's tables and the locals.
    VM_TAKE_CODE()
// The same for a call or return that stays in the code the loop runs: only
// the locals change.
enterLocals:
    // The locals are read here once: only a handler, a call or a return
    // replaces the locals object or changes its slot array, and each comes
    // back here. Locals kept in a variable map take the handlers.
    if (const ZKObjectBase* const locals = f->locals; locals && locals->m_Slots) {
        localSlots = locals->m_Slots;
        localCount = locals->m_SlotCount;
        recordLocals = localCount >= f->call->buffer->m_localsCount && VMState.stepLimit == 0
                           ? reinterpret_cast<uint8_t*>(localSlots)
                           : nullptr;
    } else {
        VM_NO_LOCALS()
    }
    VM_NEXT();

general:
    if (!VM_RunHandler(f, sp, static_cast<int32_t>(pc), f->call->buffer->m_pOffsetMap[pc >> 2])) return sp;
    goto reload;

push8:
    sp -= 8;
    std::memcpy(sp, code + pc + 4, 8);
    pc += 12;
    VM_NEXT();

push4:
    sp -= 4;
    std::memcpy(sp, code + pc + 4, 4);
    pc += 8;
    VM_NEXT();

pushShort:
    word = VM_ReadWord(code + pc);
    sp -= 4;
    VM_Set<int32_t>(sp, VM_Immediate(word));
    pc += VM_InstructionLength(word);
    VM_NEXT();

pushLocal:
    if (!FastPushCell(FastLocal(localSlots, localCount, FastSlotNumber(code + pc)), sp)) goto general;
    pc += 8;
    VM_NEXT();

pushArg : {
    const auto slot = static_cast<int32_t>(VM_ReadWord(code + pc + 4) & 0xff);
    if (slot >= f->call->argumentCount || !FastPushCell(&VM_Arguments(f->call)[slot], sp)) goto general;
    pc += 8;
    VM_NEXT();
}

pushSelf:
    if (!FastPushCell(FastSelfCell(f, code + pc), sp)) goto general;
    pc += 8;
    VM_NEXT();

popLocal:
    if (!FastPopCell(FastLocal(localSlots, localCount, FastSlotNumber(code + pc)), sp)) goto general;
    pc += 8;
    VM_NEXT();

popSelf:
    if (!FastPopCell(FastSelfCell(f, code + pc), sp)) goto general;
    pc += 8;
    VM_NEXT();

convIV : {
    const double d = VM_Get<int32_t>(sp);
    sp -= 12;
    FastPutReal(sp, d);
    pc += 4;
    VM_NEXT();
}

branch : {
    word = VM_ReadWord(code + pc);
    const intptr_t from = pc;
    pc += 4 * VM_BranchOffset(word);
    VM_STEP(from)
    VM_NEXT();
}

branchIf : {
    word = VM_ReadWord(code + pc);
    const bool when = fast[pc] == VM_FAST_BRANCH_TRUE;
    const bool taken = (VM_Get<int32_t>(sp) != 0) == when;
    sp += 4;
    const intptr_t from = pc;
    if (taken) {
        pc += 4 * VM_BranchOffset(word);
    } else {
        pc += 4;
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
            if (FastStoreForPop(fast[pc + 4], localSlots, localCount, f, code + pc + 4, x)) { \
                pc += 12;                                                                         \
                VM_NEXT_AFTER_STORE();                                                            \
            }                                                                                     \
            sp -= 16;                                                                             \
            FastPutReal(sp, x);                                                                   \
        } else {                                                                                  \
            sp -= 8;                                                                              \
            VM_Set(sp, x);                                                                        \
        }                                                                                         \
        pc += 4;                                                                                  \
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
        const uint8_t then = fast[pc + 4];                                       \
        if (then == VM_FAST_BRANCH_TRUE || then == VM_FAST_BRANCH_FALSE) {      \
            const intptr_t from = pc + 4;                                        \
            if (x == (then == VM_FAST_BRANCH_TRUE)) {                           \
                pc = from + 4 * VM_BranchOffset(VM_ReadWord(code + from));      \
            } else {                                                            \
                pc = from + 4;                                                  \
            }                                                                   \
            VM_STEP(from)                                                       \
            VM_NEXT();                                                          \
        }                                                                       \
        sp -= 4;                                                                \
        VM_Set<int32_t>(sp, x ? 1 : 0);                                         \
        pc += 4;                                                                \
        VM_NEXT();                                                              \
    }
    VM_FAST_COMPARE(compareVV, V, V)
    VM_FAST_COMPARE(compareDV, D, V)
    VM_FAST_COMPARE(compareIV, I, V)
    VM_FAST_COMPARE(compareVD, V, D)
    VM_FAST_COMPARE(compareVI, V, I)
    VM_FAST_COMPARE(compareDD, D, D)
#undef VM_FAST_COMPARE

// The fused forms (vm_dispatch.h): the first push's variable and the
// second push's constant or local, both as reals; then the operation, the
// third instruction, after the first push's 8 bytes and the SECOND bytes of
// the second push.
#define VM_LOCAL_READ(AT, OUT) FastLocalReal(localSlots, localCount, AT, &(OUT))
#define VM_ARG_READ(AT, OUT) FastArgumentReal(f, AT, &(OUT))
#define VM_SELF_READ(AT, OUT) FastReal(FastSelfCell(f, AT), &(OUT))
#define VM_INT_RIGHT right = VM_Get<int32_t>(code + pc + 12)
#define VM_SHORT_RIGHT right = VM_Immediate(VM_ReadWord(code + pc + 8))
#define VM_DOUBLE_RIGHT right = VM_Get<double>(code + pc + 12)
#define VM_LOCAL_RIGHT \
    if (!VM_LOCAL_READ(code + pc + 8, right)) goto general
// Compare, then the conditional branch after it, taken for the relations
// kept beside the first push.
#define VM_COMPARE_TAIL                                                    \
    const intptr_t from = at + 4;                                          \
    if (FastRelation(left, right) & fast[pc + 4]) {                       \
        pc = reinterpret_cast<const VMFastRecord*>(reinterpret_cast<const uint8_t*>(records) + 8 * pc)->taken; \
    } else {                                                               \
        pc = from + 4;                                                     \
    }                                                                      \
    VM_STEP(from)                                                          \
    VM_NEXT();
// Arithmetic, its result stored by a pop right after it when it can be.
#define VM_ARITH_TAIL                                                                           \
    const double x = FastArithmetic(VM_ReadWord(code + at), left, right);                       \
    if (FastStoreForPop(fast[at + 4], localSlots, localCount, f, code + at + 4, x)) {    \
        pc = at + 12;                                                                           \
        VM_NEXT_AFTER_STORE();                                                                  \
    }                                                                                           \
    sp -= 16;                                                                                   \
    FastPutReal(sp, x);                                                                         \
    pc = at + 4;                                                                                \
    VM_NEXT();
#define VM_FUSED_FORM(LABEL, READ, SECOND, RIGHT, TAIL)      \
    LABEL : {                                                \
        double left;                                         \
        double right;                                        \
        if (!READ(code + pc, left)) goto general;            \
        RIGHT;                                               \
        const intptr_t at = pc + 8 + (SECOND);               \
        TAIL                                                 \
    }
#define VM_FUSED_ROW(NAME, READ, TAIL)                           \
    VM_FUSED_FORM(NAME##Int, READ, 8, VM_INT_RIGHT, TAIL)        \
    VM_FUSED_FORM(NAME##Short, READ, 4, VM_SHORT_RIGHT, TAIL)    \
    VM_FUSED_FORM(NAME##Double, READ, 12, VM_DOUBLE_RIGHT, TAIL) \
    VM_FUSED_FORM(NAME##Local, READ, 8, VM_LOCAL_RIGHT, TAIL)
    VM_FUSED_ROW(compareLocal, VM_LOCAL_READ, VM_COMPARE_TAIL)
    VM_FUSED_ROW(compareArg, VM_ARG_READ, VM_COMPARE_TAIL)
    VM_FUSED_ROW(compareSelf, VM_SELF_READ, VM_COMPARE_TAIL)
    VM_FUSED_ROW(arithLocal, VM_LOCAL_READ, VM_ARITH_TAIL)
    VM_FUSED_ROW(arithArg, VM_ARG_READ, VM_ARITH_TAIL)
    VM_FUSED_ROW(arithSelf, VM_SELF_READ, VM_ARITH_TAIL)
#undef VM_FUSED_ROW
#undef VM_FUSED_FORM
#undef VM_ARITH_TAIL
#undef VM_COMPARE_TAIL
#undef VM_LOCAL_RIGHT
#undef VM_DOUBLE_RIGHT
#undef VM_SHORT_RIGHT
#undef VM_INT_RIGHT
#undef VM_SELF_READ
#undef VM_ARG_READ
#undef VM_LOCAL_READ

// The record of the form at the position: 32 bytes a code word.
#define VM_RECORD() (*reinterpret_cast<const VMFastRecord*>(reinterpret_cast<const uint8_t*>(records) + 8 * pc))

// The forms with records (vm_dispatch.h). The loop steps, one per test of
// the difference diff of the new value and the limit against the
// tolerance e (FastRelation's relations, each one comparison): the branch
// taken and the branch passed each jump from a place of their own.
#define VM_LOOP_STEP(LABEL, TAKES)                                                               \
    LABEL : {                                                                                    \
        const VMFastRecord& r = VM_RECORD();                                                     \
        if (!recordLocals) goto* kForms[r.form];                                                 \
        uint8_t* const cell = recordLocals + 8 * size_t{r.slot};                                 \
        if (!FastIsPlainReal(cell)) goto* kForms[r.form];                                        \
        const double x = FastReadReal(cell) + r.constant;                                        \
        FastWritePayload(cell, x);                                                               \
        const double diff = x - r.limit;                                                         \
        const double e = ValueSettings.epsilon;                                                  \
        if (TAKES) {                                                                             \
            pc = r.taken;                                                                        \
            VM_NEXT();                                                                           \
        }                                                                                        \
        pc = r.passed;                                                                           \
        VM_NEXT();                                                                               \
    }
    VM_LOOP_STEP(stepL, diff < -e)
    VM_LOOP_STEP(stepLE, diff <= e)
    VM_LOOP_STEP(stepE, std::fabs(diff) <= e)
    VM_LOOP_STEP(stepLG, std::fabs(diff) > e)
    VM_LOOP_STEP(stepEG, diff >= -e)
    VM_LOOP_STEP(stepG, diff > e)
    VM_LOOP_STEP(stepEGU, !(diff < -e))
    VM_LOOP_STEP(stepGU, !(diff <= e))
    VM_LOOP_STEP(stepEU, !(std::fabs(diff) > e))
    VM_LOOP_STEP(stepLGU, !(std::fabs(diff) <= e))
    VM_LOOP_STEP(stepLU, !(diff >= -e))
    VM_LOOP_STEP(stepLEU, !(diff > e))
#undef VM_LOOP_STEP

// Arithmetic on two locals stored into a local. Every check comes before
// the first read, so that the reals go straight to the arithmetic; without
// a branch after the store the next position is the run's length.
// (A store over a real releases nothing; other cells take the run's form.)
#define VM_LOCALS_ARITH(LABEL, X, BRANCHES)                                                          \
    LABEL : {                                                                                        \
        const VMFastRecord& r = VM_RECORD();                                                         \
        if (!recordLocals) goto* kForms[r.form];                                                     \
        const uint8_t* const a = recordLocals + 8 * size_t{r.slot};                                  \
        const uint8_t* const b = recordLocals + 8 * size_t{r.other};                                 \
        uint8_t* const to = recordLocals + 8 * size_t{r.store};                                      \
        if (!FastIsReal(a) || !FastIsReal(b) || !FastIsPlainReal(to)) goto* kForms[r.form];          \
        const double left = FastReadReal(a);                                                         \
        const double right = FastReadReal(b);                                                        \
        FastWritePayload(to, X);                                                                     \
        if (BRANCHES && r.taken >= 0) {                                                              \
            pc = r.taken;                                                                            \
            VM_NEXT();                                                                               \
        }                                                                                            \
        pc += kLocalsArithBytes;                                                                     \
        VM_NEXT();                                                                                   \
    }
    VM_LOCALS_ARITH(localsAdd, left + right, false)
    VM_LOCALS_ARITH(localsArith, FastArithmeticOf(r.op, left, right), true)
#undef VM_LOCALS_ARITH

// A constant's push of BYTES bytes and arithmetic on the real below it.
#define VM_PUSH_ARITH(LABEL, BYTES)                                                     \
    LABEL : {                                                                           \
        const VMFastRecord& r = VM_RECORD();                                       \
        double left;                                                                    \
        if (!FastNumber<V>(sp, &left)) goto* kForms[r.form];                            \
        const double x = FastArithmeticOf(r.op, left, r.constant);                      \
        const intptr_t at = pc + (BYTES) + 4;                                           \
        if (FastStoreForPop(fast[at], localSlots, localCount, f, code + at, x)) {  \
            sp += 16;                                                                   \
            pc = at + 8;                                                                \
            VM_NEXT_AFTER_STORE();                                                      \
        }                                                                               \
        FastPutReal(sp, x);                                                             \
        pc = at;                                                                        \
        VM_NEXT();                                                                      \
    }
    VM_PUSH_ARITH(pushArithShort, 4)
    VM_PUSH_ARITH(pushArithInt, 8)
    VM_PUSH_ARITH(pushArithDouble, 12)
#undef VM_PUSH_ARITH

// Calls and returns (vm_fast_calls.h): the loop goes on in the code the
// frame now runs.
callScript : {
    // Nothing a call does here stops the frame or throws; the callee's
    // stack starts where its arguments lie.
    if (!plainCalls) goto general;
    ZKObjectBase* locals;
    const VMBuffer* const callee =
        VM_FastCallScript(f, sp, static_cast<int32_t>(pc), VM_ReadWord(code + pc), VM_Get<int32_t>(code + pc + 4),
                          *reinterpret_cast<VMFastRecord*>(reinterpret_cast<uint8_t*>(records) + 8 * pc), locals);
    if (!callee) goto general;
    pc = callee->m_entryOffset;
    if (callee->m_fastOps.data() != fast) {
        b = callee;
        VM_TAKE_CODE()
    }
    if (locals) goto enterLocals;
    VM_NO_LOCALS()
    VM_NEXT();
}

// A return of the value on top (VALUE, 16 bytes) or of the double on top
// (a real's payload, 8 bytes), whose halves (as VM_TakeValue moves them)
// are payload and tail.
#define VM_RETURN_FORM(LABEL, BYTES, TAIL)                                                                  \
    LABEL : {                                                                                              \
        if (!plainCalls) goto general;                                                                     \
        uint64_t payload = VM_Get<uint64_t>(sp);                                                           \
        uint64_t tail = TAIL;                                                                              \
        __asm__("" : "+r"(payload), "+r"(tail));                                                           \
        bool released = false;                                                                             \
        intptr_t resume = 0;                                                                               \
        const VMCallState* caller;                                                                         \
        ZKObjectBase* locals;                                                                              \
        uint8_t* const back = VM_FastReturn(f, sp, BYTES, payload, tail, released, resume, caller, locals); \
        if (!back) goto general;                                                                           \
        sp = back;                                                                                         \
        /* What a release runs may have stopped the frame or thrown. */                                    \
        if (__builtin_expect(released, 0)) {                                                               \
            f->pc = static_cast<int32_t>(resume);                                                          \
            if (!VM_GoOnAfterInstruction(f, sp)) return sp;                                                \
            goto reload;                                                                                   \
        }                                                                                                  \
        pc = resume;                                                                                       \
        if (caller->buffer->m_fastOps.data() != fast) {                                                    \
            b = caller->buffer;                                                                            \
            VM_TAKE_CODE()                                                                                 \
        }                                                                                                  \
        if (locals) goto enterLocals;                                                                      \
        VM_NO_LOCALS()                                                                                     \
        VM_NEXT();                                                                                         \
    }
    VM_RETURN_FORM(returnValue, 16, VM_Get<uint64_t>(sp + 8))
    VM_RETURN_FORM(returnDouble, 8, static_cast<uint64_t>(VALUE_REAL) << 32)
#undef VM_RETURN_FORM

#undef VM_RECORD
#undef VM_NO_LOCALS
#undef VM_TAKE_CODE
#undef VM_NEXT_AFTER_STORE
#undef VM_STEP
#undef VM_NEXT

end:
    f->pc = static_cast<int32_t>(pc);
    if (VM_RunOffEnd(f, sp)) return sp;
    goto reload;
}
