// The entry types every instruction takes from and leaves on the stack.
#include "engine/script/vm/vm_entry_types.h"

#include "engine/script/vm/vm_code.h"

namespace {

// The type an entry of the type is tracked as.
uint8_t Tracked(uint32_t type) {
    // A short shares the int32's tracked type and a debug string the string's, so later takes need
    // not tell them apart.
    if (type == VM_TYPE_SHORT) return VM_TYPE_INT32;
    if (type == VM_TYPE_DEBUGSTRING) return VM_TYPE_STRING;
    return static_cast<uint8_t>(type);
}

// The two kinds that Fits never matches by width alone and that a stack move in Apply may not
// drop.
bool Owning(uint32_t type) {
    return type == VM_TYPE_VALUE || type == VM_TYPE_STRING;
}

// Equal types fit. Two different types fit only when neither owns memory and both have the same
// width, which lets a conditional branch, asking for an int32, take the bool a Compare pushed.
bool Fits(uint8_t entry, uint8_t wanted) {
    if (entry == wanted) return true;
    if (Owning(entry) || Owning(wanted)) return false;
    return VM_StackBytes(entry) == VM_StackBytes(wanted);
}

// The most entries one instruction moves: Dup copies up to 32,768.
constexpr int32_t kMaxMoved = 0x8000;

}  // namespace

// A stack is the index of its top node, negative when empty, and each node links to the stack
// below it. Looking up the pair of lower stack and type first gives equal sequences of entries the
// same index, so two stacks can be compared as plain integers. The caller must store the returned
// index; nothing is changed in place.
int32_t VMEntryTypes::Push(int32_t stack, uint32_t type) {
    const uint8_t t = Tracked(type);
    // The current node count is the index a new node will get, so it must be read before the
    // arrays grow; for a known pair it is ignored and the stored index returned.
    auto [at, added] = m_nodes.try_emplace({stack, t}, static_cast<int32_t>(m_b->m_nodeType.size()));
    if (added) {
        m_b->m_nodeType.push_back(t);
        m_b->m_nodeBelow.push_back(stack);
        // Depth counts bytes, this entry included: an int32 pushed on a lone double is at 8 + 4 =
        // 12.
        m_b->m_nodeDepth.push_back(Depth(stack) + VM_StackBytes(t));
    }
    return at->second;
}

// Removes the top entry by stepping to the node below. The node itself stays, since other stacks
// may be built on it. On failure the stack is left as it was and m_error says why.
bool VMEntryTypes::Take(int32_t* stack, uint32_t type) {
    if (*stack < 0) {
        m_error = "stack underflow";
        return false;
    }
    const auto node = static_cast<size_t>(*stack);
    if (!Fits(m_b->m_nodeType[node], Tracked(type))) {
        m_error = "stack entry read as a type it was not pushed as";
        return false;
    }
    *stack = m_b->m_nodeBelow[node];
    return true;
}

// Takes whole entries of any type until the byte count is used up, with types[0] the former top.
// Zero bytes take nothing and succeed.
bool VMEntryTypes::TakeBytes(int32_t* stack, int32_t bytes, uint8_t* types, int32_t* count, int32_t capacity) {
    *count = 0;
    while (bytes > 0) {
        if (*stack < 0 || *count == capacity) {
            m_error = "stack underflow";
            return false;
        }
        const auto node = static_cast<size_t>(*stack);
        types[(*count)++] = m_b->m_nodeType[node];
        bytes -= VM_StackBytes(m_b->m_nodeType[node]);
        *stack = m_b->m_nodeBelow[node];
    }
    // Taking 4 bytes from a double leaves 4 - 8 = -4, so the cut falls inside the entry. A
    // negative count from the caller skips the loop and fails here too.
    if (bytes < 0) {
        m_error = "stack move splits an entry";
        return false;
    }
    return true;
}

// Takes what a variable reference has on the stack, from the top down: the index, then either the
// target or the values an immediate target calls for.
bool VMEntryTypes::TakeReference(uint32_t word, const uint8_t* operand, int32_t* stack) {
    const uint32_t ref = VM_ReadWord(operand);
    if (!(ref & VM_REF_NO_INDEX) && !Take(stack, VM_TYPE_INT32)) return false;
    if (!(ref & VM_REF_TARGET_IMMEDIATE)) return Take(stack, VM_TYPE_INT32);
    int32_t target = VM_Immediate(word);
    // The offset keeps instance targets clear of the special negative ones below: an immediate of
    // -9 becomes 99991 and takes no value.
    if (ref & VM_REF_TARGET_INSTANCE) target += 100000;
    if (target == -9 || target == -10) {
        if (!Take(stack, VM_TYPE_VALUE)) return false;
    }
    if (target == -10) return Take(stack, VM_TYPE_VALUE);
    return true;
}

// The right operand is on top, so it is taken first. Of the results other than a comparison's
// bool, a value on either side wins over a string, and a string over numbers; two 4-byte numbers
// give an int32, any other pair a double.
bool VMEntryTypes::Binary(uint32_t word, int32_t* stack) {
    const uint32_t right = Tracked(VM_Type1(word));
    const uint32_t left = Tracked(VM_Type2(word));
    if (!Take(stack, right) || !Take(stack, left)) return false;
    if (VM_Index(word) == VM_OP_COMPARE) {
        *stack = Push(*stack, VM_TYPE_BOOL);
    } else if (left == VM_TYPE_VALUE || right == VM_TYPE_VALUE) {
        *stack = Push(*stack, VM_TYPE_VALUE);
    } else if (left == VM_TYPE_STRING || right == VM_TYPE_STRING) {
        // A string result, or (after an error) 8 zero bytes: a null string.
        *stack = Push(*stack, VM_TYPE_STRING);
    } else {
        *stack = Push(*stack, VM_StackBytes(left) == 4 && VM_StackBytes(right) == 4 ? VM_TYPE_INT32 : VM_TYPE_DOUBLE);
    }
    return true;
}

// Replays one instruction's effect on the tracked types without running it. After a failure the
// stack may already have lost some operands, so it must not be used further.
bool VMEntryTypes::Apply(int32_t offset, int32_t* stack, std::string* error) {
    const uint32_t w = VM_ReadWord(m_b->m_pCode + offset);
    const uint8_t* operand = m_b->m_pCode + offset + 4;
    const uint32_t t1 = VM_Type1(w);
    const uint32_t t2 = VM_Type2(w);
    const int32_t imm = static_cast<int32_t>(w & 0xffff);
    bool ok = true;
    uint8_t moved[kMaxMoved];
    int32_t count = 0;
    if (VM_IsBreak(w)) {
        // Taking and pushing back checks that a 4-byte entry is there and leaves it tracked as an
        // int32, even if it was a bool.
        if (VM_Immediate(w) == -1) {
            ok = Take(stack, VM_TYPE_INT32);
            if (ok) *stack = Push(*stack, VM_TYPE_INT32);
        }
    } else if (VM_IsObjectForm(w)) {
        // Operands of any type; types without a stack entry take nothing.
        if (VM_StackBytes(t1) > 0) ok = Take(stack, t1);
        if (ok && !VM_IsUnaryObjectForm(w) && VM_StackBytes(t2) > 0) ok = Take(stack, t2);
        if (ok) *stack = Push(*stack, VM_ObjectFormResult(w));
    } else {
        switch (VM_Index(w)) {
            case VM_OP_PUSH:
                if (t1 == VM_TYPE_VALUE) {
                    ok = TakeReference(w, operand, stack);
                    if (ok) *stack = Push(*stack, VM_TYPE_VALUE);
                } else if (t1 <= VM_TYPE_DEBUGSTRING || t1 == VM_TYPE_SHORT) {
                    *stack = Push(*stack, t1);
                }
                break;
            case VM_OP_PUSHLOCAL:
            case VM_OP_PUSHGLOBAL:
            case VM_OP_PUSHBUILTIN:
                *stack = Push(*stack, VM_TYPE_VALUE);
                break;
            case VM_OP_PUSHSHORT:
                *stack = Push(*stack, VM_TYPE_INT32);
                break;
            case VM_OP_POP:
                if (t1 == VM_TYPE_SHORT) {
                    // The top entry goes n bytes up; then m bytes are dropped.
                    const bool top = t2 <= VM_TYPE_STRING;
                    // Both counts are signed bytes in units of 4: 2 means 8 bytes, one double or
                    // two int32s. A negative count makes TakeBytes fail.
                    const int32_t n = 4 * static_cast<int8_t>(w & 0xff);
                    const int32_t m = 4 * static_cast<int8_t>((w >> 8) & 0xff);
                    if (top) ok = Take(stack, t2);
                    ok = ok && TakeBytes(stack, n, moved, &count, kMaxMoved);
                    if (!ok) break;
                    if (top) *stack = Push(*stack, t2);
                    // moved[0] was nearest the top, so pushing from the last one back restores the
                    // order. With A, B, T and n covering B, the stack becomes A, T, B; an m
                    // covering B then leaves A, T.
                    for (int32_t i = count - 1; i >= 0; --i) *stack = Push(*stack, moved[i]);
                    ok = TakeBytes(stack, m, moved, &count, kMaxMoved);
                    for (int32_t i = 0; ok && i < count; ++i) {
                        if (Owning(moved[i])) {
                            m_error = "stack move drops an entry that owns memory";
                            ok = false;
                        }
                    }
                } else if (t1 == VM_TYPE_INT32) {
                    // In this form the stored entry lies above the reference's operands; in the
                    // other form it lies below them, so the order of the takes is reversed.
                    ok = Take(stack, t2) && TakeReference(w, operand, stack);
                } else {
                    ok = TakeReference(w, operand, stack);
                    if (!ok) break;
                    if (t2 == VM_TYPE_DELETE) {
                        *stack = Push(*stack, VM_TYPE_VALUE);
                    } else if (t2 != VM_TYPE_DECLARE) {
                        ok = Take(stack, t2);
                    }
                }
                break;
            case VM_OP_DUP: {
                const uint32_t type = VM_TypeByte(w);
                if (type > VM_TYPE_STRING) break;
                // Copy mode: n + 1 entries of the type; swap mode: a + b values.
                const bool swap = ((w >> 8) & 0x7f) != 0;
                if (swap && type != VM_TYPE_VALUE) break;
                // In swap mode the two counts sit in the low byte: 0x0121 gives 2 + 1 = 3 values.
                const int32_t entries = swap ? ((imm >> 4) & 0xf) + (imm & 0xf) : (imm & 0x7fff) + 1;
                if (entries > kMaxMoved) {
                    m_error = "stack underflow";
                    ok = false;
                    break;
                }
                for (int32_t i = 0; ok && i < entries; ++i) ok = Take(stack, type);
                if (!ok) break;
                // A swap puts back as many values as it took, so the types are unchanged. A copy
                // of 0x0002 takes 3 entries and pushes 6; with the high bit set, 0x8001 takes 2
                // and pushes 3.
                const int32_t again = swap ? entries : (imm & 0x8000) ? entries + 1 : 2 * entries;
                for (int32_t i = 0; i < again; ++i) *stack = Push(*stack, type);
                break;
            }
            case VM_OP_CONV:
                ok = Take(stack, t1);
                if (ok) *stack = Push(*stack, t2);
                break;
            case VM_OP_NEG:
            case VM_OP_NOT:
                if (t1 <= VM_TYPE_STRING) {
                    ok = Take(stack, t1);
                    if (ok) *stack = Push(*stack, t1);
                }
                break;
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
            case VM_OP_COMPARE:
                ok = Binary(w, stack);
                break;
            case VM_OP_BRANCHTRUE:
            case VM_OP_BRANCHFALSE:
                ok = Take(stack, VM_TYPE_INT32);
                break;
            case VM_OP_CALL: {
                // Every argument must be a value; the value-typed call takes two more, so 3
                // arguments need 5 entries.
                const int32_t n = VM_Immediate(w) + (t1 == VM_TYPE_VALUE ? 2 : 0);
                for (int32_t i = 0; ok && i < n; ++i) ok = Take(stack, VM_TYPE_VALUE);
                if (ok) *stack = Push(*stack, VM_TYPE_VALUE);
                break;
            }
            case VM_OP_PUSHWITH:
                ok = Take(stack, (w & (1u << 23)) ? VM_TYPE_VALUE : VM_TYPE_INT32);
                break;
            case VM_OP_RETURN:
                if (t1 != VM_TYPE_SHORT && VM_StackBytes(t1) > 0) ok = Take(stack, t1);
                break;
            case VM_OP_POPNULL:
            case VM_OP_BREAK:
                if (t1 <= VM_TYPE_STRING) ok = Take(stack, t1);
                break;
            default:  // branches, PopWith, Exit
                break;
        }
    }
    // The message is written only on failure; otherwise the caller's string is left alone.
    if (!ok) *error = m_error;
    return ok;
}
