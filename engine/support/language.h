// The language table of the data file's "LANG" chunk: entry names and, per
// language, its name, region and one text per entry. Nothing in this system
// reads it beyond the table itself (the game keeps its own texts).
//
// Chunk body (little-endian 32-bit words; texts are offsets from the start
// of the data image, 0 meaning no text):
//   0        not read
//   4        L  number of languages
//   8        E  number of entries
//   12       E entry-name offsets
//   12 + 4E  L records of 8 + 4E bytes: name, region, E text offsets
// Texts point into the loaded image; the table lives until the image goes.
#pragma once

#include <cstdint>
#include <vector>

class CDataView;

struct LanguageEntry {
    const char* name;
    const char* region;
    std::vector<const char*> texts;  // one per entry, null for no text
};

struct CLanguageTable {
    int32_t languageCount = 0;
    int32_t entryCount = 0;
    std::vector<const char*> entryNames;
    std::vector<LanguageEntry> languages;
    // 0 once a table is loaded, -1 without one.
    int32_t current = -1;
};
extern CLanguageTable Languages;

// With no languages or no entries the table stays empty (current -1). The
// lists must fit in the chunk, else the chunk is refused; a text offset
// outside the image is logged and read as no text.
bool Language_Load(CDataView& view);
// Forgets the table (before the data image it points into is released).
void Language_Free();
