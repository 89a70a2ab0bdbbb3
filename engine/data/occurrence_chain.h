// Internal header of the code-chunk loaders.
//
// Occurrence chains of "VARI" and "FUNC": each record names the first
// instruction that refers to it; the word after that instruction holds the
// byte distance to the next one. Loading writes the resolved id into that word
// and follows the distance. The only places a chain may write are the
// bytecode areas of the "CODE" entries (kept here by the "CODE" scan).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CDataView;

enum class ChainRule {
    Variable28,  // newer variables: distance in the low 28 bits (signed)
    Variable29,  // older variables: distance in the low 29 bits (signed)
    Function,    // functions: the whole word is the signed distance
};

struct BytecodeArea {
    size_t begin = 0;  // image offset of the first instruction
    size_t end = 0;    // one past the last byte
};

// Replaces the areas; they are sorted here.
void Occurrence_SetAreas(std::vector<BytecodeArea> areas);
void Occurrence_ClearAreas();
size_t Occurrence_AreaCount();

// Patches count occurrences starting at the image offset first. Each must lie
// inside one area, at a multiple of 4 from its start, with 8 bytes of room,
// and at a word no chain of this load has patched yet (so a count beyond the
// words of the bytecode, or a chain that comes back, is refused at once).
// Variables keep the top 4 bits of the word and take the id's low 28 bits;
// functions take the whole id. False (view error naming field) otherwise.
bool Occurrence_PatchChain(CDataView& view, int32_t count, uint32_t first, int32_t id,
                           ChainRule rule, const char* field);
