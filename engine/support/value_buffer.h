// The byte form of values in buffers (saved games, ds and variable
// serialisation): an s32 kind word, then by kind: f64 for number and bool, a
// NUL-terminated text for a string, u64 for ptr and int64, s32 for int32; an
// array writes an s32 row count, then per row an s32 element count and its
// elements in this same form. Flags are not kept.
//
// Reading trusts nothing: only kinds number, string, array, undefined, int32,
// int64, null and bool are accepted; a ptr is consumed and read as undefined
// (an address is never restored); row and element counts must fit in the
// bytes left; arrays nest at most kMaxValueNesting deep.
#pragma once

#include "engine/runtime/rvalue.h"

class IBuffer;

constexpr int kMaxValueNesting = 64;

// Kinds that cannot be read back are written as undefined; an array met again
// inside itself (or nested too deeply) is written with no rows. False when
// the buffer refused a write.
bool WriteValueToBuffer(const RValue* value, IBuffer* buffer);
// Reads into a value that holds nothing. On false the value is undefined and
// the buffer's position is somewhere inside the bad data.
bool ReadValueFromBuffer(RValue* value, IBuffer* buffer);
