#include "engine/support/load_csv.h"

#include <string>
#include <string_view>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/file_paths.h"

namespace {

// The grid is as wide as the first line and as tall as the file, so a long
// first line over many short lines asks for far more cells (16 bytes each)
// than the text has fields. A grid is refused when it has more than this
// many cells per field of the text (an empty line counts one) ...
constexpr int64_t kMaxCellsPerField = 64;
// ... unless it is this small anyway (16 MiB of cells).
constexpr int64_t kCellsAlwaysAllowed = int64_t{1} << 20;

// Calls line(text) for each line that ends with a break, in order; CR LF is
// one break. Lines are walked, never stored: a file of millions of empty
// lines costs nothing per line before the grid is made.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        line(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
}

// Calls field(text) for each field of one line under the quote rules above;
// the text is valid only during the call.
template <typename Field>
void ForEachField(std::string_view line, std::string& field, Field visit) {
    field.clear();
    bool atFieldStart = true;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool lastChar = i + 1 == line.size();
        if (atFieldStart) {
            atFieldStart = false;
            if (c == '"') {
                quoted = true;
                continue;
            }
        }
        if (quoted && c == '"' && (lastChar || line[i + 1] == ',')) {
            quoted = false;
            continue;
        }
        if (!quoted && c == ',') {
            visit(field);
            field.clear();
            atFieldStart = true;
            continue;
        }
        if (c == '"' && !lastChar && line[i + 1] == '"') ++i;  // a doubled quote keeps one
        field.push_back(line[i]);
    }
    visit(field);
}

}  // namespace

int32_t Support_LoadCsv(const char* name) {
    if (name == nullptr) return -1;
    int64_t length = 0;
    void* data = ReadSaveOrBundleFile(name, &length);
    if (data == nullptr) return -1;
    struct FreeData {
        void* block;
        ~FreeData() { MemoryManager::Free(block); }
    } owned{data};
    const std::string_view text(static_cast<const char*>(data), static_cast<size_t>(length));

    // The text's shape first (lines, the first line's fields, all fields),
    // so that a grid far larger than the text is refused before anything
    // is built.
    std::string field;
    int64_t width = -1, height = 0, fields = 0;
    ForEachLine(text, [&](std::string_view line) {
        int64_t count = 0;
        ForEachField(line, field, [&](const std::string&) { ++count; });
        if (width < 0) width = count;
        fields += count;
        ++height;
    });
    if (height == 0) return -1;
    if (width * height > kCellsAlwaysAllowed && width * height > kMaxCellsPerField * fields) {
        ReleaseConsole.Output(
            "load_csv: %s would make a grid of %lld x %lld cells from %lld fields; refused\n", name,
            static_cast<long long>(width), static_cast<long long>(height),
            static_cast<long long>(fields));
        return -1;
    }
    const int32_t index = DS_CreateGrid(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (index < 0) return -1;

    int32_t tableCount = 0;
    CDS_Grid* grid = DS_GetGridTable(&tableCount)[index];
    int32_t row = 0;
    ForEachLine(text, [&](std::string_view line) {
        // An empty line keeps its initial cells.
        if (!line.empty()) {
            int32_t x = 0;
            ForEachField(line, field, [&](const std::string& cellText) {
                if (x < width) {
                    RValue cell;
                    MakeStringValue(&cell, cellText.c_str());
                    DsGrid_SetCell(grid, x, row, &cell);
                }
                ++x;
            });
        }
        ++row;
    });
    return index;
}
