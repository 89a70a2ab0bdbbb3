// The path table and the "PATH" chunk loader.
#include "engine/data/path.h"
#include "engine/data/resource_table.h"
#include "engine/runtime/data_view.h"
#include "engine/script/error_report.h"

namespace {

// The one table behind every Path_ function here.
struct PathState {
    ResourceTable<CPath> table;
};
PathState g_paths;

// Five 4-byte fields (name, kind, closed, precision, point count) come before the points, so a
// path with no points is a record of exactly 20 bytes.
constexpr size_t kRecordHeader = 20;

}  // namespace

void Path_Init() {
    g_paths.table.Clear();
}

void Path_FreeAll() {
    g_paths.table.Clear();
}

bool Path_Load(CDataView& v) {
    // A null result makes LoadList stop and empty the table, so one bad record rejects the whole
    // chunk.
    return g_paths.table.LoadList(v, kRecordHeader, "path", [](CDataView& view, uint32_t record) {
        auto path = std::make_unique<CPath>();
        return path->LoadFromChunk(view, record) ? std::move(path) : nullptr;
    });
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
    // The source pointer survives the append: a growing slot vector moves the owning pointers, not
    // the paths they own.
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
    // An emptied slot can be a target; it gets a fresh path and keeps the name it has, which
    // deletion cleared.
    if (!Path_Exists(target)) g_paths.table.Replace(target, std::make_unique<CPath>());
    Path_Data(target)->Assign(*from);
    return true;
}
