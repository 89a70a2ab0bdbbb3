// Sound assets and the legacy sound list.
#include "engine/data/sound_asset.h"

#include <cstring>

#include "engine/audio/legacy_sound.h"
#include "engine/data/resource_files.h"
#include "engine/data/resource_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/support/file_paths.h"

namespace {

// Holds the legacy sounds and takes each one from its description to a registered slot of the
// legacy layer. Sound_Init reads the descriptions, then Wave_Init gives them pointers to their
// bytes in the data image, so that order is required. Those sounds register later, at
// SoundAssets_Prepare or on GetSoundId, and m_slot stays -1 until that succeeds. Sounds added at
// run time carry their own copy of the file and skip both chunk readers.
struct SoundAssetState {
    ResourceTable<CSound> table;
};
SoundAssetState g_sounds;

constexpr size_t kRecordSize = 36;
// The legacy layer's kind that plays a file by name.
constexpr int32_t kKindByName = 3;

}  // namespace

CSound::~CSound() {
    Reset();
}

void CSound::Reset() {
    m_extension.clear();
    m_fileName.clear();
    m_stream.clear();
    m_hasStream = false;
    // Freed before m_slot is overwritten, since that number is the sound's only hold on the slot;
    // the destructor relies on this too.
    if (m_slot >= 0) SND_Free(m_slot);
    m_slot = -1;
    m_kind = -1;
    m_effects = 0;
    m_volume = 1.0;
    m_pan = 0.0;
    m_preload = true;
}

bool CSound::LoadFromChunk(CDataView& v, uint32_t rec) {
    Reset();
    m_kind = v.I32(rec + 4, "sound kind");
    const char* extension = v.String(v.U32(rec + 8, "sound extension"), "sound extension");
    const char* file = v.String(v.U32(rec + 12, "sound file name"), "sound file name");
    m_effects = v.I32(rec + 16, "sound effects");
    m_volume = v.F32(rec + 20, "sound volume");
    m_pan = v.F32(rec + 24, "sound pan");
    m_preload = v.I32(rec + 28, "sound preload") != 0;
    m_audioIndex = v.I32(rec + 32, "sound audio index");
    if (extension) m_extension = extension;
    if (file) m_fileName = file;
    return !v.Failed();
}

bool CSound::LoadFromFile(const char* path, int32_t kind, bool preload) {
    Reset();
    size_t length = 0;
    const ResourceBlock data = ReadResourceFile(path, &length);
    // A file that exists but cannot be read is a failure too, not a silent
    // empty sound.
    if (!data) return false;
    m_extension = FilenameExt(path);
    m_fileName = FilenameName(path);
    m_stream.assign(data.get(), data.get() + length);
    // Kept apart from the vector's size, so a file of zero bytes still counts as having data in
    // Register.
    m_hasStream = true;
    m_kind = kind;
    m_preload = preload;
    if (m_preload) Register();
    return true;
}

void CSound::Register() {
    SND_SetNextName(m_fileName.c_str());
    // Only the first four characters are compared, and case matters: ".mp3" matches, ".MP3" does
    // not. No bytes are passed here, just the name set above; kind 0 goes on to the next branch
    // and hands over its bytes.
    if (m_kind != 0 && m_extension.compare(0, 4, ".mp3") == 0) {
        m_slot = SND_LoadFromMemory(nullptr, 0, m_kind);
    } else if (m_kind >= 0 && m_kind <= 2) {
        if (m_audioData)
            m_slot = SND_LoadFromMemory(m_audioData, m_audioLength, m_kind);
        else if (m_hasStream)
            m_slot = SND_LoadFromMemory(m_stream.data(), m_stream.size(), m_kind);
        else
            return;
        // When the layer refuses the bytes, the sound turns into one played by name. The new kind
        // sticks, so a later Register no longer tries the bytes.
        if (m_slot < 0) {
            m_kind = kKindByName;
            m_slot = SND_LoadFromMemory(nullptr, 0, kKindByName);
        }
    } else if (m_kind == kKindByName) {
        m_slot = SND_LoadFromMemory(nullptr, 0, kKindByName);
    }
    if (m_slot < 0) return;
    if (m_effects > 0) SND_SetEffect(m_slot, m_effects);
    SND_SetVolume(m_slot, 0, m_volume);
    SND_SetPan(m_slot, m_pan);
}

void CSound::PrepareIfPreload() {
    if (m_preload && m_slot < 0) Register();
}

int32_t CSound::GetSoundId() {
    // A failed registration leaves -1, so each further call tries again; after Discard the same
    // path registers the sound anew.
    if (m_slot < 0) Register();
    return m_slot;
}

void CSound::Discard() {
    if (m_slot >= 0) SND_Free(m_slot);
    m_slot = -1;
}

bool Sound_Init(CDataView& v) {
    ReleaseConsole.Output("Sound_Init()\n");
    return g_sounds.table.LoadList(v, kRecordSize, "sound", [](CDataView& view, uint32_t record) {
        auto sound = std::make_unique<CSound>();
        return sound->LoadFromChunk(view, record) ? std::move(sound) : nullptr;
    });
}

bool Wave_Init(CDataView& v) {
    ReleaseConsole.Output("Wave_Init()\n");
    const auto body = static_cast<uint32_t>(v.ChunkBegin());
    const uint32_t count = v.ListCount(body, 4, "audio count");
    if (v.Failed()) return false;
    for (int32_t i = 0; i < SoundAssets_Count(); ++i) {
        CSound* sound = SoundAssets_Data(i);
        if (!sound || sound->m_audioIndex < 0) continue;
        // Negative indices were skipped above, so the cast keeps the value. With a count of 5,
        // index 4 passes and 5 fails the whole chunk.
        if (static_cast<uint32_t>(sound->m_audioIndex) >= count)
            return v.Fail("sound audio index", "sound %d names audio entry %d of %u", i,
                          sound->m_audioIndex, count);
        // The offsets follow the count word: index 2 is read at body + 4 + 8 = body + 12.
        const uint32_t entry = v.RecordAt(
            v.U32(body + 4 + 4 * static_cast<size_t>(sound->m_audioIndex), "audio offset"), 4,
            "audio entry");
        if (v.Failed()) return false;
        if (entry == 0) continue;
        const uint32_t length = v.U32(entry, "audio length");
        const uint8_t* data = v.Bytes(entry + 4, length, "audio data");
        if (!data) return false;
        // Only the pointer is stored, so the image must stay loaded for as long as the sound may
        // still be registered.
        sound->SetAudioData(data, length);
    }
    return true;
}

void SoundAssets_Prepare() {
    g_sounds.table.ForEach([](CSound& s) { s.PrepareIfPreload(); });
}

void SoundAssets_Clear() {
    g_sounds.table.Clear();
}

int32_t SoundAssets_Count() {
    return g_sounds.table.Count();
}

CSound* SoundAssets_Data(int32_t index) {
    return g_sounds.table.Data(index);
}

const char* SoundAssets_GetName(int32_t index) {
    return g_sounds.table.GetName(index);
}

int32_t SoundAssets_Find(const char* name) {
    return g_sounds.table.Find(name);
}

int32_t SoundAssets_Add(const char* file, int32_t kind, bool preload) {
    auto sound = std::make_unique<CSound>();
    const bool loaded = sound->LoadFromFile(file, kind, preload);
    const int32_t index = g_sounds.table.AppendNamed(std::move(sound), file ? file : "");
    return loaded ? index : -1;
}

// False has two meanings: a bad index leaves the table untouched, while a failed load still puts
// the new, empty asset in the old sound's place.
bool SoundAssets_Replace(int32_t index, const char* file, int32_t kind, bool preload) {
    if (index < 0 || index >= SoundAssets_Count()) return false;
    auto sound = std::make_unique<CSound>();
    const bool loaded = sound->LoadFromFile(file, kind, preload);
    g_sounds.table.Replace(index, std::move(sound));
    return loaded;
}

bool SoundAssets_Delete(int32_t index) {
    return g_sounds.table.Delete(index);
}
