// The background table, the "BGND" chunk loader and the table operations of
// the background built-ins.
#include <cstring>

#include "engine/data/background.h"
#include "engine/data/resource_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/support/save_area.h"

namespace {

struct BackgroundState {
    ResourceTable<CBackground> table;
};
BackgroundState g_backgrounds;

constexpr size_t kRecordSize = 24;
constexpr const char* kNewName = "__newbackground";

bool IsUrl(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// Whether a file name can be loaded: in the save area or the bundle.
// Addresses would need the asynchronous download this runner does not make.
bool FileFound(const char* name) {
    if (!name) return false;
    if (IsUrl(name)) {
        DebugConsole.Output("Background: %s is not fetched by this runner\n", name);
        return false;
    }
    return SaveFileExists(name) || BundleFileExists(name);
}

CBackground& SlotBackground(int32_t index) {
    if (!g_backgrounds.table.Exists(index))
        g_backgrounds.table.Replace(index, std::make_unique<CBackground>());
    return *g_backgrounds.table.Data(index);
}

int32_t AddFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha) {
    if (!FileFound(name)) return -1;
    const int32_t index = Background_AddNew();
    if (Background_Data(index)->LoadFromFile(name, transparent, smooth, preload, keepAlpha))
        return index;
    g_backgrounds.table.PopBack();
    return -1;
}

bool ReplaceFromFile(int32_t index, const char* name, bool transparent, bool smooth, bool preload,
                     bool keepAlpha) {
    if (index < 0 || index >= Background_Count() || !FileFound(name)) return false;
    return SlotBackground(index).LoadFromFile(name, transparent, smooth, preload, keepAlpha);
}

}  // namespace

bool Background_Load(CDataView& v) {
    Background_DeleteAll();
    const auto body = static_cast<uint32_t>(v.ChunkBegin());
    const uint32_t count = v.ListCount(body, 4, "background count");
    if (v.Failed()) return false;
    const bool secondGeneration = Header_IsSecondGeneration();
    g_backgrounds.table.Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record =
            v.RecordAt(v.U32(body + 4 + 4 * i, "background offset"), kRecordSize, "background");
        if (v.Failed()) break;
        if (record == 0) continue;
        const char* name = v.String(v.U32(record, "background name"), "background name");
        auto background = std::make_unique<CBackground>();
        if (!background->LoadFromChunk(v, record, secondGeneration)) break;
        g_backgrounds.table.Set(static_cast<int32_t>(i), std::move(background), name ? name : "");
    }
    if (!v.Failed()) return true;
    Background_DeleteAll();
    return false;
}

void Background_DeleteAll() {
    g_backgrounds.table.Clear();
}

void Background_FreeAll() {
    g_backgrounds.table.Clear();
}

void Background_InitTextures() {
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
    return AddFromFile(name, removeBack, smooth, preload, !removeBack);
}

int32_t Background_AddAlpha(const char* name, bool preload) {
    return AddFromFile(name, true, false, preload, true);
}

bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth,
                        bool preload) {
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
    const int32_t copy = Background_AddNew();
    CBackground* b = Background_Data(copy);
    b->Assign(*source);
    b->CreateBitmapFromPage();
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source) {
    const CBackground* from = Background_Data(source);
    if (!from || destination < 0 || destination >= Background_Count()) return false;
    SlotBackground(destination).Assign(*from);
    return true;
}
