// What every ds structure shares about the values it stores: the three-way
// comparison with a tolerance, and the marks that turn a stored number into
// an owned reference to a nested list or map.
//
// A stored value's kind word may carry a mark in its top two bits: bit 30 says
// the value is the handle of a ds list, bit 31 the handle of a ds map (the kind
// bits under a mark are 0, real, and the payload is the handle as a double).
// Marks are copied with the value; every kind test reads only the low 24 bits,
// so a marked value still reads as a number.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

constexpr uint32_t DS_MARK_LIST = 1u << 30;
constexpr uint32_t DS_MARK_MAP = 1u << 31;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// The ds kinds, as the ds_type_ constants number them.
enum : int32_t {
    DS_TYPE_MAP = 1,
    DS_TYPE_LIST = 2,
    DS_TYPE_STACK = 3,
    DS_TYPE_QUEUE = 4,
    DS_TYPE_GRID = 5,
    DS_TYPE_PRIORITY = 6,
};

// -1 when a orders before b, 0 when equal, 1 when after; the pair of kinds
// picks the rule (numbers within epsilon, texts byte-wise, arrays and
// pointers by identity; see the .cpp). The relation is neither symmetric nor
// transitive across kinds: a real orders before every non-number, and any
// other mismatch orders after, in both directions.
int32_t CompareValues(const RValue* a, const RValue* b, double epsilon);

// The value with its marks removed (what every lookup hands to scripts).
inline void DsStripMarks(RValue* value) {
    value->kind &= ~DS_MARKS;
}
// The handle a marked value names.
int32_t DsMarkedHandle(const RValue* value);

// True when a copy of the value is its 16 bytes as they are: numbers, 64-bit
// integers, booleans and iterators hold no reference and no flag a copy
// drops (marks included, they sit in the kind word).
inline bool DsCopiesAsBits(const RValue* value) {
    constexpr uint32_t kKinds = (1u << VALUE_REAL) | (1u << VALUE_INT64) | (1u << VALUE_BOOL) |
                                (1u << VALUE_ITERATOR);
    const uint32_t kind = value->Kind();
    return kind < 32 && ((kKinds >> kind) & 1u) != 0;
}

// Stores a value that DsCopiesAsBits into a slot that holds nothing to
// release: the assignment rule's result without its kind switch. Field by
// field, as the value was most likely written: one 16-byte read of a value
// just stored in two halves waits for the stores to reach the cache.
inline void DsPlaceBits(RValue* slot, const RValue* value) {
    const int64_t payload = value->v64;
    const uint32_t flags = value->flags, kind = value->kind;
    slot->v64 = payload;
    slot->flags = flags;
    slot->kind = kind;
}
