// Code-related chunks: "CODE" entries, "VARI" variable names, "FUNC"
// function names with the code-locals table, "STRG" strings, "GLOB" global
// initialisers and "SCPT" scripts. Data format versions above 14 use the newer
// "CODE", "VARI" and "FUNC" layouts.
//
// "CODE": list of entries. Newer entry (20 bytes, then its own bytecode):
//   0 name (string); 4 bytecode length; 8 u16 local count;
//   10 u16 argument count (bits 0-12) | flags << 13;
//   12 bytecode position relative to this field; 16 offset inside the
//   parent's bytecode (non-zero = child sharing its parent's bytecode: its
//   length and position are those of the parent's whole blob, and its code
//   starts at that offset).
// Older entry: 0 name; 4 length; 8 bytecode.
// "VARI" newer: {global count, instance count, largest local count}, then
//   20-byte records {name, scope, id, occurrence count, first occurrence}.
// "VARI" older: 12-byte records {name, occurrence count, first occurrence}.
// "FUNC" newer: count, 12-byte records {name, occurrence count, first
//   occurrence}, then the code-locals table {count, per record: local count n,
//   code name, n x {local index, local name}}. Older: the records only.
// Occurrence chains: the second word of each occurring instruction holds the
//   byte distance to the next occurrence (variables: low 28 bits newer, low 29
//   bits older, the other bits kept; functions: the whole word). The last
//   occurrence gets distance 0.
// "STRG": count, offsets of every string's length word, then the strings.
// "GLOB": count, then code indices. "SCPT": list of {name, code index}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct CodeDesc {
    std::string name;
    std::vector<uint8_t> bytecode;
    uint16_t localCount = 0;      // newer layout
    uint16_t argumentCount = 0;   // newer layout, 13 bits
    uint8_t argumentFlags = 0;    // newer layout, 3 bits
    int parent = -1;              // newer layout: share this entry's bytecode
    uint32_t offsetInParent = 0;  // with parent: where this code starts in it
};

// A byte position inside the bytecode of a code entry.
struct CodePosition {
    int code = 0;
    uint32_t offset = 0;
};

struct VariableDesc {
    std::string name;
    int32_t scope = -1;  // -1 instance, -5 global, -6 built-in, -7 local
    int32_t id = 0;
    std::vector<CodePosition> occurrences;  // in chain order
};

struct VariablesDesc {
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;  // 0 is read as 2
    uint32_t localCount = 0;     // largest local-variable count
    std::vector<VariableDesc> variables;
};

struct FunctionDesc {
    std::string name;
    std::vector<CodePosition> occurrences;
};

struct CodeLocalsDesc {
    std::string codeName;
    std::vector<std::string> locals;
};

struct FunctionsDesc {
    std::vector<FunctionDesc> functions;
    std::vector<CodeLocalsDesc> codeLocals;  // newer layout only
};

struct ScriptDesc {
    std::string name;
    int32_t code = -1;
};

void WriteCode(Context& c, const std::vector<CodeDesc>& codes);
void WriteVariables(Context& c, const VariablesDesc& v);
void WriteFunctions(Context& c, const FunctionsDesc& f);
void WriteStrings(Context& c);
void WriteGlobalInitialisers(Context& c, const std::vector<int32_t>& codes);
void WriteScripts(Context& c, const std::vector<std::optional<ScriptDesc>>& scripts);

Chunk CodeChunk(std::vector<CodeDesc> codes);
Chunk VariablesChunk(VariablesDesc v);
Chunk FunctionsChunk(FunctionsDesc f);
Chunk StringsChunk();
Chunk GlobalInitialisersChunk(std::vector<int32_t> codes);
Chunk ScriptsChunk(std::vector<std::optional<ScriptDesc>> scripts);

}  // namespace vtwriter
