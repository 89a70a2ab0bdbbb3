// ProcessGameChunks and the small chunks the walker keeps itself ("TPAG",
// "GLOB", "TXTR").
#include "engine/data/chunk_walk.h"

#include <algorithm>

#include "engine/data/background.h"
#include "engine/data/chunk_container.h"
#include "engine/data/code_chunks.h"
#include "engine/data/embedded_images.h"
#include "engine/data/font.h"
#include "engine/data/game_header.h"
#include "engine/data/options.h"
#include "engine/data/path.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/compiled_link.h"
#include "engine/script/gc_generations.h"
#include "engine/script/global_init.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"

namespace {

// Runs the chunk walk of a game load and carries out the "TPAG", "GLOB" and "TXTR" steps itself.
// ProcessGameChunks empties the resource tables, makes the global object, checks the container and
// then passes the non-empty chunks to DispatchChunk in file order. The steps share g_walk: "TPAG"
// leaves its position there, and "TXTR" uses it to turn page numbers into texture ids, so "TPAG"
// has to come first in the file for that to happen. The first error recorded there stays until
// ChunkWalk_Reset.
struct WalkState {
    size_t tpagBegin = 0, tpagEnd = 0;  // body of the last "TPAG", 0 = none
    std::vector<int32_t> textureIds;
    std::string error;
};
WalkState g_walk;

constexpr size_t kPageEntrySize = 22;
// The page index is the last field of an entry: two bytes at 20, which end exactly at the entry
// size of 22.
constexpr size_t kPageIndexAt = 20;

// The compiled game's counts replace those of "VARI" (the global count only
// while the global object does not exist yet), then its names are registered.
void BindFirstPass() {
    CompiledGameLink* link = CompiledGame_CurrentLink();
    // With no compiled game linked, the counts read from "VARI" stay as they are.
    if (!link) return;
    int32_t globals = Vari_GlobalCount();
    int32_t instances = Vari_InstanceCount();
    CompiledGame_BindFirstPass(link, &globals, &instances);
    Vari_SetCounts(globals, instances);
}

// Every resource table empty, so that a second load starts clean.
void EmptyResourceTables() {
    Sprite_Init();
    Background_DeleteAll();
    Path_FreeAll();
    Font_Init();
    SoundAssets_Clear();
    GR_Texture_Clear_Embedded_Images();
    // Told once here, when the list is empty, and again after the walk, when the new images are
    // in. The hook is optional, hence the test.
    if (DataLoadHooks.embeddedImagesChanged) DataLoadHooks.embeddedImagesChanged();
    TimeLine_Init();
    if (DataLoadHooks.emptyRoomTables) DataLoadHooks.emptyRoomTables();
    Script_FreeAll();
    Object_InitRegistry();
}

// Runs one chunk's handler; false when the chunk is rejected.
bool DispatchChunk(uint8_t* image, size_t size, const ChunkSpan& c, bool* unknown) {
    // The audio option is asked for at each chunk, so a value loaded from an earlier "OPTN"
    // decides which handler a later sound chunk gets.
    const ChunkHandler* h = Chunk_FindHandler(c.tagWord, Options_AudioEngine());
    if (!h) {
        ReleaseConsole.Output("unknown Chunk %s:%d\n", c.tag, static_cast<int32_t>(c.tagWord));
        *unknown = true;
        // Reported as handled so that the walk goes on; the flag makes ProcessGameChunks return
        // false at the end.
        return true;
    }
    if (!h->load) {
        DebugConsole.Output("Chunk %s: %s is not built yet, skipped\n", c.tag, h->loaderName);
        return true;
    }
    // A fresh view per chunk, so no error state passes from one loader to the next. The container
    // check has already shown that this body lies inside the image.
    CDataView view(image, size);
    view.SetChunk(c.tag, c.data, c.data + c.length);
    if (h->load(view)) return true;
    // The view's own error names the field and is preferred. A loader that returns false without
    // one gets a general text such as "chunk SOND: Sound_Init failed".
    Chunk_SetLoadError(view.Failed()
                           ? view.Error()
                           : std::string("chunk ") + c.tag + ": " + h->loaderName + " failed");
    return false;
}

}  // namespace

bool Chunk_Ignore(CDataView&) {
    return true;
}

const std::string& Chunk_LoadError() {
    return g_walk.error;
}

void Chunk_SetLoadError(const std::string& error) {
    // The first message wins; later calls change nothing while a text is held.
    if (g_walk.error.empty()) g_walk.error = error;
}

bool ProcessGameChunks(uint8_t* image, size_t size) {
    DebugConsole.Output("initialise everything!\n");
    EmptyResourceTables();
    Options_Reset();
    // Asked before the walk has dispatched "GEN8", so the answer rests on header values set before
    // this call.
    if (Header_IsSecondGeneration()) {
        CameraManager_Clear();
        Camera_CreateDefault();
    }
    // Must come before GlobalObject_Create, which is sized from the counts this may replace.
    BindFirstPass();
    GC_NumberGenerations();
    // Sized for the larger count: 120 globals and 300 instance variables give 300.
    GlobalObject_Create(std::max(Vari_GlobalCount(), Vari_InstanceCount()));
    // Tested only after the tables are emptied, so a failed load leaves them empty instead of
    // holding the previous game's resources.
    if (!image) {
        Chunk_SetLoadError("no data image");
        return false;
    }

    std::string error;
    if (!Chunk_CheckContainer(image, size, &error)) {
        Chunk_SetLoadError(error);
        return false;
    }
    // Offsets from an earlier image mean nothing in this one; "TXTR" would patch the wrong bytes
    // through them.
    g_walk.tpagBegin = g_walk.tpagEnd = 0;
    bool unknown = false;
    ChunkCursor cursor(image, size);
    for (ChunkSpan c; cursor.Next(&c);) {
        DebugConsole.Output("Process Chunk: %s   %d\n", c.tag, static_cast<int32_t>(c.length));
        // An empty chunk is passed over before its tag is looked up, so even an unknown tag does
        // not fail the load when it has no data.
        if (c.length == 0) continue;
        MemoryManager::PushContext(c.tag);
        const bool ok = DispatchChunk(image, size, c, &unknown);
        // Popped before the result is tested, so that the context stack stays balanced when a
        // chunk is rejected.
        MemoryManager::PopContext();
        if (!ok) return false;
    }
    if (DataLoadHooks.embeddedImagesChanged) DataLoadHooks.embeddedImagesChanged();
    if (ScriptObjects.on && DataLoadHooks.createResourceObject)
        DataLoadHooks.createResourceObject();
    if (CompiledGameLink* link = CompiledGame_CurrentLink()) {
        CompiledGame_BindSecondPass(link);
        // The data file and the compiled game must agree before anything runs.
        const std::string mismatch = CompiledGame_CheckBinding(
            link, Code_EntryCount(), Code_HasChunk() ? Code_EntryName : nullptr,
            Header_IsBytecodeFormat());
        if (!mismatch.empty()) {
            Chunk_SetLoadError(mismatch);
            return false;
        }
    }
    // All chunks have been read by now. If a message is already held, it stays and this one is
    // dropped.
    if (unknown) Chunk_SetLoadError("the data file holds a chunk this runner does not know");
    return !unknown;
}

bool HeaderChunk_Load(CDataView& v) {
    return GEN8_Load(v);
}

bool OldHeaderChunk_Load(CDataView& v) {
    Header_SetDataGeneration(700);
    return GEN8_Load(v);
}

bool OptionsChunk_Load(CDataView& v) {
    return Options_Load(v);
}

bool ObjectChunk_Load(CDataView& v) {
    // The layout depends on the header's format version, so that must be known before "OBJT" is
    // met.
    return Object_Load(v, Header_FormatVersion());
}

// Only checks that the entries lie inside the image and remembers where the list is; the entries
// stay in the image for TextureChunk_Load to patch. A zero offset is an empty slot and passes.
bool PageEntryChunk_Load(CDataView& v) {
    const uint32_t count = v.ListCount(v.ChunkBegin(), 4, "page entry count");
    for (uint32_t i = 0; i < count && !v.Failed(); ++i)
        v.RecordAt(v.U32(v.ChunkBegin() + 4 + 4 * size_t{i}, "page entry"), kPageEntrySize,
                   "page entry");
    if (v.Failed()) return false;
    // Set only once the whole list has passed, so a non-zero end always marks a checked "TPAG"
    // body.
    g_walk.tpagBegin = v.ChunkBegin();
    g_walk.tpagEnd = v.ChunkEnd();
    return true;
}

bool GlobChunk_Load(CDataView& v) {
    const uint32_t count = v.ListCount(v.ChunkBegin(), 4, "global initialiser count");
    std::vector<int32_t> codes(count);
    for (uint32_t i = 0; i < count; ++i)
        codes[i] = v.I32(v.ChunkBegin() + 4 + 4 * size_t{i}, "global initialiser");
    if (v.Failed()) return false;
    // The array lives only until this function returns.
    GlobalInit_Set(codes.data(), static_cast<int32_t>(count));
    return true;
}

// Works in two stages: it creates a texture for each filled page slot, then rewrites the page
// index of the "TPAG" entries to the texture ids just made.
bool TextureChunk_Load(CDataView& v) {
    const size_t base = v.ChunkBegin(), end = v.ChunkEnd();
    const bool extraWord = Header_IsSecondGeneration();
    // The data offset is the last word of an entry in both layouts, at 4 of 8 bytes or at 8 of 12,
    // which is why it is read at entrySize - 4.
    const size_t entrySize = extraWord ? 12 : 8;
    const uint32_t count = v.ListCount(base, 4, "texture count");
    if (v.Failed()) return false;
    g_walk.textureIds.assign(count, -1);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = v.RecordAt(v.U32(base + 4 + 4 * size_t{i}, "texture entry"), entrySize,
                                        "texture entry");
        if (v.Failed()) return false;
        if (entry == 0) continue;  // an empty slot keeps id -1
        const uint32_t flags = v.U32(entry, "texture flags");
        const uint32_t extra = extraWord ? v.U32(entry + 4, "texture extra") : 0;
        const uint32_t data =
            v.RecordAt(v.U32(entry + entrySize - 4, "texture data"), 1, "texture data");
        if (v.Failed()) return false;
        // A zero entry offset is an empty slot, but an entry that exists must point at image data.
        if (data == 0) return v.Fail("texture data", "page %u has no image data", i);
        // The decoder may read only up to the end of the chunk (or of the
        // image, for data placed outside the chunk).
        const size_t limit = (data >= base && data < end) ? end : v.ImageSize();
        // With a chunk body from 1000 to 5000 and data at 1200, the decoder is given 3800 bytes.
        const int32_t id = GR_Texture_Create_From_Page(v.Image() + data, limit - data,
                                                       (flags & 1) != 0, static_cast<int32_t>(i));
        g_walk.textureIds[i] = id;
        if (extra != 0) GR_Texture_Set_Extra(id, extra);
    }

    if (g_walk.tpagEnd == 0) return true;
    // Setting the chunk on a copy leaves the caller's view on "TXTR". The copy has its own error
    // state, so a failure is handed back to v at the end.
    CDataView pages = v;  // the same image, checked against the "TPAG" body
    pages.SetChunk("TPAG", g_walk.tpagBegin, g_walk.tpagEnd);
    const uint32_t entries = pages.ListCount(g_walk.tpagBegin, 4, "page entry count");
    for (uint32_t k = 0; k < entries && !pages.Failed(); ++k) {
        const uint32_t e =
            pages.RecordAt(pages.U32(g_walk.tpagBegin + 4 + 4 * size_t{k}, "page entry"),
                           kPageEntrySize, "page entry");
        if (e == 0) continue;
        const int16_t index = pages.I16(e + kPageIndexAt, "texture page index");
        // An index outside the page list is logged and left unchanged; it does not fail the load.
        if (index < 0 || static_cast<uint32_t>(index) >= count) {
            ReleaseConsole.Output("what!!!!\n");
            continue;
        }
        // Written into the image itself: with ids {5, -1, 9}, index 2 becomes 9 and index 1
        // becomes 0xFFFF, which is -1 as a signed word. The field then holds an id, so this must
        // run only once per image; a second run would take ids for page numbers.
        pages.PutU16(e + kPageIndexAt, static_cast<uint16_t>(g_walk.textureIds[index] & 0xFFFF),
                     "texture page index");
    }
    if (pages.Failed()) return v.Fail("TPAG", "%s", pages.Error().c_str());
    return true;
}

size_t PageEntries_Offset() {
    return g_walk.tpagBegin;
}

const std::vector<int32_t>& Texture_IdTable() {
    return g_walk.textureIds;
}

void ChunkWalk_Reset() {
    // Also clears the load error, which nothing else here does; until then a new failure cannot
    // replace the old text.
    g_walk = WalkState{};
    GlobalInit_Set(nullptr, 0);
}
