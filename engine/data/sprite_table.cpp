// The sprite table (interface in sprite_table.h).
#include "engine/data/sprite_table.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>

#include "engine/data/resource_files.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/support/async_requests.h"
#include "engine/support/http_bridge.h"

CSpriteHooks SpriteHooks;
// sprites and names are parallel lists with one entry per index and must grow and shrink together;
// nameMap leads from a name back to its index. The table owns the name texts, and each sprite's
// m_pName merely points to one, so it has to be set again whenever a name or the sprite in a slot
// is replaced.
CSpriteTable Sprites;

namespace {

constexpr int32_t kNameMapCapacity = 128;
constexpr size_t kRecordFixedSize = 60;

CHashMap<const char*, int32_t>& NameMap() {
    // The map is created on first use, so a lookup or registration also works before Sprite_Init
    // has run.
    if (!Sprites.nameMap)
        Sprites.nameMap = std::make_unique<CHashMap<const char*, int32_t>>(kNameMapCapacity);
    return *Sprites.nameMap;
}

std::unique_ptr<char[]> CopyName(const char* text) {
    // The + 1 includes the terminating zero in the copy.
    const size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    return copy;
}

// A valid index does not mean there is a sprite: deleted slots and those without a record hold
// null. Sprite_Data checks both.
bool InRange(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < Sprites.sprites.size();
}

// Gives the slot's sprite its index and the slot's name, and enters the name.
void Register(int32_t index) {
    // The slot must already hold a sprite, because the pointer is used without a null check;
    // callers fill the slot first.
    CSprite* sprite = Sprites.sprites[static_cast<size_t>(index)].get();
    const char* name = Sprites.names[static_cast<size_t>(index)].get();
    sprite->m_index = index;
    sprite->m_pName = name;
    if (name) NameMap().InsertName(name, index);
}

// A slot appended with a new empty sprite named "__newsprite<index>".
int32_t AppendSlot() {
    const int32_t index = static_cast<int32_t>(Sprites.sprites.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    Sprites.sprites.push_back(std::make_unique<CSprite>());
    Sprites.names.push_back(CopyName(name));
    // The name is not in the map yet. Callers call Register after a successful load, so a failed
    // one can be undone without touching the map.
    return index;
}

// Undoes the last append after a failed load.
int32_t DropLastSlot() {
    // Valid just while the slot from AppendSlot is still the last one and not registered. The -1
    // is handed on as the caller's own result.
    Sprites.sprites.pop_back();
    Sprites.names.pop_back();
    return -1;
}

bool FileFound(const char* name) {
    return ResourceFileFound("Sprite", name);
}

bool IsVectorFile(const char* name) {
    // The last dot decides and case does not matter: "a.b.ZKS" counts as a vector file.
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".zks") == 0;
}

void MarkInstances(int32_t index) {
    if (SpriteHooks.markInstancesDirty) SpriteHooks.markInstancesDirty(index);
}

// Fills an empty slot on demand; the index must be in range. The sprite lives on the heap, so the
// reference survives growth of the table, but not the deletion of the slot.
CSprite& SlotSprite(int32_t index) {
    auto& slot = Sprites.sprites[static_cast<size_t>(index)];
    if (!slot) slot = std::make_unique<CSprite>();
    return *slot;
}

// What a download must know when it completes: the slot it fills (found
// again by index, so a slot deleted meanwhile is left alone) and the
// arguments of the call that started it.
struct SpriteDownload {
    // A copy of the address, since the request can still be running after the caller's string is
    // gone.
    std::string url;
    int32_t index;
    int32_t count;
    bool precise, transparent, smooth, preload;
    int32_t xorigin, yorigin;
};

// Downloaded bytes go through the same bounded decoders as files, chosen by
// their first bytes; anything else leaves the sprite as it was.
bool LoadDownloaded(CSprite* sprite, const SpriteDownload& d, const uint8_t* data, size_t length) {
    const bool keepAlpha = !d.transparent;
    if (IsPngData(data, length))
        return sprite->LoadFromPNG(data, length, d.count, d.precise, d.transparent, d.smooth,
                                   d.xorigin, d.yorigin, keepAlpha);
    if (IsJpegData(data, length))
        return sprite->LoadFromJPEG(data, length, d.count, d.precise, d.transparent, d.smooth,
                                    d.xorigin, d.yorigin, keepAlpha);
    if (IsGifData(data, length))
        return sprite->LoadFromGIF(data, length, d.count, d.precise, d.transparent, d.smooth,
                                   d.xorigin, d.yorigin, keepAlpha);
    return false;
}

// The event (sub-type 60) is sent whatever happened to the download. Bytes
// that no decoder takes are reported; either way the slot's sprite gets its
// index and name back and the instances showing it recompute their boxes.
// The request's preload flag is not applied.
int32_t DownloadLoaded(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    const auto* d = static_cast<const SpriteDownload*>(userData);
    // The reported count is limited to the buffer's real size, so the decoders are not told of
    // bytes that are not there.
    const int32_t received = std::min(r->received, static_cast<int32_t>(r->data.size()));
    if (r->httpStatus == 200 && received > 0) {
        // Null when the sprite was deleted during the download; the data is then dropped and just
        // the event below is sent.
        if (CSprite* s = Sprite_Data(d->index)) {
            if (!LoadDownloaded(s, *d, r->data.data(), static_cast<size_t>(received)))
                ErrorConsole.Output("Failed to decode data in Sprite_Add %s\n", d->url.c_str());
            s->m_index = d->index;
            s->m_pName = Sprites.names[static_cast<size_t>(d->index)].get();
            MarkInstances(d->index);
        }
    }
    return ResourceImageLoadedEvent(d->url, d->index, r->httpStatus, received, map);
}

void FreeDownload(HTTP_REQ_CONTEXT* r) {
    // Counterpart of the allocation in StartDownload. Clearing the pointer prevents a second
    // delete if this is called again for the same request.
    delete static_cast<SpriteDownload*>(r->userData);
    r->userData = nullptr;
}

void StartDownload(const SpriteDownload& download) {
    auto* d = new SpriteDownload(download);
    // The address is taken from the heap copy, because the argument is a temporary of the caller
    // and ends with the call.
    HttpGet(d->url.c_str(), DownloadLoaded, FreeDownload, d);
}

}  // namespace

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

CSprite* Sprite_Data(int32_t index) {
    return InRange(index) ? Sprites.sprites[static_cast<size_t>(index)].get() : nullptr;
}

const char* Sprite_GetName(int32_t index) {
    if (!Sprite_Exists(index) || !Sprites.names[static_cast<size_t>(index)]) return "<undefined>";
    // The text belongs to the table; the pointer is invalid once the sprite is deleted or the
    // table is reset.
    return Sprites.names[static_cast<size_t>(index)].get();
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    const int32_t* index = NameMap().Find(name);
    return index ? *index : -1;
}

// Counts slots, empty ones included, so an index below this number still needs Sprite_Exists.
int32_t Sprite_Count() {
    return static_cast<int32_t>(Sprites.sprites.size());
}

void Sprite_Init() {
    Sprites.sprites.clear();
    Sprites.names.clear();
    // The map is replaced along with the lists, or old names would still lead to indices that no
    // longer exist.
    Sprites.nameMap = std::make_unique<CHashMap<const char*, int32_t>>(kNameMapCapacity);
}

// The chunk holds a 32-bit count followed by that many 4-byte record offsets; entry 2, for
// instance, is at chunk start + 12. Loading stops at the first bad record and returns false, with
// the sprites before it already in the table.
bool Sprite_Load(CDataView& v) {
    const uint32_t count = v.ListCount(v.ChunkBegin(), 4, "sprite count");
    // Checked before the lists are resized, so a refused count does not lead to an allocation.
    if (v.Failed()) return false;
    const bool secondGeneration = Header_IsSecondGeneration();
    Sprites.sprites.resize(count);
    Sprites.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rec = v.RecordAt(v.U32(v.ChunkBegin() + 4 + 4 * size_t{i}, "sprite"),
                                        kRecordFixedSize, "sprite");
        if (v.Failed()) return false;
        Sprites.sprites[i].reset();
        Sprites.names[i].reset();
        // The slot stays empty but keeps its place, so the indices of later sprites do not shift.
        if (rec == 0) continue;
        auto sprite = std::make_unique<CSprite>();
        if (!sprite->LoadFromChunk(v, rec, secondGeneration)) return false;
        const char* name = v.String(v.U32(rec, "sprite name"), "sprite name");
        if (v.Failed()) return false;
        // The sprite enters the table once both its record and its name have been read, so a
        // failure leaves no half-loaded entry.
        Sprites.sprites[i] = std::move(sprite);
        Sprites.names[i] = CopyName(name ? name : "");
        Register(static_cast<int32_t>(i));
    }
    return true;
}

void Sprite_InitTextures() {
    for (auto& sprite : Sprites.sprites) {
        if (!sprite) continue;
        sprite->InitTextures();
        sprite->InitPageEntries();
    }
}

void Sprite_Free() {
    // Textures are released while the sprites still exist; Sprite_Init then destroys the sprites.
    for (auto& sprite : Sprites.sprites)
        if (sprite) sprite->FreeTextures();
    Sprite_Init();
}

int32_t Sprite_AddNew() {
    const int32_t index = AppendSlot();
    Register(index);
    return index;
}

// For a web address the index is returned at once, with an empty sprite that DownloadLoaded fills
// later; a failed download does not take the index back. A local file is loaded before the return,
// and -1 means that it was missing or could not be loaded.
int32_t Sprite_Add(const char* name, int32_t count, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xorigin, int32_t yorigin) {
    if (ResourceIsWebAddress(name)) {
        const int32_t index = Sprite_AddNew();
        StartDownload(
            {name, index, count, precise, transparent, smooth, preload, xorigin, yorigin});
        return index;
    }
    if (!FileFound(name)) return -1;
    const int32_t index = AppendSlot();
    CSprite& sprite = SlotSprite(index);
    const bool loaded = IsVectorFile(name)
                            ? sprite.LoadVectorFile(name, xorigin, yorigin)
                            : sprite.LoadFromFile(name, count, precise, transparent, smooth,
                                                  preload, xorigin, yorigin, !transparent);
    if (!loaded) return DropLastSlot();
    Register(index);
    return index;
}

// For a web address the result is false even though the download has started, so false alone does
// not mean failure. For a file it is the result of the load, and the sprite is registered and its
// instances are marked either way.
bool Sprite_Replace(int32_t index, const char* name, int32_t count, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xorigin, int32_t yorigin) {
    if (InRange(index) && ResourceIsWebAddress(name)) {
        SlotSprite(index);
        // A slot emptied by Sprite_Delete has no name, so it gets the one a newly appended slot
        // would have.
        if (!Sprites.names[static_cast<size_t>(index)]) {
            char fresh[256];
            std::snprintf(fresh, sizeof fresh, "__newsprite%d", index);
            Sprites.names[static_cast<size_t>(index)] = CopyName(fresh);
        }
        Register(index);
        StartDownload(
            {name, index, count, precise, transparent, smooth, preload, xorigin, yorigin});
        return false;
    }
    if (!InRange(index) || !FileFound(name)) return false;
    CSprite& sprite = SlotSprite(index);
    const bool ok = sprite.LoadFromFile(name, count, precise, transparent, smooth, preload, xorigin,
                                        yorigin, !transparent);
    if (!Sprites.names[static_cast<size_t>(index)]) {
        char fresh[256];
        std::snprintf(fresh, sizeof fresh, "__newsprite%d", index);
        Sprites.names[static_cast<size_t>(index)] = CopyName(fresh);
    }
    Register(index);
    MarkInstances(index);
    return ok;
}

int32_t Sprite_AddAlpha(const char* name, int32_t count, bool precise, bool, int32_t xorigin,
                        int32_t yorigin) {
    if (!FileFound(name)) return -1;
    const int32_t index = AppendSlot();
    // The fixed arguments stand for transparent on, smooth off, preload on and alpha kept. The
    // unnamed bool parameter has no effect.
    if (!SlotSprite(index).LoadFromFile(name, count, precise, true, false, true, xorigin, yorigin,
                                        true))
        return DropLastSlot();
    Register(index);
    return index;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t count, bool precise, bool,
                         int32_t xorigin, int32_t yorigin) {
    if (!InRange(index) || !FileFound(name)) return false;
    CSprite& sprite = SlotSprite(index);
    const bool ok =
        sprite.LoadFromFile(name, count, precise, true, false, true, xorigin, yorigin, true);
    sprite.m_index = index;
    // Points to the slot's current name, or is null if the slot has none.
    sprite.m_pName = Sprites.names[static_cast<size_t>(index)].get();
    return ok;
}

int32_t Sprite_Duplicate(int32_t index) {
    // This pointer stays valid when AppendSlot makes the list grow, because the list holds
    // pointers to sprites, not the sprites themselves.
    const CSprite* source = Sprite_Data(index);
    if (!source) return -1;
    const int32_t copyIndex = AppendSlot();
    CSprite& copy = SlotSprite(copyIndex);
    copy.Assign(*source);
    // A copy without bitmaps of its own takes its frames from texture pages; they are read back so
    // that the copy can get textures and page entries of its own.
    if (copy.m_bitmaps.empty()) {
        if (copy.ReadBackFrames()) {
            // Frames stored scaled down on the page get back their logical
            // size: s = crop width / width of the entry they came from.
            std::vector<ZKTPageEntry> saved;
            // The old sizes are copied before the entries are rebuilt. A null entry is saved as a
            // default one to keep the positions in step with the frames.
            for (const ZKTPageEntry* e : copy.m_ppTPE) saved.push_back(e ? *e : ZKTPageEntry{});
            if (!copy.m_ownsPageEntries) copy.m_ppTPE.clear();
            copy.InitTextures();
            copy.InitPageEntries();
            for (size_t f = 0; f < copy.m_ownedEntries.size() && f < saved.size(); ++f) {
                const ZKTPageEntry& old = saved[f];
                // The factor is cut to a whole number: a crop width of 100 stored at width 50
                // gives 2. A frame stored larger than its crop, such as 50 at width 100, gives 0
                // and is raised to 1 below.
                int32_t s = old.width > 0 ? static_cast<int32_t>(static_cast<float>(old.cropWidth) /
                                                                 static_cast<float>(old.width))
                                          : 1;
                s = std::max(s, 1);
                ZKTPageEntry& e = copy.m_ownedEntries[f];
                e.cropWidth = static_cast<int16_t>(e.cropWidth * s);
                e.cropHeight = static_cast<int16_t>(e.cropHeight * s);
                e.originalWidth = e.cropWidth;
                e.originalHeight = e.cropHeight;
            }
        } else {
            // Whatever a failed read-back left behind is removed; the duplicate itself is kept and
            // registered.
            copy.m_bitmaps.clear();
        }
    }
    Register(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    const CSprite* from = Sprite_Data(source);
    if (!InRange(destination) || !from) return false;
    CSprite& to = SlotSprite(destination);
    to.Assign(*from);
    // The destination keeps its own index and name, whatever Assign took over from the source.
    to.m_index = destination;
    to.m_pName = Sprites.names[static_cast<size_t>(destination)].get();
    return true;
}

// The slot is emptied but not removed, so other sprites keep their indices and Sprite_Count stays
// the same.
bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    auto& slot = Sprites.sprites[static_cast<size_t>(index)];
    slot->Clear();
    slot.reset();
    auto& name = Sprites.names[static_cast<size_t>(index)];
    // The entry of this name is removed, not another with the same hash.
    if (name) NameMap().DeleteName(name.get());
    // The text is freed last, because the removal from the map still reads it.
    name.reset();
    return true;
}
