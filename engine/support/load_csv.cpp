#include "engine/support/load_csv.h"

#include <string>
#include <string_view>
#include <vector>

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

// Splits the text at its line breaks. Only lines that end with a break are
// returned; CR LF is one break.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

// The fields of one line under the quote rules above.
std::vector<std::string> ParseFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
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
            fields.push_back(std::move(field));
            field.clear();
            atFieldStart = true;
            continue;
        }
        if (c == '"' && !lastChar && line[i + 1] == '"') ++i;  // a doubled quote keeps one
        field.push_back(line[i]);
    }
    fields.push_back(std::move(field));
    return fields;
}

}  // namespace

int32_t Support_LoadCsv(const char* name) {
    if (name == nullptr) return -1;
    int64_t length = 0;
    void* data = ReadSaveOrBundleFile(name, &length);
    if (data == nullptr) return -1;
    const std::string text(static_cast<const char*>(data), static_cast<size_t>(length));
    MemoryManager::Free(data);
    if (text.empty()) return -1;

    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty()) return -1;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(lines.size());
    int64_t fields = 0;
    for (const std::string_view line : lines) {
        rows.push_back(ParseFields(line));
        fields += static_cast<int64_t>(rows.back().size());
    }
    const int64_t width = static_cast<int64_t>(rows[0].size());
    const int64_t height = static_cast<int64_t>(rows.size());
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
    for (int32_t row = 0; row < static_cast<int32_t>(height); ++row) {
        if (lines[row].empty()) continue;  // an empty line keeps its initial cells
        const std::vector<std::string>& cells = rows[row];
        for (int32_t x = 0; x < width && x < static_cast<int32_t>(cells.size()); ++x) {
            RValue cell;
            MakeStringValue(&cell, cells[x].c_str());
            DsGrid_SetCell(grid, x, row, &cell);
        }
    }
    return index;
}
