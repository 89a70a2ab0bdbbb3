// The background table, the "BGND" chunk loader and the table operations of
// the background built-ins.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/background.h"
#include "engine/data/resource_files.h"
#include "engine/data/resource_table.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/support/async_requests.h"
#include "engine/support/http_bridge.h"

namespace {

struct BackgroundState {
    ResourceTable<CBackground> table;
};
BackgroundState g_backgrounds;

// Covers the fields up to the version at offset 20. LoadFromChunk checks the longer tile-set part
// itself.
constexpr size_t kRecordSize = 24;
constexpr const char* kNewName = "__newbackground";

bool FileFound(const char* name) {
    return ResourceFileFound("Background", name);
}

// Returns the background of a slot and puts an empty one there if the slot has none. It does not
// check the range, so callers must do so first.
CBackground& SlotBackground(int32_t index) {
    if (!g_backgrounds.table.Exists(index))
        g_backgrounds.table.Replace(index, std::make_unique<CBackground>());
    return *g_backgrounds.table.Data(index);
}

int32_t AddFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha) {
    // Tested before anything is appended, so a missing file does not touch the table.
    if (!FileFound(name)) return -1;
    const int32_t index = Background_AddNew();
    if (Background_Data(index)->LoadFromFile(name, transparent, smooth, preload, keepAlpha))
        return index;
    // The new slot is still the last one, so removing the last entry undoes exactly this append.
    g_backgrounds.table.PopBack();
    return -1;
}

// What a download must know when it completes: the slot it fills (found
// again by index, so a slot deleted meanwhile is left alone) and the flags
// of the call that started it.
struct BackgroundDownload {
    std::string url;
    int32_t index;
    bool removeBack, smooth, preload;
};

// The event (sub-type 60) is sent whatever happened to the download.
int32_t DownloadLoaded(HTTP_REQ_CONTEXT* r, void* userData, int32_t* map) {
    const auto* d = static_cast<const BackgroundDownload*>(userData);
    // The reported count is capped by the bytes really in the buffer, so the decoder is never
    // given a length beyond it.
    const int32_t received = std::min(r->received, static_cast<int32_t>(r->data.size()));
    // Anything but status 200 with at least one byte leaves the background as it was; the event
    // below still reports the outcome.
    if (r->httpStatus == 200 && received > 0) {
        if (CBackground* b = Background_Data(d->index))
            b->LoadFromData(d->url.c_str(), r->data.data(), static_cast<size_t>(received),
                            d->removeBack, d->smooth, d->preload, !d->removeBack);
    }
    return ResourceImageLoadedEvent(d->url, d->index, r->httpStatus, received, map);
}

void FreeDownload(HTTP_REQ_CONTEXT* r) {
    delete static_cast<BackgroundDownload*>(r->userData);
    // Cleared so that the request keeps no pointer to the freed record.
    r->userData = nullptr;
}

void StartDownload(const char* url, int32_t index, bool removeBack, bool smooth, bool preload) {
    // The record copies the address into a string, so the caller's pointer need not last until the
    // download ends. It is handed over with the request, and FreeDownload deletes it.
    auto* d = new BackgroundDownload{url, index, removeBack, smooth, preload};
    HttpGet(url, DownloadLoaded, FreeDownload, d);
}

bool ReplaceFromFile(int32_t index, const char* name, bool transparent, bool smooth, bool preload,
                     bool keepAlpha) {
    // Range and file are both checked before SlotBackground, which could otherwise fill an empty
    // slot for a call that cannot succeed. If the file is there but does not decode, a formerly
    // empty slot keeps its empty background.
    if (index < 0 || index >= Background_Count() || !FileFound(name)) return false;
    return SlotBackground(index).LoadFromFile(name, transparent, smooth, preload, keepAlpha);
}

}  // namespace

bool Background_Load(CDataView& v) {
    const bool secondGeneration = Header_IsSecondGeneration();
    // The lambda answers null for a record that cannot be read, and the half-filled background is
    // destroyed with it.
    return g_backgrounds.table.LoadList(
        v, kRecordSize, "background", [secondGeneration](CDataView& view, uint32_t record) {
            auto background = std::make_unique<CBackground>();
            return background->LoadFromChunk(view, record, secondGeneration) ? std::move(background)
                                                                             : nullptr;
        });
}

void Background_DeleteAll() {
    g_backgrounds.table.Clear();
}

void Background_FreeAll() {
    g_backgrounds.table.Clear();
}

void Background_InitTextures() {
    // Data-file backgrounds have no bitmap, so they get no texture here and keep the entry from
    // the data image. For the others the order matters, as the entry records the texture id.
    g_backgrounds.table.ForEach([](CBackground& b) {
        b.CreateTexture();
        b.InitPageEntry();
    });
}

int32_t Background_Count() {
    return g_backgrounds.table.Count();
}

bool Background_Exists(int32_t index) {
    return g_backgrounds.table.Exists(index);
}

CBackground* Background_Data(int32_t index) {
    return g_backgrounds.table.Data(index);
}

const char* Background_GetName(int32_t index) {
    return g_backgrounds.table.GetName(index);
}

int32_t Background_Find(const char* name) {
    return g_backgrounds.table.Find(name);
}

int32_t Background_AddNew() {
    return g_backgrounds.table.Append(std::make_unique<CBackground>(), kNewName);
}

int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload) {
    if (ResourceIsWebAddress(name)) {
        // The slot is made before the download starts, because the request carries its index.
        const int32_t index = Background_AddNew();
        StartDownload(name, index, removeBack, smooth, preload);
        return index;
    }
    return AddFromFile(name, removeBack, smooth, preload, !removeBack);
}

int32_t Background_AddAlpha(const char* name, bool preload) {
    // Transparent on, smooth off, alpha kept.
    return AddFromFile(name, true, false, preload, true);
}

bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth,
                        bool preload) {
    if (ResourceIsWebAddress(name)) {
        if (index < 0 || index >= Background_Count()) return false;
        // Fills an empty slot now, because DownloadLoaded ignores a slot without a background when
        // the data arrives.
        SlotBackground(index);
        StartDownload(name, index, removeBack, smooth, preload);
        return false;
    }
    return ReplaceFromFile(index, name, removeBack, smooth, preload, !removeBack);
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
    return ReplaceFromFile(index, name, true, false, preload, true);
}

bool Background_Delete(int32_t index) {
    return g_backgrounds.table.Delete(index);
}

int32_t Background_Duplicate(int32_t index) {
    const CBackground* source = Background_Data(index);
    if (!source) return -1;
    // The source pointer is used again after this append, so the table must not move its
    // backgrounds when it grows.
    const int32_t copy = Background_AddNew();
    CBackground* b = Background_Data(copy);
    b->Assign(*source);
    // Assign only shares the page entry of a data-file background; this gives the copy its own
    // pixels. If Assign already copied a bitmap it returns false and changes nothing, so the
    // result is not used.
    b->CreateBitmapFromPage();
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source) {
    const CBackground* from = Background_Data(source);
    if (!from || destination < 0 || destination >= Background_Count()) return false;
    // An empty destination slot is filled first. Assigning a background to itself changes nothing
    // and still returns true. Unlike Background_Duplicate, a data-file entry stays shared.
    SlotBackground(destination).Assign(*from);
    return true;
}
