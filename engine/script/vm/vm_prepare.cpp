// Preparation of a bytecode buffer: the handler and offset tables, and the
// checks that keep a running code inside its buffer and its stack.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_dispatch.h"
#include "engine/script/vm/vm_entry_types.h"
#include "engine/script/vm/vm_handlers.h"

// Turns raw bytecode into the tables the dispatcher runs from and refuses code whose reachable
// paths could leave the buffer or misuse the stack. VMPrepareCode makes two linear passes, one to
// measure the instructions and one to fill the handler, offset and fast-op tables, and then Verify
// walks the control flow from the entry offset. For each instruction it reaches, Verify asks Check
// for the stack demand and flow, and VMEntryTypes for the entry types. Verify reads the offset
// map, so the tables have to be filled first. The id checks compare with the current name,
// function and string counts, so those tables must be loaded before a buffer is prepared.
CVMTables VMTables;

namespace {

// Accepted by VariableIdInTable without being compared with a name count, because it is tested
// before the slot arithmetic.
constexpr int32_t kArgumentsVariableId = 10000000;

// How control leaves an instruction.
enum class Flow { Next, Jump, Branch, End, WithEnter, WithLoop, WithLeave };

// What Check reports to Verify. need and delta are separate because an instruction may read
// entries it leaves in place: a Dup that copies one 16-byte value needs 16 and has delta +16. When
// error is set, the other fields mean nothing.
struct Checked {
    int32_t need = 0;   // bytes the stack must hold before it
    int32_t delta = 0;  // change of the depth
    Flow flow = Flow::Next;
    std::string error;  // non-empty: refused
};

// A message longer than the 160-byte buffer is cut off by snprintf, not written past it.
std::string Describe(int32_t offset, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "bytecode at offset %d: %s", offset, what);
    return text;
}

int32_t MaxOf(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// Whether a variable id names an entry of the table its target reads.
bool VariableIdInTable(int32_t id, bool staticTarget, int32_t target, int32_t locals) {
    // An argument reference's id is a slot (low byte) and a scope depth.
    if (staticTarget && target == -13) return true;
    if (id < VARIABLE_ID_BUILTIN_LIMIT) return id < BuiltinVariableCount();
    if (id == kArgumentsVariableId) return true;
    // Ids from the builtin limit up to the user base belong to no table, so they are refused
    // before the subtraction could yield a negative slot.
    if (id < VARIABLE_ID_USER_BASE) return false;
    const int32_t slot = id - VARIABLE_ID_USER_BASE;
    const int32_t globals = Variable_GlobalNameCount();
    const int32_t instances = Variable_InstanceNameCount();
    // A target taken from the stack is known only at run time, so the slot passes if either table
    // has it. With 10 global and 4 instance names, slot 7 passes here but fails for an immediate
    // target that reaches the default case below.
    if (!staticTarget) return slot < MaxOf(globals, instances);
    switch (target) {
        case -5:
            return slot < globals;
        case -6:
            return slot < MaxOf(globals, instances);
        case -7:
        case -12:
            return slot < locals;
        case -8:
            return slot < MaxOf(locals, instances);
        case -9:
        case -10:
        case -11:
        case -13:
        case -14:
            return true;  // property keys and argument slots of the object runtime
        default:
            return slot < instances;
    }
}

// The operands a variable reference takes from the stack (array index,
// target, and the object runtime's container and key), checking its id.
bool ReferenceOperands(uint32_t word, const uint8_t* operand, int32_t locals, int32_t* bytes,
                       std::string* error) {
    const uint32_t ref = VM_ReadWord(operand);
    int32_t pop = 0;
    // Each optional part adds its own bytes: an index 4, a target from the stack 4, immediate
    // target -9 16 and -10 32. An indexed reference with a stack target takes 8, an indexed one
    // with target -10 takes 36.
    if (!(ref & VM_REF_NO_INDEX)) pop += 4;
    const bool staticTarget = (ref & VM_REF_TARGET_IMMEDIATE) != 0;
    int32_t target = VM_Immediate(word);
    if (staticTarget) {
        // The base is added before the comparisons below, so a flagged immediate is treated as an
        // instance id and not as one of the special negative targets.
        if (ref & VM_REF_TARGET_INSTANCE) target += VARIABLE_ID_USER_BASE;
        if (target == -9) pop += 16;
        if (target == -10) pop += 32;
    } else {
        pop += 4;
    }
    // bytes is written only on success; callers return the error before they use their pop count.
    if (!VariableIdInTable(static_cast<int32_t>(ref & VM_REF_ID_MASK), staticTarget, target,
                           locals)) {
        *error = "variable id outside its table";
        return false;
    }
    *bytes = pop;
    return true;
}

// Relies on the numeric order of the type codes: each code up to VM_TYPE_STRING counts as typed.
bool IsTypedType(uint32_t type) {
    return type <= VM_TYPE_STRING;
}

// Result bytes of a typed binary instruction: a value when either operand
// is one, 4 bytes for two 4-byte entries, else 8.
int32_t BinaryResultBytes(uint32_t left, uint32_t right) {
    if (left == VM_TYPE_VALUE || right == VM_TYPE_VALUE) return 16;
    if (VM_StackBytes(left) == 4 && VM_StackBytes(right) == 4) return 4;
    return 8;
}

// Script execute is tested ahead of the script range so that its index is not looked up as a
// script number. The extension base itself still counts as a script index, the same boundary
// ChooseHandler uses. Above it, the test is whether the extension callback is installed.
bool CallTargetExists(int32_t f) {
    if (f < 0) return false;
    if (f < FUNCTION_INDEX_SCRIPT_BASE) return f < BuiltinFunctionCount();
    if (f == VM_CALL_SCRIPT_EXECUTE) return true;
    if (f <= FUNCTION_INDEX_EXTENSION_BASE) return Script_Exists(f - FUNCTION_INDEX_SCRIPT_BASE);
    return BuiltinFunctions.callExtensionFunction != nullptr;
}

// The stack demand and flow of one instruction at a known position.
Checked Check(const VMBuffer& b, int32_t offset) {
    Checked c;
    const uint32_t w = VM_ReadWord(b.m_pCode + offset);
    // May point at the next instruction, or at the end of the code, when the word has no operand;
    // the cases below test hasOperand before reading through it.
    const uint8_t* operand = b.m_pCode + offset + 4;
    const bool hasOperand = VM_HasOperand(w) && VM_OperandBytes(VM_Type1(w)) > 0;
    const uint32_t t1 = VM_Type1(w);
    const uint32_t t2 = VM_Type2(w);
    auto refuse = [&](const char* what) {
        c.error = what;
        return c;
    };
    // Has to come before the switch, since a word with the same index but without the Break byte
    // is a PopNull there.
    if (VM_IsBreak(w)) {
        if (VM_Immediate(w) == -1) c.need = 4;
        return c;
    }
    // Taken before the switch because these forms share their indices with the typed instructions,
    // whose cases would refuse some operand types and work out other result sizes.
    if (VM_IsObjectForm(w)) {
        // Operands of any type, taken as values; a type without a stack
        // entry counts as undefined.
        c.need = VM_StackBytes(t1) + (VM_IsUnaryObjectForm(w) ? 0 : VM_StackBytes(t2));
        // Must match what VM_ObjectBinary and VM_ObjectUnary leave behind: 4 bytes for a bool, 16
        // for a value. Adding two 16-byte values needs 32 and gives delta -16.
        c.delta = VM_StackBytes(VM_ObjectFormResult(w)) - c.need;
        return c;
    }
    switch (VM_Index(w)) {
        case VM_OP_PUSH:
            if (t1 == VM_TYPE_SHORT) {
                c.delta = 4;
            } else if (t1 <= VM_TYPE_DEBUGSTRING) {
                if (!hasOperand) return refuse("push without its operand");
                if (t1 == VM_TYPE_VALUE) {
                    int32_t pop = 0;
                    if (!ReferenceOperands(w, operand, b.m_localsCount, &pop, &c.error)) return c;
                    c.need = pop;
                    // The reference's operands are replaced by one 16-byte value. With an index
                    // and a stack target, 8 bytes go and 16 come, so the delta is +8; with an
                    // index and target -10, it is 16 - 36 = -20.
                    c.delta = 16 - pop;
                } else {
                    if (t1 == VM_TYPE_STRING) {
                        const int32_t index = static_cast<int32_t>(VM_ReadWord(operand));
                        // Without a stringCount callback the count is 0, so each string constant
                        // is refused.
                        const int32_t count = VMTables.stringCount ? VMTables.stringCount() : 0;
                        if (index < 0 || index >= count) return refuse("string constant outside the table");
                    }
                    c.delta = VM_StackBytes(t1);
                }
            }
            return c;
        case VM_OP_PUSHLOCAL:
        case VM_OP_PUSHGLOBAL:
        case VM_OP_PUSHBUILTIN: {
            if (!hasOperand || VM_OperandBytes(t1) != 4) return refuse("variable push without its operand");
            const int32_t id = static_cast<int32_t>(VM_ReadWord(operand) & VM_REF_ID_MASK);
            const int32_t index = VM_Index(w);
            // VariableIdInTable also accepts builtin ids, so the local and global forms
            // additionally demand an id in the user range.
            const bool ok = index == VM_OP_PUSHBUILTIN ? id < BuiltinVariableCount()
                                                       : VariableIdInTable(id, true, index == VM_OP_PUSHLOCAL ? -7 : -5,
                                                                           b.m_localsCount) &&
                                                             id >= VARIABLE_ID_USER_BASE;
            if (!ok) return refuse("variable id outside its table");
            c.delta = 16;
            return c;
        }
        case VM_OP_PUSHSHORT:
            c.delta = 4;
            return c;
        case VM_OP_POP: {
            if (t1 == VM_TYPE_SHORT) {
                const int32_t n = 4 * static_cast<int8_t>(w & 0xff);
                const int32_t m = 4 * static_cast<int8_t>((w >> 8) & 0xff);
                // Both bytes are read as signed, so 0x80 and above come out negative. Such a
                // distance would shrink need, or turn the pop into a growth of the stack, and the
                // underflow test would no longer protect anything.
                if (n < 0 || m < 0) return refuse("stack rotation by a negative distance");
                const int32_t s = t2 <= VM_TYPE_STRING ? VM_StackBytes(t2) : 0;
                // The entry of type t2 lies on top of the n bytes it is moved across, so both must
                // be there, and so must the m bytes removed. With a 16-byte entry, n = 16 and m =
                // 16, need is 32 and delta is -16.
                c.need = MaxOf(s + n, m);
                c.delta = -m;
                return c;
            }
            if (t1 != VM_TYPE_INT32 && t1 != VM_TYPE_VALUE) return refuse("malformed pop");
            if (!hasOperand) return refuse("pop without its variable reference");
            int32_t value = 0;
            int32_t push = 0;
            // Delete takes no value but pushes a 16-byte result, and Declare neither takes nor
            // pushes one. With 8 bytes of reference operands, a delete has delta +8, while storing
            // a 16-byte value has delta -24.
            if (t2 == VM_TYPE_DELETE && t1 == VM_TYPE_VALUE) {
                push = 16;
            } else if (t2 == VM_TYPE_DECLARE && t1 == VM_TYPE_VALUE) {
            } else if (t2 == VM_TYPE_FLOAT || t2 > VM_TYPE_STRING) {
                return refuse("pop of a value type it cannot store");
            } else {
                value = VM_StackBytes(t2);
            }
            int32_t pop = 0;
            if (!ReferenceOperands(w, operand, b.m_localsCount, &pop, &c.error)) return c;
            c.need = value + pop;
            c.delta = push - value - pop;
            return c;
        }
        case VM_OP_DUP: {
            const int32_t imm = static_cast<int32_t>(w & 0xffff);
            const uint32_t typeByte = VM_TypeByte(w);
            // Bits 8-14 choose swap mode; in copy mode bit 15 picks one entry.
            if (((w >> 8) & 0x7f) == 0) {
                if (typeByte > VM_TYPE_STRING) return c;
                const int32_t e = VM_StackBytes(typeByte);
                const int32_t n = imm & 0x7fff;
                // With bit 15 set, only the entry n places below the top is copied, yet all n + 1
                // must exist. For 16-byte entries and n = 1, both modes need 32, but this one
                // grows the stack by 16 and the other by 32.
                if (imm & 0x8000) {
                    c.need = (n + 1) * e;
                    c.delta = e;
                } else {
                    c.need = (n + 1) * e;
                    c.delta = (n + 1) * e;
                }
                return c;
            }
            // Swap mode reorders two groups of values, sized by the two nibbles of the low byte,
            // so the depth stays the same. A low byte of 0x21 needs 16 * (2 + 1) = 48 bytes.
            if (typeByte == VM_TYPE_VALUE) c.need = 16 * (((imm >> 4) & 0xf) + (imm & 0xf));
            return c;
        }
        case VM_OP_CONV:
            if (!IsTypedType(t1) || !IsTypedType(t2)) return refuse("conversion between unknown types");
            c.need = VM_StackBytes(t1);
            c.delta = VM_StackBytes(t2) - c.need;
            return c;
        case VM_OP_MUL:
        case VM_OP_DIV:
        case VM_OP_REM:
        case VM_OP_MOD:
        case VM_OP_ADD:
        case VM_OP_SUB:
        case VM_OP_AND:
        case VM_OP_OR:
        case VM_OP_XOR:
        case VM_OP_SHL:
        case VM_OP_SHR:
        case VM_OP_COMPARE: {
            const bool compare = VM_Index(w) == VM_OP_COMPARE;
            if (!IsTypedType(t1) || !IsTypedType(t2)) return refuse("arithmetic on unknown types");
            c.need = VM_StackBytes(t1) + VM_StackBytes(t2);
            // t2 is the left operand and t1 the right one, on top. For entries of 4 and 8 bytes,
            // need is 12; arithmetic leaves 8 (delta -4) and a comparison leaves 4 (delta -8).
            c.delta = (compare ? 4 : BinaryResultBytes(t2, t1)) - c.need;
            return c;
        }
        case VM_OP_NEG:
        case VM_OP_NOT:
            // The result replaces the operand in an entry of the same size, so only need is set.
            if (IsTypedType(t1)) c.need = VM_StackBytes(t1);
            return c;
        case VM_OP_BRANCH:
            c.flow = Flow::Jump;
            return c;
        case VM_OP_BRANCHTRUE:
        case VM_OP_BRANCHFALSE:
            c.need = 4;
            c.delta = -4;
            c.flow = Flow::Branch;
            return c;
        case VM_OP_CALL: {
            const int32_t n = VM_Immediate(w);
            // A negative count would make need negative, and the underflow test in Verify would
            // pass for any stack.
            if (n < 0) return refuse("call with a negative argument count");
            if (t1 == VM_TYPE_VALUE) {
                // The call form with a value type takes two values besides its n arguments and
                // leaves one result: for n = 1, need is 48 and delta is -32.
                c.need = 16 * (n + 2);
                c.delta = 16 - c.need;
                return c;
            }
            if (t1 != VM_TYPE_INT32 || !hasOperand) return refuse("malformed call");
            const int32_t f = static_cast<int32_t>(VM_ReadWord(operand));
            if (!CallTargetExists(f)) return refuse("call of a function that does not exist");
            if (f == VM_CALL_SCRIPT_EXECUTE && n < 1) return refuse("script_execute call without a script");
            c.need = 16 * n;
            c.delta = 16 - c.need;
            return c;
        }
        case VM_OP_PUSHWITH:
            // Bit 23 selects the form that takes a 16-byte value and simply falls through into the
            // block. The other form takes 4 bytes and also has a branch target, which Verify must
            // follow.
            c.need = (w & (1u << 23)) ? 16 : 4;
            c.delta = -c.need;
            c.flow = (w & (1u << 23)) ? Flow::WithEnter : Flow::WithLoop;
            return c;
        case VM_OP_POPWITH:
            c.flow = VM_TypeByte(w) == 0xF0 ? Flow::WithLeave : Flow::WithLoop;
            return c;
        case VM_OP_RETURN:
            c.need = t1 == VM_TYPE_SHORT ? 0 : VM_StackBytes(t1);
            c.flow = Flow::End;
            return c;
        case VM_OP_EXIT:
            c.flow = Flow::End;
            return c;
        default:  // PopNull (also index 31 without the Break byte)
            if (t1 <= VM_TYPE_STRING) c.need = VM_StackBytes(t1);
            c.delta = -c.need;
            return c;
    }
}

// Picks a specialised handler where the word already settles the case, otherwise the general one
// for the index. It runs before Verify, so it may choose a handler for a call that is refused
// later; the table is then freed with the rest.
VMHandler ChooseHandler(uint32_t w, const uint8_t* operand) {
    const uint32_t index = VM_Index(w);
    if (VM_IsObjectForm(w)) return VM_IsUnaryObjectForm(w) ? VM_ObjectUnary : VM_ObjectBinary;
    // The low 24 bits are compared whole, so types and immediate must match exactly; other pops go
    // to the general handler.
    if (index == VM_OP_POP && (w & 0x00ffffffu) == 0x55FFF9u && VM_HasOperand(w)) return VM_PopToLocal;
    if (index == VM_OP_CONV && VM_Type1(w) == VM_TYPE_INT32 && VM_Type2(w) == VM_TYPE_VALUE &&
        VM_Kind(w) == 0)
        return VM_ConvIntToValue;
    if (index == VM_OP_CALL && VM_Type1(w) == VM_TYPE_INT32 && VM_HasOperand(w)) {
        const int32_t f = static_cast<int32_t>(VM_ReadWord(operand));
        if (f >= FUNCTION_INDEX_SCRIPT_BASE && f <= FUNCTION_INDEX_EXTENSION_BASE &&
            f != VM_CALL_SCRIPT_EXECUTE)
            return VM_CallScriptDirect;
        if (f < FUNCTION_INDEX_SCRIPT_BASE) return VM_CallBuiltinDirect;
    }
    return VM_Handlers[index];
}

// Whether the word is `push.i` with its operand.
bool IsIntPush(uint32_t w) {
    return VM_Index(w) == VM_OP_PUSH && VM_Type1(w) == VM_TYPE_INT32 && VM_HasOperand(w);
}
// The test for no operand matters to TryHookOffsets, which counts on this instruction being 4
// bytes long.
bool IsIntToValue(uint32_t w) {
    return VM_Index(w) == VM_OP_CONV && VM_Type1(w) == VM_TYPE_INT32 && VM_Type2(w) == VM_TYPE_VALUE &&
           VM_Kind(w) == 0 && !VM_HasOperand(w);
}

// The handler offsets of the try hook called at the offset, read from the
// two constant pushes in front of it (see vm_code.h); false when the call
// does not have that form.
bool TryHookOffsets(const VMBuffer& b, int32_t offset, int32_t* catchOffset, int32_t* finallyOffset) {
    // The pattern is push (8 bytes), conv (4), push (8), conv (4), 24 bytes in all. For a hook at
    // 100, the pushes start at 76 and 88, their operands at 80 and 92 hold the finally and catch
    // offsets, and the convs stand at 84 and 96.
    if (offset < 24) return false;
    auto start = [&](int32_t at) { return b.m_pOffsetMap[at / 4] != 0 || at == 0; };
    const uint8_t* c = b.m_pCode;
    // An operand word can happen to look like a push or conv, so each position must be a real
    // instruction start before its word is compared.
    for (int32_t at : {offset - 24, offset - 16, offset - 12, offset - 4})
        if (!start(at)) return false;
    if (!IsIntPush(VM_ReadWord(c + offset - 24)) || !IsIntToValue(VM_ReadWord(c + offset - 16)) ||
        !IsIntPush(VM_ReadWord(c + offset - 12)) || !IsIntToValue(VM_ReadWord(c + offset - 4)))
        return false;
    *finallyOffset = static_cast<int32_t>(VM_ReadWord(c + offset - 20));
    *catchOffset = static_cast<int32_t>(VM_ReadWord(c + offset - 8));
    return true;
}

bool IsTryHookCall(const VMBuffer& b, int32_t offset, int32_t tryHook) {
    const uint32_t w = VM_ReadWord(b.m_pCode + offset);
    // tryHook is -1 when no such builtin is registered, and then no call counts as the hook.
    return tryHook >= 0 && VM_Index(w) == VM_OP_CALL && !VM_IsBreak(w) && VM_Type1(w) == VM_TYPE_INT32 &&
           VM_HasOperand(w) && static_cast<int32_t>(VM_ReadWord(b.m_pCode + offset + 4)) == tryHook;
}

// One per instruction number, plus one for the end of the code. A negative depth doubles as the
// mark for not yet visited.
struct State {
    int32_t depth = -1;  // unknown until a path reaches the instruction
    int32_t withs = 0;
    int32_t stack = VM_NO_ENTRY;  // the entry types (VMBuffer::m_entryState)
};

// Follows every path from the entry; the depth, entry types and with-nesting
// of every reached instruction, or the first problem found.
bool Verify(VMBuffer* b) {
    std::vector<State> state(static_cast<size_t>(b->m_instructionCount) + 1);
    std::vector<int32_t> work;
    VMEntryTypes types(b);
    // Takes 64 bits so a far branch target is tested before it is narrowed. The range test must
    // precede the map lookup, and the end of the code counts as a start. The map holds 0 both for
    // the first instruction and for words inside an instruction, hence the separate test for word
    // 0.
    auto isStart = [&](int64_t offset) {
        if (offset < 0 || offset > b->m_length || (offset & 3)) return false;
        if (offset == b->m_length) return true;
        const int32_t word = static_cast<int32_t>(offset / 4);
        return b->m_pOffsetMap[word] != 0 || word == 0;
    };
    // Records the state with which a path arrives. The first arrival queues the instruction; later
    // ones must bring the same depth, nesting and entry types. Each instruction is therefore
    // checked once, and the walk ends even for code with loops.
    auto reach = [&](int32_t offset, int32_t depth, int32_t withs, int32_t stack, int32_t from) {
        if (offset == b->m_length && withs != 0) {
            b->m_error = Describe(from, "code ends inside a with-block");
            return false;
        }
        State& s = state[static_cast<size_t>(b->m_pOffsetMap[offset / 4])];
        if (s.depth < 0) {
            s = State{depth, withs, stack};
            if (offset < b->m_length) work.push_back(offset);
            return true;
        }
        if (s.depth != depth || s.withs != withs || s.stack != stack) {
            // The end of the code is no instruction, so a clash there is reported at the
            // instruction that led to it.
            b->m_error = Describe(offset == b->m_length ? from : offset, "paths meet with different stacks");
            return false;
        }
        return true;
    };
    b->m_entryState.assign(static_cast<size_t>(b->m_instructionCount) + 1, VM_UNREACHED);
    // Before the empty-code shortcut: the entry of empty code must be 0 too,
    // or execution would look it up past the offset map.
    if (!isStart(b->m_entryOffset)) {
        b->m_error = "bytecode entry offset is not an instruction start";
        return false;
    }
    if (b->m_length == 0) return true;
    if (!reach(b->m_entryOffset, 0, 0, VM_NO_ENTRY, b->m_entryOffset)) return false;
    int32_t tryHook = -1;
    if (!FindBuiltinFunction("@@try_hook@@", &tryHook)) tryHook = -1;
    while (!work.empty()) {
        const int32_t offset = work.back();
        work.pop_back();
        const State s = state[static_cast<size_t>(b->m_pOffsetMap[offset / 4])];
        const Checked c = Check(*b, offset);
        if (!c.error.empty()) {
            b->m_error = Describe(offset, c.error.c_str());
            return false;
        }
        // Must come before the entry types are touched: the try hook code and Apply take entries
        // off the stack that this test has shown to be there.
        if (s.depth < c.need) {
            b->m_error = Describe(offset, "stack underflow");
            return false;
        }
        if (IsTryHookCall(*b, offset, tryHook)) {
            // The catch and finally blocks are entered with the try's stack
            // (without the hook's two arguments) and the thrown value.
            int32_t at[2] = {-1, -1};
            if (VM_Immediate(VM_ReadWord(b->m_pCode + offset)) != 2 || !TryHookOffsets(*b, offset, &at[0], &at[1])) {
                b->m_error = Describe(offset, "try hook without its constant handler offsets");
                return false;
            }
            // The two hook arguments come off and the thrown value goes on, so the depth passed to
            // reach is 16 less than at the call. With 48 bytes at the hook, a handler starts with
            // 48 - 32 + 16 = 32.
            const int32_t handlerStack = types.PushValue(types.Below(types.Below(s.stack)));
            for (int32_t target : at) {
                // An offset of -1 means that the try has no such block.
                if (target == -1) continue;
                // isStart accepts the end of the code, but a handler needs an instruction to run,
                // so the end is excluded here.
                if (target < 0 || target >= b->m_length || !isStart(target)) {
                    b->m_error = Describe(offset, "try handler outside the code or inside an instruction");
                    return false;
                }
                if (!reach(target, s.depth - 16, s.withs, handlerStack, offset)) return false;
            }
        }
        int32_t stack = s.stack;
        std::string typeError;
        if (!types.Apply(offset, &stack, &typeError)) {
            b->m_error = Describe(offset, typeError.c_str());
            return false;
        }
        const int32_t depth = s.depth + c.delta;
        // The depth is worked out twice, from byte counts in Check and from the entry types. A
        // difference means an instruction would cut an entry in half. After a return or exit
        // nothing runs on this stack, so it is not compared.
        if (types.Depth(stack) != depth && c.flow != Flow::End) {
            b->m_error = Describe(offset, "stack entries of mixed sizes");
            return false;
        }
        if (depth > VM_MAX_CODE_STACK) {
            b->m_error = Describe(offset, "stack deeper than a code may use");
            return false;
        }
        if (depth > b->m_maxStack) b->m_maxStack = depth;
        if (s.depth > b->m_maxStack) b->m_maxStack = s.depth;
        const uint32_t w = VM_ReadWord(b->m_pCode + offset);
        const int32_t next = offset + VM_InstructionLength(w);
        // Branch offsets count words from the start of the branch itself: at offset 40, a distance
        // of -5 leads to 20. The product is formed in 64 bits so that it cannot overflow.
        const int64_t target = offset + 4 * static_cast<int64_t>(VM_BranchOffset(w));
        const bool jumps = c.flow == Flow::Jump || c.flow == Flow::Branch || c.flow == Flow::WithLoop;
        if (jumps && !isStart(target)) {
            b->m_error = Describe(offset, "branch outside the code or into an instruction");
            return false;
        }
        // Only the jumping flows use t, and for them isStart has limited the target to 0 through
        // m_length, so the narrowing loses nothing.
        const int32_t t = static_cast<int32_t>(target);
        bool ok = true;
        switch (c.flow) {
            case Flow::Next:
                ok = reach(next, depth, s.withs, stack, offset);
                break;
            case Flow::Jump:
                ok = reach(t, depth, s.withs, stack, offset);
                break;
            case Flow::Branch:
                ok = reach(t, depth, s.withs, stack, offset) && reach(next, depth, s.withs, stack, offset);
                break;
            case Flow::End:
                break;
            case Flow::WithEnter:
                ok = reach(next, depth, s.withs + 1, stack, offset);
                break;
            case Flow::WithLeave:
            case Flow::WithLoop:
                // Both paths count as inside the block, because the PopWith at the target takes
                // the level off again, even when the body is skipped.
                if (VM_Index(w) == VM_OP_PUSHWITH) {
                    // Into the block, or past it to the PopWith that closes it.
                    ok = reach(next, depth, s.withs + 1, stack, offset) && reach(t, depth, s.withs + 1, stack, offset);
                } else if (s.withs == 0) {
                    b->m_error = Describe(offset, "with-block end without its start");
                    return false;
                } else if (c.flow == Flow::WithLeave) {
                    ok = reach(next, depth, s.withs - 1, stack, offset);
                } else {
                    // Either back to the loop's target with the nesting unchanged, or on past the
                    // block with one level less.
                    ok = reach(t, depth, s.withs, stack, offset) && reach(next, depth, s.withs - 1, stack, offset);
                }
                break;
        }
        if (!ok) return false;
    }
    // Entry types are published only after the whole walk has succeeded; instructions that no path
    // reached keep VM_UNREACHED.
    for (size_t i = 0; i < state.size(); ++i)
        if (state[i].depth >= 0) b->m_entryState[i] = state[i].stack;
    return true;
}

}  // namespace

// Keeps the code pointer without copying or checking the bytes. With ownsCode set, the destructor
// frees them through MemoryManager, so they must have been allocated there; otherwise the caller
// has to keep them alive as long as the buffer.
VMBuffer::VMBuffer(const uint8_t* code, int32_t length, int32_t localsCount, int32_t argumentsWord,
                   int32_t entryOffset, bool ownsCode)
    : m_length(length),
      m_localsCount(localsCount),
      m_argumentsWord(argumentsWord),
      m_pCode(code),
      m_entryOffset(entryOffset),
      m_ownsCode(ownsCode) {}

VMBuffer::~VMBuffer() {
    MemoryManager::Free(m_pHandlers);
    MemoryManager::Free(m_pOffsetMap);
    if (m_ownsCode) MemoryManager::Free(const_cast<uint8_t*>(m_pCode));
}

bool VMPrepareCode(VMBuffer* b) {
    // The outcome is kept: a handler table means prepared, m_rejected means refused, and neither
    // case is worked out again.
    if (b->m_pHandlers) return true;
    if (b->m_rejected) return false;
    auto reject = [&](const std::string& why) {
        b->m_rejected = true;
        b->m_error = why;
        MemoryManager::Free(b->m_pHandlers);
        MemoryManager::Free(b->m_pOffsetMap);
        // Nulling both pointers keeps the destructor from freeing the tables again and the test at
        // the top from taking a refused buffer for a prepared one.
        b->m_pHandlers = nullptr;
        b->m_pOffsetMap = nullptr;
        return false;
    };
    if (b->m_length < 0 || (b->m_length & 3) || (b->m_length > 0 && !b->m_pCode))
        return reject("bytecode length is not a whole number of words");
    int32_t n = 0;
    for (int32_t o = 0; o < b->m_length; ++n) {
        const int32_t length = VM_InstructionLength(VM_ReadWord(b->m_pCode + o));
        // Compared with the bytes that remain, so the sum cannot overflow. The second pass reads
        // operands without a length test and relies on this one.
        if (length > b->m_length - o) return reject(Describe(o, "instruction runs past the end of the code"));
        o += length;
    }
    b->m_instructionCount = n;
    // The extra slot makes the number given to the end of the code a valid index, and gives even
    // empty code a table, which the test for a prepared buffer looks at.
    b->m_pHandlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * static_cast<size_t>(n + 1), __FILE__, __LINE__, true));
    b->m_pOffsetMap = static_cast<int32_t*>(MemoryManager::Alloc(
        sizeof(int32_t) * static_cast<size_t>(b->m_length / 4 + 1), __FILE__, __LINE__, true));
    // Indexed by byte offset, unlike the handlers, which go by instruction number. Offsets that
    // start no instruction stay VM_FAST_NONE.
    b->m_fastOps.assign(static_cast<size_t>(b->m_length) + 1, VM_FAST_NONE);
    int32_t i = 0;
    for (int32_t o = 0; o < b->m_length; ++i) {
        const uint32_t w = VM_ReadWord(b->m_pCode + o);
        // For instructions of 8 and 4 bytes, words 0 and 2 get numbers 0 and 1, word 1 is left
        // untouched, and word 3, the end, gets 2 after the loop.
        b->m_pOffsetMap[o / 4] = i;
        b->m_pHandlers[i] = ChooseHandler(w, b->m_pCode + o + 4);
        b->m_fastOps[static_cast<size_t>(o)] = VM_ChooseFastOp(w, b->m_pCode + o + 4);
        o += VM_InstructionLength(w);
    }
    b->m_pOffsetMap[b->m_length / 4] = n;
    b->m_fastOps[static_cast<size_t>(b->m_length)] = VM_FAST_END;
    // Fusing works on the finished table, so it follows the loop and the end mark.
    VM_FuseFastOps(b);
    if (!Verify(b)) {
        const std::string why = b->m_error;
        return reject(why);
    }
    // The deepest stack found by Verify plus a fixed reserve, widened before the addition.
    b->m_stackRoom = intptr_t{b->m_maxStack} + kVMStackSlack;
    return true;
}
