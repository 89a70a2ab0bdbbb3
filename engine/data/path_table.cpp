// The path table and the "PATH" chunk loader.
#include "engine/data/path.h"
#include "engine/data/resource_table.h"
#include "engine/runtime/data_view.h"
#include "engine/script/error_report.h"

namespace {

struct PathState {
    ResourceTable<CPath> table;
};
PathState g_paths;

constexpr size_t kRecordHeader = 20;

}  // namespace

void Path_Init() {
    g_paths.table.Clear();
}

void Path_FreeAll() {
    g_paths.table.Clear();
}

bool Path_Load(CDataView& v) {
    Path_FreeAll();
    const auto body = static_cast<uint32_t>(v.ChunkBegin());
    const uint32_t count = v.ListCount(body, 4, "path count");
    if (v.Failed()) return false;
    g_paths.table.Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record =
            v.RecordAt(v.U32(body + 4 + 4 * i, "path offset"), kRecordHeader, "path");
        if (v.Failed()) break;
        if (record == 0) continue;
        const char* name = v.String(v.U32(record, "path name"), "path name");
        auto path = std::make_unique<CPath>();
        if (!path->LoadFromChunk(v, record)) break;
        g_paths.table.Set(static_cast<int32_t>(i), std::move(path), name ? name : "");
    }
    if (!v.Failed()) return true;
    Path_FreeAll();
    return false;
}

int32_t Path_Count() {
    return g_paths.table.Count();
}

bool Path_Exists(int32_t index) {
    return g_paths.table.Exists(index);
}

CPath* Path_Data(int32_t index) {
    return g_paths.table.Data(index);
}

const char* Path_GetName(int32_t index) {
    return g_paths.table.GetName(index);
}

int32_t Path_Find(const char* name) {
    return g_paths.table.Find(name);
}

int32_t Path_Add() {
    return g_paths.table.Append(std::make_unique<CPath>(), "__newpath");
}

bool Path_Delete(int32_t index) {
    return g_paths.table.Delete(index);
}

int32_t Path_Duplicate(int32_t index) {
    const CPath* source = Path_Data(index);
    if (!source) return -1;
    const int32_t copy = Path_Add();
    Path_Data(copy)->Assign(*source);
    return copy;
}

bool Path_Assign(int32_t target, int32_t source) {
    const CPath* from = Path_Data(source);
    if (!from || target < 0 || target >= Path_Count()) return false;
    if (target == source) {
        RaiseError("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    if (!Path_Exists(target)) g_paths.table.Replace(target, std::make_unique<CPath>());
    Path_Data(target)->Assign(*from);
    return true;
}
