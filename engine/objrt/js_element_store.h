// The element store of Array and Arguments objects: a plain object whose
// slot array holds the elements densely (index i at position i) and whose
// variable map holds the elements written far past the dense part, keyed by
// the index's 32 bits (an index of 2^31 or more under a negative key; the
// store has no other keys). The store's slot count is its length, read as
// unsigned 32-bit.
//
// Memory follows the elements actually written, never the length: a length
// of 4294967295 or a write at index 2^31 - 1 allocates nothing for the gap.
// The dense part grows by half its size (or to the written index) only while
// the index lies within a bounded distance of it; further writes go to the
// map, and entries move into the dense part when it grows over them. Absent
// elements (holes, and everything from the capacity up not in the map) read
// as unset.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class ZKObjectBase;

// Records allocated at once, whatever capacity is asked for.
constexpr uint32_t JS_STORE_EAGER_LIMIT = 65536;
// The last element index, 2^32 - 2: the length after it, 2^32 - 1, is the
// largest a length holds. A digit name of a larger value is an ordinary name.
constexpr uint32_t JS_MAX_ELEMENT_INDEX = 0xFFFFFFFEu;

// The index a key of the store's map stands for.
inline uint32_t JS_StoreKeyIndex(int32_t key) {
    return static_cast<uint32_t>(key);
}

// A new store with room for capacity records (at most the eager limit) and
// length 0; records start with the initial kind.
ZKObjectBase* JS_NewElementStore(uint32_t capacity, uint32_t initialKind);
uint32_t JS_StoreLength(const ZKObjectBase* store);
// Sets the length alone (no record changes).
void JS_StoreSetRawLength(ZKObjectBase* store, uint32_t length);
uint32_t JS_StoreCapacity(const ZKObjectBase* store);
// The record of an index when one exists (dense, or written into the map).
RValue* JS_StoreCell(ZKObjectBase* store, uint32_t index);
// Writes value with the attributes at index (the old record released),
// growing the store but not the length. False, with a RangeError thrown,
// when memory cannot be had or the index is past the last element index.
bool JS_StoreWrite(ZKObjectBase* store, uint32_t index, const RValue* value, uint32_t attributes);
// The attributes of an element an Array write stores: configurable and
// writable.
constexpr uint32_t JS_ELEMENT_ATTRIBUTES = 6u;

// Moves value (left cleared) into record index of the store's dense part
// (below its capacity; the old record released), with the attributes: one
// write, as JS_StoreWrite counts it, without a copy. The length is left
// alone.
void JS_StorePlace(ZKObjectBase* store, uint32_t index, RValue* value, uint32_t attributes);
// The array element write: grows the store, fills unset records between the
// old length and the index with undefined (in the dense part), extends the
// length, and stores the value with attributes 6.
bool JS_ArraySetElement(ZKObjectBase* store, uint32_t index, const RValue* value);
// The length setter's store change: records from the new length up are
// released and the length becomes n; a longer length fills new dense room
// with undefined up to the eager limit.
bool JS_StoreResize(ZKObjectBase* store, uint32_t n);
