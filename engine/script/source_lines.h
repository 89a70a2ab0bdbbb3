// Source lines of bytecode positions, for error messages.
//
// A code object's debug buffer is a run of 8-byte entries {int32 code offset
// of a statement's first instruction, int32 position of that statement in the
// source text}, in ascending code-offset order.
#pragma once

#include <cstdint>

struct VMDebugEntry {
    int32_t codeOffset;
    int32_t sourcePosition;
};

// The last entry whose code offset is <= offset; null for a missing or too
// short buffer, or when even the first entry lies beyond offset.
const VMDebugEntry* VM_FindDebugEntry(const void* buffer, int32_t length, int32_t offset);
// The text of the entry's source line (counted in UTF-8 characters), cut to
// 255 bytes at a character boundary; "<unknown source line>" for null. Valid
// until the next call.
const char* VM_GetSourceLineText(const VMDebugEntry* entry, const char* source);
// The 1-based line of the entry's position (counted in bytes), honouring
// "#line <file> <n>" directives; -1 for null. When fileName is given and a
// directive applies, it receives a malloc'd copy of the file name.
int32_t VM_GetSourceLine(const VMDebugEntry* entry, const char* source, char** fileName);
