// The chunk walk of a game load: every chunk of the data image reaches its
// loader through one table (tag -> loader), in file order.
//
// A loader receives a CDataView whose chunk is set to the chunk's body and
// returns false when the chunk is malformed (the view's error names the chunk
// and field); the load then stops and fails. A known tag whose loader is not
// built yet is skipped with a debug line; an unknown tag is reported, skipped,
// and makes the load fail after the rest has been read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDataView;

using ChunkLoaderFn = bool (*)(CDataView& view);

struct ChunkHandler {
    const char* tag;
    ChunkLoaderFn load;      // null: known, loader not built yet
    const char* loaderName;  // the loader's name, for the log
};

// The handler of a tag, or null for an unknown tag. "SOND", "AGRP" and "AUDO"
// have a second handler used while the audio engine is on.
const ChunkHandler* Chunk_FindHandler(uint32_t tagWord, bool audioEngine);
// Enters the loader of a known tag (a module above the data loader, when it is
// installed).
void Chunk_SetLoader(const char* tag, ChunkLoaderFn load);
// For chunks that need no work ("VARI", "STRG" read by the pre-scan; "DAFL" ...).
bool Chunk_Ignore(CDataView& view);

// Walks the image: empties the tables, binds the compiled game's first pass,
// makes the global object, dispatches every chunk and binds the second pass.
// False when there is no image, the container is malformed, a chunk is
// rejected, or an unknown tag was met; the reason is in Chunk_LoadError().
bool ProcessGameChunks(uint8_t* image, size_t size);
const std::string& Chunk_LoadError();
void Chunk_SetLoadError(const std::string& error);

// "TPAG", "GLOB" and "TXTR" (kept for other subsystems; the "GLOB" list goes
// to global_init.h).
bool PageEntryChunk_Load(CDataView& view);
bool GlobChunk_Load(CDataView& view);
bool TextureChunk_Load(CDataView& view);
// The general-information and options steps of the walk.
bool HeaderChunk_Load(CDataView& view);     // "GEN8"
bool OldHeaderChunk_Load(CDataView& view);  // "GEN7", "GENL": generation 700 first
bool OptionsChunk_Load(CDataView& view);    // "OPTN"
// "OBJT": the object definitions, read by the header's format version.
bool ObjectChunk_Load(CDataView& view);

// Image offset of the "TPAG" list and the body it lies in (0 before one is met).
size_t PageEntries_Offset();
// The texture id of each "TXTR" page, in page order.
const std::vector<int32_t>& Texture_IdTable();
// Forgets "TPAG", the "GLOB" list and the texture ids.
void ChunkWalk_Reset();
