// Making string and object values, copying text through the memory manager,
// and writing grid cells: the helpers that compiled code and built-ins use to
// make values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/rvalue.h"

// A new copy of the text from the memory manager; null gives null.
char* DuplicateString(const char* text);
// first followed by second in a new block; one null gives a copy of the
// other, both null give null. The caller frees the result.
char* ConcatStrings(const char* first, const char* second);

// Makes value a new string (reference count 1, a private copy of the text)
// without looking at its old content; the flags word is not changed.
void MakeStringValue(RValue* value, const char* text);
// Releases the old content, then as MakeStringValue with flags 0.
void SetStringValue(RValue* value, const char* text);
// Releases the old content and makes value a new string that takes text, a
// memory-manager block of length bytes and a NUL, without copying it.
void SetStringValueTaking(RValue* value, char* text, int32_t length);
// Releases the old content and makes value a new string of the n bytes
// (none of them zero) and a NUL. A text that fits a small pool element with
// its record shares the record's block: one pooled allocation, not two. A
// value that alone holds an inline text no shorter than n bytes keeps its
// record, rewritten in place.
void SetStringValueBytes(RValue* value, const char* bytes, int32_t n);
// True when SetStringValueBytes would rewrite value's own record for n bytes:
// a string value holding the only reference to an inline text of n bytes or more.
bool StringValueFitsInPlace(const RValue* value, int32_t n);
// Releases the old content and makes value share the stored string.
void MakeStringValueFromRef(RValue* value, RefString* stored);

// Kind object with a new plain object (instance-variable count slots,
// variables start unset, no slot array); old content is not released.
void MakeObjectValue(RValue* value);
// Kind object with a new script reference; old content is not released.
void MakeScriptRefValue(RValue* value);
// A plain object named "Locals" with slotCount slots, variables start unset.
ZKObjectBase* CreateLocalsObject(int32_t slotCount);

void VMFree(void* block);
// Position of the first NUL among the first n bytes, or n when there is none.
size_t BoundedTextLength(const char* bytes, size_t n);
// Operand bytes after an instruction word whose first type field (low 4 bits
// of typeCode) is given: 8 for double and int64, 4 for 1, 2, 4, 5, 6, else 0.
int GetOperandSize(int typeCode);
