// The File family's registration, its handle tables, the helpers its groups
// share and its shutdown.
#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/builtins/file/file_builtins.h"
#include "engine/runtime/string_values.h"
#include "engine/script/error_report.h"
#include "engine/support/save_area.h"

// Holds the open-file state that the file built-ins share, and turns script file names into real
// paths. An opening built-in asks for a free handle, maps its name, then fills the table entry
// itself; closing empties the entry so that its number can be used again.
CFileHandles FileHandles;

void SetTextResult(RValue& result, const std::string& text) {
    SetStringValue(&result, text.c_str());
}

namespace {

// Entry 0 is skipped, so handle 0 is never given out. Nothing is reserved: until the caller marks
// the entry open, a second call returns the same number. With 1 and 2 open and 3 closed, both
// calls give 3.
template <typename Entry, typename Closed>
int32_t LowestClosed(Entry (&table)[kFileHandles], Closed closed) {
    for (int32_t h = 1; h < kFileHandles; ++h)
        if (closed(table[h])) return h;
    RaiseError("Cannot open another file (maximum exceeded).", false);
    return -1;
}

// A name the mapper refuses becomes an empty string, which callers test for before touching the
// disk.
std::string Mapped(bool (*map)(char*, size_t, const char*), const char* name) {
    char path[2048];
    return map(path, sizeof path, name) ? std::string(path) : std::string();
}

}  // namespace

int32_t FreeTextHandle() {
    return LowestClosed(FileHandles.text,
                        [](const TextFileEntry& e) { return e.state == TEXT_CLOSED; });
}

int32_t FreeBinaryHandle() {
    return LowestClosed(FileHandles.binary, [](const BinaryFileEntry& e) { return !e.inUse; });
}

std::string SaveAreaPath(const char* name) {
    return Mapped(MakeSaveAreaPath, name);
}

std::string BundlePath(const char* name) {
    return Mapped(MakeBundlePath, name);
}

std::string ExistingFilePath(const char* name) {
    // A save-area file hides a bundle file of the same name.
    std::string path;
    // Empty when neither area has it (each search clears what it refused).
    if (!FindSaveFile(name, &path)) FindBundleFile(name, &path);
    return path;
}

// Also works on an entry already closed, so FileBin_CloseAll needs no check.
void CloseBinaryEntry(BinaryFileEntry& e) {
    if (e.stream) LoadSave_fclose(std::move(e.stream));
    e.path.clear();
    e.inUse = false;
}

void RegisterFileFunctions() {
    // Closing comes first, so registering again starts with empty tables.
    FileBin_CloseAll();
    FileText_CloseAll();
    RegisterFileBinFunctions();
    RegisterFileTextFunctions();
    RegisterFileSystemFunctions();
    RegisterIniFunctions();
    RegisterHttpFunctions();
    RegisterJsonZipCsvFunctions();
}

void FileBin_CloseAll() {
    for (BinaryFileEntry& e : FileHandles.binary) CloseBinaryEntry(e);
}

void FileText_CloseAll() {
    for (TextFileEntry& e : FileHandles.text) {
        if (e.stream) LoadSave_fclose(std::move(e.stream));
        e.path.clear();
        e.state = TEXT_CLOSED;
    }
    // Stream and state change together, as LegacyIn tests both.
    FileHandles.legacy.reset();
    FileHandles.legacyState = TEXT_CLOSED;
}

// Ends any running file search; text, binary and legacy handles are left to the two CloseAll
// functions.
void FileFamily_Free() {
    FileHandles.found.clear();
    FileHandles.foundIndex = 0;
    FileHandles.finding = false;
    FileHandles.ini.reset();
}
