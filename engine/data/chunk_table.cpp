// The dispatch table of the chunk walk: one row per known tag. A subsystem
// enters its loader here when it is built (a row with null is skipped with a
// debug line until then); one above the data loader enters it when it is
// installed (Chunk_SetLoader). Loaders take the CDataView with the chunk set.
#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_groups.h"
#include "engine/data/background.h"
#include "engine/data/chunk_container.h"
#include "engine/data/chunk_walk.h"
#include "engine/data/code_chunks.h"
#include "engine/data/embedded_images.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/shader_assets.h"
#include "engine/script/scripts.h"
#include "engine/support/language.h"

namespace {

ChunkHandler g_handlers[] = {
    {"GEN8", HeaderChunk_Load, "GEN8_Load"},
    {"GEN7", OldHeaderChunk_Load, "GEN8_Load"},
    {"GENL", OldHeaderChunk_Load, "GEN8_Load"},
    {"OPTN", OptionsChunk_Load, "Options_Load"},
    {"LANG", Language_Load, "Language_Load"},
    {"EXTN", nullptr, "Extension_LoadChunk"},
    {"SOND", Sound_Init, "Sound_Init"},
    {"AGRP", Chunk_Ignore, "nothing"},
    {"SPRT", Sprite_Load, "Sprite_Load"},
    {"BGND", Background_Load, "Background_Load"},
    {"PATH", Path_Load, "Path_Load"},
    {"SCPT", Script_Load, "Script_Load"},
    {"GLOB", GlobChunk_Load, "GLOB"},
    {"SHDR", Shader_Load_Chunk, "Shader_Load_Chunk"},
    {"FONT", Font_Load, "Font_Load"},
    {"TMLN", TimeLine_Load, "TimeLine_Load"},
    {"OBJT", ObjectChunk_Load, "Object_Load"},
    {"ROOM", nullptr, "Room_Load"},
    {"TPAG", PageEntryChunk_Load, "TPAG"},
    {"TXTR", TextureChunk_Load, "TextureChunk_Load"},
    {"EMBI", GR_Texture_Load_Embedded_Images, "GR_Texture_Load_Embedded_Images"},
    {"CODE", CodeChunk_Load, "CodeChunk_Load"},
    {"FUNC", FuncChunk_Load, "FuncChunk_Load"},
    {"AUDO", Wave_Init, "Wave_Init"},
    {"VARI", Chunk_Ignore, "read by the pre-scan"},
    {"STRG", Chunk_Ignore, "read by the pre-scan"},
    {"DAFL", Chunk_Ignore, "ignored"},
    {"HELP", Chunk_Ignore, "ignored"},
    {"PSPS", Chunk_Ignore, "ignored"},
    {"STAT", Chunk_Ignore, "ignored"},
    {"RASP", Chunk_Ignore, "ignored"},
};

// While the audio engine is on (option bit 2) the sound chunks go here.
const ChunkHandler kAudioEngineHandlers[] = {
    {"SOND", Audio_Load, "Audio_Load"},
    {"AGRP", AudioGroup_Load, "AudioGroup_Load"},
    {"AUDO", AudioChunk_Load, "Audio_WAVs"},
};

}  // namespace

const ChunkHandler* Chunk_FindHandler(uint32_t tagWord, bool audioEngine) {
    if (audioEngine)
        for (const ChunkHandler& h : kAudioEngineHandlers)
            if (ChunkTagWord(h.tag) == tagWord) return &h;
    for (const ChunkHandler& h : g_handlers)
        if (ChunkTagWord(h.tag) == tagWord) return &h;
    return nullptr;
}

void Chunk_SetLoader(const char* tag, ChunkLoaderFn load) {
    for (ChunkHandler& h : g_handlers)
        if (ChunkTagWord(h.tag) == ChunkTagWord(tag)) h.load = load;
}
