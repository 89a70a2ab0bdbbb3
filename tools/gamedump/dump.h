// gamedump: prints a data file in readable form. Records are parsed here
// through CDataView (bounds-checked), independently of the loaders, so a
// record that points outside the file is reported, never followed.
//
// The text is stable: it names records by their index and never by their
// file offset, and shows image, mask and sound data by size and CRC-32, so
// that two dumps of packed descriptions differ only where the descriptions do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/data/chunk_container.h"
#include "engine/runtime/data_view.h"

class Dumper {
public:
    Dumper(const uint8_t* image, size_t size, FILE* out) : v(image, size), m_out(out) {}

    // Reads what every section needs first: the header's format and
    // generation, and the index of every texture-page entry.
    void Prepare(const std::vector<ChunkSpan>& chunks);

    // Sets the view to the chunk's body.
    void Enter(const ChunkSpan& c) { v.SetChunk(c.tag, c.data, c.data + c.length); }
    uint32_t U(size_t at, const char* field) { return v.U32(at, field); }
    int32_t I(size_t at, const char* field) { return v.I32(at, field); }
    float F(size_t at, const char* field) { return v.F32(at, field); }
    // The string whose reference is stored at `at` ("" when absent).
    std::string S(size_t at, const char* field);
    // Runs fn(index, record offset) for each non-empty slot of the list at
    // `at` (count, then offsets); records must have minSize bytes.
    void List(size_t at, size_t minSize, const char* field,
              const std::function<void(uint32_t, uint32_t)>& fn);
    // "page entry N" for the offset stored at `at` ("no page entry" for 0).
    std::string PageEntry(size_t at, const char* field);
    // "N bytes, crc 0x..." of a block of the image (checked).
    std::string Block(size_t at, size_t length, const char* field);
    void Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool Failed() const { return v.Failed(); }

    CDataView v;
    int formatVersion = 0;
    bool secondGeneration = false;
    std::map<uint32_t, uint32_t> pageEntries;  // file offset -> index in "TPAG"

private:
    FILE* m_out;
};

// Sections; each prints one chunk's records.
// dump_game.cpp
void DumpHeader(Dumper& d, const ChunkSpan& c);
void DumpOptions(Dumper& d, const ChunkSpan& c);
void DumpObjects(Dumper& d, const ChunkSpan& c);
void DumpRooms(Dumper& d, const ChunkSpan& c);
// dump_code.cpp
void DumpScripts(Dumper& d, const ChunkSpan& c);
void DumpGlobalInitialisers(Dumper& d, const ChunkSpan& c);
void DumpCode(Dumper& d, const ChunkSpan& c);
void DumpVariables(Dumper& d, const ChunkSpan& c);
void DumpFunctions(Dumper& d, const ChunkSpan& c);
void DumpStrings(Dumper& d, const ChunkSpan& c);
// dump_art.cpp
void DumpSprites(Dumper& d, const ChunkSpan& c);
void DumpBackgrounds(Dumper& d, const ChunkSpan& c);
void DumpFonts(Dumper& d, const ChunkSpan& c);
void DumpPageEntries(Dumper& d, const ChunkSpan& c);
void DumpTextures(Dumper& d, const ChunkSpan& c);
void DumpEmbeddedImages(Dumper& d, const ChunkSpan& c);
// dump_assets.cpp
void DumpPaths(Dumper& d, const ChunkSpan& c);
void DumpTimelines(Dumper& d, const ChunkSpan& c);
void DumpSounds(Dumper& d, const ChunkSpan& c);
void DumpAudioGroups(Dumper& d, const ChunkSpan& c);
void DumpAudio(Dumper& d, const ChunkSpan& c);
