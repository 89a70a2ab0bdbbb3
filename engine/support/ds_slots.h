// DsSlots: the value storage that ds lists and stacks append to.
//
// One memory-manager block of `held` slots, of which the first `ready` have
// been written. A slot past `ready` has never been written and stands for
// the number 0, what the memory manager's cleared growth would have left in
// it: it is cleared when something first needs it as a value (ReadyTo). So
// appending writes each new slot once, and a block that has to move copies
// only the written slots and clears nothing.
//
// The owner keeps its element count at or below `ready`: every slot an
// operation reads or releases is a ready one.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/support/ds_values.h"

struct DsSlots {
    RValue* data = nullptr;
    int32_t held = 0;
    int32_t ready = 0;

    RValue& operator[](int64_t i) const { return data[i]; }

    // Stores a copy of value in slot i, the first slot past the elements,
    // when that copy is the value's bits and the slot holds nothing to
    // release (a slot not yet written holds nothing). False, nothing done,
    // otherwise: the caller then takes the assignment rule's path.
    bool PlaceBitsAt(int32_t i, const RValue* value) {
        if (!DsCopiesAsBits(value)) return false;
        if (i < ready) {
            if (data[i].OwnsMemory()) return false;
        } else if (i == ready) {
            ready = i + 1;
        } else {
            return false;
        }
        DsPlaceBits(&data[i], value);
        return true;
    }

    // Stores a copy of value in slot i, at most the first slot not yet
    // written, by the assignment rule.
    void PlaceAt(int32_t i, const RValue* value);
    // Makes the block hold at least n slots. A block that has to move takes
    // room for half as many slots again as it held when `roomy` (for
    // structures that grow a step at a time), exactly n otherwise. False,
    // nothing changed, when n is out of range or memory runs out.
    bool Reserve(int64_t n, bool roomy);
    // Clears the slots from `ready` up to n (each becomes the number 0).
    void ReadyTo(int64_t n);
    // Releases the slots from n up to `ready`, which then stand for the
    // number 0 again as slots never written (storage cut to n slots).
    void UnreadyFrom(int64_t n);
    // Releases the first count slots and frees the block.
    void Free(int64_t count);
    // Takes a block of n slots that are all written (its old block must be
    // freed already).
    void Adopt(RValue* block, int32_t n);
    // Copies the first n values of source over the first n slots (the
    // assignment rule: old references released, marks copied); source's
    // slots past its `ready` copy as the number 0.
    void CopyFrom(const DsSlots& source, int64_t n);
};
