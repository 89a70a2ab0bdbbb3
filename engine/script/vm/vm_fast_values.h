// Internal header of the dispatch loop (vm_dispatch.cpp): how its fast
// forms read, move, store, add and compare values in place, and find the
// cells of fixed variables. Every helper answers false or null where the
// operands are not of the kinds it expects; the form then runs its handler.
#pragma once

#include <cstdint>

#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_dispatch.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/vm/vm_stack.h"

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

// The user slot a fixed-slot variable reference at `at` names.
inline int32_t FastSlotNumber(const uint8_t* at) {
    return static_cast<int32_t>(VM_ReadWord(at + 4) & VM_REF_ID_MASK) - kFastUserBase;
}

// A local's cell, when the locals' slot array (of count cells) has it.
inline RValue* FastLocal(RValue* slots, int32_t count, int32_t slot) {
    return static_cast<uint32_t>(slot) < static_cast<uint32_t>(count) ? &slots[slot] : nullptr;
}

// The cell of a user variable of self (target -1) or other at `at`.
inline RValue* FastSelfCell(const VMFrame* f, const uint8_t* at) {
    return FastSlot(VM_Immediate(VM_ReadWord(at)) == -1 ? f->call->self : f->call->other, FastSlotNumber(at));
}

// A cell's real, when it holds one.
inline bool FastRealIn(const RValue& cell, double* out) {
    const auto* at = reinterpret_cast<const uint8_t*>(&cell);
    if ((FastKindWord(at) & VALUE_KIND_MASK) != VALUE_REAL) return false;
    *out = VM_Get<double>(at);
    return true;
}
inline bool FastReal(const RValue* cell, double* out) {
    return cell && FastRealIn(*cell, out);
}

// The real of the argument (of depth 0) a push at `at` reads, when there is
// that argument and it holds a real.
inline bool FastArgumentReal(const VMFrame* f, const uint8_t* at, double* out) {
    const auto slot = static_cast<int32_t>(VM_ReadWord(at + 4) & 0xff);
    return slot < f->call->argumentCount && FastRealIn(VM_Arguments(f->call)[slot], out);
}

// The real of the local a reference at `at` names, when the locals' slot
// array (of count cells) has the slot and it holds a real.
inline bool FastLocalReal(const RValue* slots, int32_t count, const uint8_t* at, double* out) {
    const auto slot = static_cast<uint32_t>(FastSlotNumber(at));
    return slot < static_cast<uint32_t>(count) && FastRealIn(slots[slot], out);
}

// A cell's real read, and a real written over one (the payload only: the
// cell holds a plain real, FastIsPlainReal). The compiler picks the
// registers: the loops' counters and sums wait on this store and read every
// pass, and routing them through integer registers adds two transfers
// between the register files, which cost three cycles each on some
// processors.
inline double FastReadReal(const uint8_t* cell) {
    auto bits = VM_Get<uint64_t>(cell);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void FastWritePayload(uint8_t* cell, double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    VM_Set(cell, bits);
}

// Whether the cell at `at` holds a real (the forms with records test their
// cells first and read or write them after); whether it holds a real with
// its flags word clear, a real's whole second half being 0, which a real
// stored over it leaves as it is.
inline bool FastIsReal(const uint8_t* at) {
    return (FastKindWord(at) & VALUE_KIND_MASK) == VALUE_REAL;
}
static_assert(VALUE_REAL == 0, "a plain real's second half is 0");
inline bool FastIsPlainReal(const uint8_t* at) {
    return VM_Get<uint64_t>(at + 8) == 0;
}

// Stores a real into a cell that holds nothing it would have to release.
inline bool FastStoreReal(RValue* cell, double x) {
    if (!cell || cell->OwnsMemory()) return false;
    FastPutReal(reinterpret_cast<uint8_t*>(cell), x);
    return true;
}
inline bool FastStoreLocal(RValue* slots, int32_t count, const uint8_t* at, double x) {
    const auto slot = static_cast<uint32_t>(FastSlotNumber(at));
    if (slot >= static_cast<uint32_t>(count) || slots[slot].OwnsMemory()) return false;
    FastPutReal(reinterpret_cast<uint8_t*>(&slots[slot]), x);
    return true;
}

// Stores an arithmetic result into the cell that the pop after it (at `at`,
// of fast form `then`) writes, when it is a pop into a local or a variable
// of self or other and the cell holds nothing it would have to release:
// true when stored, and the pop is done.
inline bool FastStoreForPop(uint8_t then, RValue* localSlots, int32_t localCount, const VMFrame* f,
                            const uint8_t* at, double x) {
    if (__builtin_expect(then == VM_FAST_POP_LOCAL, 1)) return FastStoreLocal(localSlots, localCount, at, x);
    return then == VM_FAST_POP_SELF && FastStoreReal(FastSelfCell(f, at), x);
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
// Add is laid out first, then Sub: a loop's counting and summing stay on
// the straight path.
inline double FastArithmeticOf(uint32_t op, double left, double right) {
    if (__builtin_expect(op == VM_OP_ADD, 1)) return left + right;
    if (__builtin_expect(op == VM_OP_SUB, 1)) return left - right;
    return op == VM_OP_MUL ? left * right : left / right;
}
inline double FastArithmetic(uint32_t w, double left, double right) {
    return FastArithmeticOf(VM_Index(w), left, right);
}

// The relation of two numbers within the value-equality tolerance, as one
// VMRelation bit. The tolerance is never negative (its setter's rule), so
// numbers neither less, greater nor unordered are equal: no third test.
inline uint32_t FastRelation(double left, double right) {
    const double diff = left - right;
    const double e = ValueSettings.epsilon;
    // Equal, moved up to greater or down to less.
    const uint32_t ordered = (uint32_t{VM_REL_EQUAL} << static_cast<uint32_t>(diff > e)) >>
                             static_cast<uint32_t>(diff < -e);
    return diff != diff ? uint32_t{VM_REL_UNORDERED} : ordered;
}

inline bool FastCompare(uint32_t w, double left, double right) {
    return (FastRelation(left, right) & VM_CompareMask(VM_Kind(w))) != 0;
}

// Both operands of a binary instruction as doubles: the right one of type
// RT on top, the left one of type LT below it.
template <uint32_t RT, uint32_t LT>
inline bool FastOperands(const uint8_t* sp, double* left, double* right) {
    return FastNumber<RT>(sp, right) && FastNumber<LT>(sp + FastBytes(RT), left);
}
