// Sections: [the group table] [loading] [per-frame transitions] [queries]
#include "engine/audio/audio_groups.h"

#include <cstdio>
#include <cstring>

#include "engine/audio/audio_assets.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"

CAudioGroups AudioGroups;

namespace {

// Null for an index outside the table, so callers can pass a sound's group or a caller's number
// unchecked.
CAudioGroup* Group(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(AudioGroups.groups.size())) return nullptr;
    return AudioGroups.groups[static_cast<size_t>(index)].get();
}

void PrintState(const CAudioGroup& g, const char* what) {
    ReleaseConsole.Output("Audio group %d -> %s\n", g.id, what);
}

}  // namespace

// [the group table] -----------------------------------------------------------

bool AudioGroup_Load(CDataView& view) {
    DebugConsole.Output("AudioGroup_Load()\n");
    // Old groups go first, and with them any loader still running, before new entries are added.
    AudioGroup_FreeAll();
    const size_t list = view.ChunkBegin();
    const uint32_t count = view.ListCount(list, 4, "audio group count");
    if (view.Failed()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The list is a count followed by 4-byte offsets, so entry 2 is read at list + 12. Each
        // offset leads to a record that starts with the offset of the name. The group's id is its
        // place in this list, the number sounds refer to it by.
        const uint32_t at = view.RecordAt(view.U32(list + 4 + 4 * i, "audio group offset"), 4,
                                          "audio group record");
        const char* name = at ? view.String(view.U32(at, "audio group name"), "audio group name")
                              : nullptr;
        if (view.Failed()) return false;
        auto g = std::make_unique<CAudioGroup>();
        g->id = static_cast<int32_t>(i);
        g->name = name ? name : "";
        AudioGroups.groups.push_back(std::move(g));
    }
    return true;
}

// Needs both the groups and the sounds in place. The first pass counts and the second fills, so
// each list is reserved once at its full size. The lists only borrow the sounds, which AudioAssets
// owns; a sound whose group does not exist is left out.
void AudioGroup_AssignSounds() {
    if (AudioGroups.groups.empty()) return;
    for (auto& g : AudioGroups.groups) {
        g->soundCount = g->soundsListed = 0;
        g->sounds.clear();
    }
    for (auto& s : AudioAssets.sounds)
        if (CAudioGroup* g = s ? Group(s->audioGroup) : nullptr) ++g->soundCount;
    for (auto& s : AudioAssets.sounds) {
        CAudioGroup* g = s ? Group(s->audioGroup) : nullptr;
        if (!g) continue;
        if (g->sounds.empty()) g->sounds.reserve(static_cast<size_t>(g->soundCount));
        g->sounds.push_back(s.get());
        g->soundsListed = static_cast<int32_t>(g->sounds.size());
    }
}

// [loading] -------------------------------------------------------------------

namespace {

// The loader: the group's assets in index order, progress after each.
void LoaderBody(Thread* self) {
    auto* g = static_cast<CAudioGroup*>(self->Data());
    for (auto& s : AudioAssets.sounds) {
        if (!s || s->audioGroup != g->id) continue;
        Audio_LoadSoundData(s.get(), g->id);
        // Taken after the load, so AudioGroup_LoadProgress never waits for a whole asset. It
        // guards the count and the percentage.
        MutexLock lock(self->StopMutex());
        ++g->loadedCount;
        // Whole percent, rounded down: three sounds give 33, 66 and 100.
        g->progress = g->soundCount > 0 ? g->loadedCount * 100 / g->soundCount : 100;
    }
}

bool ReadGroupFile(const char* name, std::vector<uint8_t>* out) {
    int64_t length = 0;
    // A regular file of that name wins over the one in the bundle. The block is copied into the
    // caller's vector and then freed here.
    void* block = File_IsRegular(name) ? ReadFileAsGiven(name, &length)
                                       : ReadBundleFile(name, &length);
    if (!block) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    out->assign(bytes, bytes + length);
    VT_FREE(block);
    return true;
}

}  // namespace

// The states are 0 unloaded, 1 loading, 2 loaded and 3 unloading. A load starts only from 0, so a
// second call before the group is unloaded again returns false, as does one for group 0 or for a
// group without sounds.
bool AudioGroup_StartLoad(int32_t group) {
    CAudioGroup* g = group >= 1 ? Group(group) : nullptr;
    if (!g || g->soundCount < 1 || g->state != 0) return false;
    char name[128];
    std::snprintf(name, sizeof(name), "audiogroup%d.dat", group);
    std::vector<uint8_t> data;
    if (!ReadGroupFile(name, &data)) {
        ReleaseConsole.Output("Failed to load %s\n", name);
        return false;
    }
    uint32_t chunkLength = 0;
    // The tag is at byte 8, the chunk's length at 12 and its contents at 16, the offset passed to
    // Audio_WAVs below. Twenty bytes leave room for one 4-byte word of contents.
    if (data.size() >= 20) std::memcpy(&chunkLength, data.data() + 12, 4);
    if (data.size() < 20 || std::memcmp(data.data() + 8, "AUDO", 4) != 0 || chunkLength == 0) {
        ReleaseConsole.Output("Format error loading %s\n", name);
        return false;
    }
    g->data = std::move(data);
    g->state = 1;
    PrintState(*g, "Loading...");
    // Reset before the thread starts, because the loader writes these from its first asset on.
    g->loadedCount = 0;
    g->progress = 0;
    Audio_WAVs(g->data.data(), g->data.size(), 16, group);
    // The thread object is kept and used again for later loads of this group.
    if (!g->loader) g->loader = std::make_unique<Thread>();
    if (!g->loader->Start(&LoaderBody, g)) {
        // Nothing was loaded: the group stays unloaded and the call fails.
        ReleaseConsole.Output("Error %d starting the loader of audio group %d\n",
                              g->loader->Error(), group);
        g->data.clear();
        g->state = 0;
        return false;
    }
    return true;
}

bool AudioGroup_Unload(int32_t group) {
    CAudioGroup* g = group >= 1 ? Group(group) : nullptr;
    if (!g || g->state != 2) return false;
    // This only begins the unload. AudioGroup_Tick frees the data once no voice of the group is
    // active, so true does not mean the memory is gone.
    g->state = 3;
    PrintState(*g, "Unloading...");
    Audio_StopGroup(group);
    return true;
}

// [per-frame transitions] -----------------------------------------------------

namespace {

void PostLoaded(int32_t group) {
    const DsMapPair pairs[] = {{"type", 0, "audiogroup_load"},
                               {"group_id", static_cast<double>(group), nullptr}};
    const int32_t map = CreateDsMapFromPairs(pairs, 2);
    // Without a map no event is posted, though the group still counts as loaded.
    if (map >= 0) PostDsMapAsyncEvent(map, 72);
}

}  // namespace

void AudioGroup_Tick() {
    // Starts at 1 because group 0 is neither loaded nor unloaded by these calls.
    for (size_t i = 1; i < AudioGroups.groups.size(); ++i) {
        CAudioGroup& g = *AudioGroups.groups[i];
        if (g.state == 1 && g.loader && !g.loader->IsRunning()) {
            // The loader never sets the state itself. Joining first means all it wrote is complete
            // before the group is reported as loaded.
            g.loader->Join();
            g.state = 2;
            PrintState(g, "Loaded");
            PostLoaded(g.id);
        } else if (g.state == 3 && Audio_GroupIsSilent(g.id)) {
            // The sounds drop their data and pointers before the group's buffer is released, so
            // none is left pointing into it. Until the group is silent this branch is passed over
            // and tried again at the next tick.
            for (CAudioSound* s : g.sounds) {
                Audio_UnloadSoundData(s);
                s->audioData = nullptr;
                s->audioLength = 0;
                s->oggData = nullptr;
                s->oggLength = 0;
            }
            g.data.clear();
            // clear() alone keeps the capacity; this asks for the memory back.
            g.data.shrink_to_fit();
            g.state = 0;
            PrintState(g, "Unloaded");
        }
    }
}

bool Audio_GroupIsSilent(int32_t group) {
    // With no voice test installed the group counts as silent, so an unload finishes at the next
    // tick.
    return !(AudioGroups.voices.anyVoiceActive && AudioGroups.voices.anyVoiceActive(group));
}

void Audio_StopGroup(int32_t group) {
    if (AudioGroups.voices.softStopGroup) AudioGroups.voices.softStopGroup(group);
}

// [queries] -------------------------------------------------------------------

bool AudioGroup_IsLoaded(int32_t group) {
    if (group == 0) return true;
    const CAudioGroup* g = Group(group);
    return g && g->state == 2;
}

int32_t AudioGroup_LoadProgress(int32_t group) {
    if (group == 0) return 100;
    CAudioGroup* g = Group(group);
    if (!g) return 0;
    if (g->state == 2) return 100;
    if (g->state != 1 || !g->loader) return 0;
    // The same mutex the loader holds while updating. Progress can read 100 while
    // AudioGroup_IsLoaded is still false, until the next tick changes the state.
    MutexLock lock(g->loader->StopMutex());
    return g->progress;
}

const char* AudioGroup_GetName(int32_t group) {
    const CAudioGroup* g = Group(group);
    // The pointer belongs to the group and ends when the table is freed.
    return g ? g->name.c_str() : "<undefined>";
}

void AudioGroup_JoinLoaders() {
    for (auto& g : AudioGroups.groups)
        if (g->loader) g->loader->Join();
}

void AudioGroup_FreeAll() {
    // Each loader works on a raw pointer to its group, so it must have ended before the groups are
    // destroyed.
    AudioGroup_JoinLoaders();
    AudioGroups.groups.clear();
}
