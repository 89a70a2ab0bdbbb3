// Internal header of the bytecode machine: the dispatch loop and the fast
// forms preparation gives the instructions whose operand layout the
// bytecode fixes.
//
// The loop keeps the position (program counter and instruction index) in
// locals; the entry after the last instruction has the form that ends the
// code, so running straight on needs no test of the position. A fast form runs in the loop itself when its operands are of the
// kinds it expects (numbers, slots that exist) and cannot fail, change the
// flow other than by its own branch, or call out; any other case runs the
// instruction's handler with the position written to the frame first, and
// the loop takes the position back from the frame afterwards. The checks for
// a stopped frame and a thrown exception follow every handler; the step
// limit is counted at branches, calls and returns (every loop and every
// recursion passes one).
#pragma once

#include <cstdint>

#include "engine/script/scripts.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/vm/vm_stack.h"

enum VMFastOp : uint8_t {
    VM_FAST_NONE = 0,
    VM_FAST_PUSH8,       // push.d, push.l: the 8 operand bytes
    VM_FAST_PUSH4,       // push.i, push.f, push.b: the 4 operand bytes
    VM_FAST_PUSHSHORT,   // the immediate as an int32
    VM_FAST_PUSH_LOCAL,  // push.v of a local slot (target -7 in the word, no index)
    VM_FAST_PUSH_ARG,    // push.v of an argument (target -13, depth 0, no index)
    VM_FAST_PUSH_SELF,   // push.v of a user variable of self or other (-1, -2, no index)
    VM_FAST_POP_LOCAL,   // pop.v.v into a local slot (no index)
    VM_FAST_POP_SELF,    // pop.v.v into a user variable of self or other (no index)
    VM_FAST_CONV_I_V,    // conv.i.v
    VM_FAST_BRANCH,
    VM_FAST_BRANCH_TRUE,
    VM_FAST_BRANCH_FALSE,
    // Add, Sub, Mul, Div and Compare by operand layout (right type, left
    // type): v a value, d a double, i an int32; taken while every value
    // operand is a real.
    VM_FAST_ARITH_VV,
    VM_FAST_ARITH_DV,
    VM_FAST_ARITH_IV,
    VM_FAST_ARITH_VD,
    VM_FAST_ARITH_VI,
    VM_FAST_ARITH_DD,
    VM_FAST_COMPARE_VV,
    VM_FAST_COMPARE_DV,
    VM_FAST_COMPARE_IV,
    VM_FAST_COMPARE_VD,
    VM_FAST_COMPARE_VI,
    VM_FAST_COMPARE_DD,
    VM_FAST_END,  // after the last instruction: the code ends
    // Fused forms, each on the first instruction of a run whose kinds
    // preparation found (VM_FuseFastOps); the later instructions keep their
    // own forms, so a branch into the run runs them one by one. The run is a
    // push of a fixed variable (a local, an argument of depth 0, or a user
    // variable of self or other), then a push of an int32 (push.i), a short
    // or a double (push.d) constant, or of a local, then
    //   - Compare (kinds 1-6) and a conditional branch: the branch is taken
    //     without the bool going through the stack;
    //   - Add, Sub, Mul or Div: the result goes to the stack, or straight
    //     into the cell of a pop into a fixed variable right after it (an
    //     unconditional branch after that pop is taken in the same form, as
    //     it is after the unfused forms' stored results).
    // Taken while both variables hold reals; otherwise the first push runs
    // alone. A compare form finds the relations that take its branch (the
    // compare's mask, or the others for a branch on false) in the fast-form
    // entry of its first push's operand word. They are numbered VM_FAST_FUSED + 12 * operation (0 compare,
    // 1 arithmetic) + 4 * first variable (0 local, 1 argument, 2 self or
    // other) + second push (0 int32, 1 short, 2 double, 3 local).
    VM_FAST_FUSED,
    VM_FAST_FUSED_LAST = VM_FAST_FUSED + 23,
    // Forms with a record of what preparation decoded (VMFastRecord); each
    // runs the form in the record (the run's own first form) where its
    // operands are not as it expects, and while a step limit is on. The
    // next position follows from the form's own length or the record's
    // offsets, never from the code's words.
    //   - A counting loop's closing steps: a fused run adding a constant to
    //     a local, which the pop after it stores back, then a branch back to
    //     a fused test of that local against a constant (VM_FuseFastOps):
    //     the new value is tested in hand and the test's branch taken from
    //     here. One form per set of relations the branch is taken for
    //     (VM_LoopTestOf), numbered VM_FAST_LOOP_STEP + its test.
    VM_FAST_LOOP_STEP,
    VM_FAST_LOOP_STEP_LAST = VM_FAST_LOOP_STEP + 11,
    //   - A fused arithmetic run of two locals whose result the pop after it
    //     stores into a local: an addition, and the other operations or an
    //     operation with a branch after its store.
    VM_FAST_LOCALS_ADD,
    VM_FAST_LOCALS_ARITH,
    //   - A push of a constant (a short, an int32, a double) and arithmetic
    //     on the value below it (a real) and the constant; the result stored
    //     as the arithmetic forms store theirs.
    VM_FAST_PUSH_ARITH,
    VM_FAST_PUSH_ARITH_LAST = VM_FAST_PUSH_ARITH + 2,
    // A call of a script (call.i of a script index other than
    // script_execute's) and a return of a value or of a double, run in the
    // loop while nothing about them needs the handlers (vm_fast_calls.h).
    VM_FAST_CALL_SCRIPT,
    VM_FAST_RETURN_VALUE,
    VM_FAST_RETURN_DOUBLE,
    VM_FAST_FORM_COUNT
};

// The relation of two numbers compared within the value-equality
// tolerance, one bit each: a NaN on either side makes them unordered.
enum VMRelation : uint8_t {
    VM_REL_LESS = 1,
    VM_REL_EQUAL = 2,
    VM_REL_GREATER = 4,
    VM_REL_UNORDERED = 8,
};

// The relations a compare kind (1 lt, 2 le, 3 eq, 4 ne, 5 ge, 6 gt) holds
// for; none holds for unordered numbers. A comparison is one test of its
// relation against the mask instead of a jump by kind.
inline uint8_t VM_CompareMask(int32_t kind) {
    constexpr uint8_t kMasks[8] = {0,
                                   VM_REL_LESS,
                                   VM_REL_LESS | VM_REL_EQUAL,
                                   VM_REL_EQUAL,
                                   VM_REL_LESS | VM_REL_GREATER,
                                   VM_REL_EQUAL | VM_REL_GREATER,
                                   VM_REL_GREATER,
                                   0};
    return kMasks[kind & 7];
}

// The sets of relations a fused test's branch is taken for (a compare
// kind's, or all the others'), in the loop steps' numbering: L, LE, E, LG,
// EG, G, then EGU, GU, EU, LGU, LU, LEU (U: unordered). -1 for another set.
inline int32_t VM_LoopTestOf(uint8_t relations) {
    constexpr int8_t kTests[16] = {-1, 0, 2, 1, 5, 3, 4, -1, -1, 10, 8, 11, 7, 9, 6, -1};
    return kTests[relations & 15];
}

// The fast form of the instruction word (with its operand bytes), or
// VM_FAST_NONE.
uint8_t VM_ChooseFastOp(uint32_t word, const uint8_t* operand);

// Gives the first instruction of every run of the fused forms' kinds its
// fused form, and the forms with records theirs; the buffer's fast forms
// hold each instruction's own form (VM_ChooseFastOp) and the end form after
// the last.
void VM_FuseFastOps(VMBuffer* b);

// Runs the frame's code from its program counter until the outermost code
// ends or the frame stops; the stack pointer it ends with.
uint8_t* VM_Dispatch(VMFrame* f, uint8_t* sp);

// A thrown exception reached this frame's try handler (vm_execute.cpp).
uint8_t* VM_DeliverException(VMFrame* f, uint8_t* sp);

// The running code's arguments are the current ones, which the argument
// built-ins read: the loop hands them over before every handler (only a
// handler reaches a built-in), and a run restores the ones it found.
inline void VM_PublishArguments(const VMFrame* f) {
    Script_SetCurrentArguments({VM_Arguments(f->call), f->call->argumentCount});
}

// The steps below are shared by the dispatch loop and the debug run
// (vm_debug_run.h), so both run an instruction, count a step and end a code
// alike.

// Counts one step at a branch, call or return; false (with the error
// raised) once the limit is passed.
inline bool VM_CountStep(VMFrame* f) {
    if (VMState.stepLimit > 0 && ++f->steps > VMState.stepLimit) {
        VMRuntimeError(f, "Bytecode stopped after %lld steps", static_cast<long long>(VMState.stepLimit));
        return false;
    }
    return true;
}

// After an instruction that may have stopped the frame or thrown: false when
// the frame's code must stop (an error, or a thrown exception on its way to
// a frame further out); a thrown exception this frame's try takes is
// delivered to it.
inline bool VM_GoOnAfterInstruction(VMFrame* f, uint8_t*& sp) {
    if (f->stopped) return false;
    if (VMState.unwinding) {
        if (VMState.catchFrame != f) {
            f->leaving = true;
            return false;
        }
        sp = VM_DeliverException(f, sp);
    }
    return true;
}

// Runs the instruction at byte offset pc (instruction index i) through its
// handler. The position goes through the frame, which the handler may change
// (a branch, a call, a return); a change of flow counts a step. False when
// the frame's code must stop: an error, or a thrown exception on its way to
// a frame further out.
inline bool VM_RunHandler(VMFrame* f, uint8_t*& sp, int32_t pc, int32_t i) {
    const uint8_t* const code = f->call->buffer->m_pCode;
    const uint32_t word = VM_ReadWord(code + pc);
    const int32_t after = pc + VM_InstructionLength(word);
    f->current = pc;
    f->pc = after;
    f->next = i + 1;
    VM_PublishArguments(f);
    sp = f->call->buffer->m_pHandlers[i](word, sp, code + pc + 4, f);
    return VM_GoOnAfterInstruction(f, sp) && (f->pc == after || VM_CountStep(f));
}

// The running code ran off its end (the frame's program counter is at its
// length). The outermost code: the top of its stack becomes the result,
// sp is the empty stack and the answer is true. A called script: it returns
// the number 0 to its caller, which goes on (false).
inline bool VM_RunOffEnd(VMFrame* f, uint8_t*& sp) {
    if (f->callDepth == 0) {
        VM_KeepTopAsResult(f, f->call->buffer->m_length, sp);
        sp = f->call->stackBottom;
        return true;
    }
    VM_ReleaseEntries(f, f->call->buffer->m_length, sp, false);
    sp = VMReturnFromCall(f);
    RValue zero = RValue::Real(0);
    sp = VM_PushValue(sp, &zero);
    return false;
}
