// The code chunks: "CODE" entries, "STRG" string constants, "VARI" variable
// names and "FUNC" function names with their occurrence chains. Data format
// versions above 14 use the newer layouts.
//
// "CODE": list of entries. Newer entry: 0 name; 4 bytecode length; 8 u16 local
//   count; 10 u16 argument count (bits 0-12) and flags (13-15); 12 bytecode
//   position relative to this field; 16 offset inside the parent's bytecode
//   (non-zero: a child sharing its parent's bytecode). Older entry: 0 name;
//   4 length; bytecode from 8.
// "STRG": list of offsets of {u32 length, bytes, NUL}.
// "VARI" newer: {global count, instance count (0 = 2), largest local count},
//   then 20-byte records {name, scope, id, occurrence count, first occurrence}
//   until fewer than 20 bytes remain or a name is 0. Older: 12-byte records
//   {name, occurrence count, first occurrence} to the end of the chunk.
// "FUNC" newer: count, 12-byte records {name, occurrence count, first
//   occurrence}, then the code-locals table. Older: the records to the end.
// Occurrence chains: the word after each occurring instruction holds the byte
//   distance to the next occurrence; loading replaces it by the resolved id.
//   Every occurrence must lie inside the bytecode of a "CODE" entry, on an
//   instruction boundary, with room for both words, and a chain is followed
//   at most its record's count times.
#pragma once

#include <cstddef>
#include <cstdint>

class CDataView;

// The pre-scan's "CODE" step: checks every entry, keeps the count and the
// offset table and the bytecode areas that occurrences may lie in.
bool CodeChunk_Scan(CDataView& view);
// The walk's "CODE" step: translates older bytecode to the current opcodes
// (once per scanned image).
bool CodeChunk_Load(CDataView& view);
// The pre-scan's "STRG" step.
bool StringChunk_Scan(CDataView& view);
// "VARI": registers the names and patches their occurrences. A chunk of fewer
// than 32 bytes is ignored. False for a malformed chunk or an unknown name.
bool VARI_Load(CDataView& view);
// "FUNC": resolves the names, patches their occurrences and hands the
// code-locals table on. False for a malformed chunk or an unknown name.
bool FuncChunk_Load(CDataView& view);

// Forgets every kept table and count.
void CodeChunks_Reset();
// Forgets the code entry and string tables of the previous image (a new one
// is about to be scanned; the variable counts stay).
void CodeChunks_BeginScan();

int32_t Code_EntryCount();
// True once the pre-scan has read a "CODE" chunk of this image.
bool Code_HasChunk();
// Image offset of code entry i, 0 for an empty slot or an index outside.
uint32_t Code_EntryOffset(int32_t i);
// The name of code entry i (checked by the pre-scan), null for an empty slot
// or an index outside.
const char* Code_EntryName(int32_t i);
int32_t String_Count();
// String constant i (the text after its length word), null outside.
const char* String_Get(int32_t i);
// The counts "VARI" gave (or kept).
int32_t Vari_GlobalCount();
int32_t Vari_InstanceCount();
int32_t Vari_LocalCount();
// The body of the last "VARI" read (image offset, 0 = none) and its length / 4.
size_t Vari_DataOffset();
int32_t Vari_WordCount();
// The compiled game's counts replace those of "VARI" (first binding pass).
void Vari_SetCounts(int32_t globals, int32_t instances);
void VariCounts_Reset();

// Old opcode -> current opcode of a bytecode word (the comparison kind goes to
// bits 8-15); exposed for tests.
uint32_t Code_TranslateOldWord(uint32_t word);

class CCode;
// Gives a code object the bytecode of its "CODE" entry (a buffer over the
// data image: newer entries start at their offset inside the shared blob)
// and, when the debug companion has one, a copy of its "DBGI" entry; the
// entry's name, locals count and argument word go onto the object. False,
// leaving the object without a buffer, for a code index without an entry or
// an entry or debug entry that does not lie inside its image.
bool Code_LoadBytecode(CCode* code);
