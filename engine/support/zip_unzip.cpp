#include "engine/support/zip_unzip.h"

#include <zip.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

// One entry bigger than this is refused: its size is taken from the archive
// before anything is inflated.
constexpr zip_uint64_t kMaxEntryBytes = 256u << 20;
// An archive listing more entries than a zip without its 64-bit extension
// can hold is refused whole: each entry may become a file.
constexpr zip_int64_t kMaxEntries = 65535;
// Deflate turns one byte into at most 1032 (a 258-byte match costs at least
// two bits), so entries that do not share their compressed bytes never write
// more than this many times the archive's size. Entries that all point at one
// compressed block can; an archive whose entries add up to more is refused
// whole, before anything is written. Small archives may always write ...
constexpr zip_uint64_t kMaxInflation = 1032;
// ... this much (for methods that compress better than deflate).
constexpr zip_uint64_t kTotalAlwaysAllowed = 64u << 20;
// Folders count as files do: an archive whose entries would make more
// folders than this, or nest one deeper than this many folders, is refused
// whole (40 entries under 2,000 nested folders would make 80,000).
constexpr size_t kMaxFolders = 4096;
constexpr int kMaxNesting = 32;

// The entry name as a relative path that stays inside the destination:
// '\\' counts as '/', no leading separator, no ".." component.
bool SafeEntryName(const char* raw, std::string* name) {
    if (!raw || !*raw) return false;
    *name = raw;
    for (char& c : *name)
        if (c == '\\') c = '/';
    return Path_IsContained(name->c_str());
}

// Inflates the entry into a copy beside its target, kept in copies.
bool ExtractEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                  const std::string& target, std::vector<SaveAreaCopy>* copies) {
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes) return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.size));
    const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return false;
    SaveAreaCopy copy;
    if (!SaveArea_WriteCopy(target.c_str(), bytes.data(), bytes.size(), &copy)) return false;
    copies->push_back(std::move(copy));
    return true;
}

// The copies become the files: synced once, renamed over their targets in
// the archive's order (a name listed twice ends as its last entry), synced
// again. A failed first sync places nothing: a crash could otherwise leave
// a renamed file without its bytes.
void PlaceCopies(const std::vector<SaveAreaCopy>& copies) {
    if (copies.empty()) return;
    if (!SaveArea_Sync()) {
        for (const SaveAreaCopy& copy : copies) SaveArea_DropCopy(copy);
        ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
        return;
    }
    for (const SaveAreaCopy& copy : copies) {
        if (!SaveArea_PlaceCopy(copy)) ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    SaveArea_Sync();
}

// What the entries that would be written claim together: their bytes, the
// folders they make and the deepest nesting among them.
struct Claims {
    zip_uint64_t bytes = 0;
    std::unordered_set<std::string> folders;
    int deepest = 0;
};

Claims ClaimsOf(zip_t* archive, zip_int64_t count) {
    Claims c;
    std::vector<SaveAreaCopy> copies;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        std::string name;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || st.size == 0 || st.size > kMaxEntryBytes ||
            !SafeEntryName(st.name, &name))
            continue;
        c.bytes += st.size;
        int depth = 0;
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            ++depth;
            // Past either bound the archive is refused: no need to go on.
            if (depth > kMaxNesting || c.folders.size() > kMaxFolders) break;
            c.folders.insert(name.substr(0, slash));
        }
        c.deepest = std::max(c.deepest, depth);
    }
    return c;
}

// False, after a console line, for an archive of too many entries or whose
// entries would write too much.
bool WithinLimits(zip_t* archive, zip_int64_t count, int64_t archiveBytes, const char* name) {
    if (count > kMaxEntries) {
        ReleaseConsole.Output("UNZIP: Refused %s: it lists %lld entries, more than %lld\n", name,
                              static_cast<long long>(count), static_cast<long long>(kMaxEntries));
        return false;
    }
    const zip_uint64_t limit =
        std::max(kTotalAlwaysAllowed, kMaxInflation * static_cast<zip_uint64_t>(archiveBytes));
    const Claims claims = ClaimsOf(archive, count);
    if (claims.deepest > kMaxNesting || claims.folders.size() > kMaxFolders) {
        ReleaseConsole.Output(
            "UNZIP: Refused %s: its entries would make more than %zu folders or nest deeper than %d\n",
            name, kMaxFolders, kMaxNesting);
        return false;
    }
    const zip_uint64_t total = claims.bytes;
    if (total > limit) {
        ReleaseConsole.Output(
            "UNZIP: Refused %s: its entries would write %llu bytes from an archive of %lld, more "
            "than %llu\n",
            name, static_cast<unsigned long long>(total), static_cast<long long>(archiveBytes),
            static_cast<unsigned long long>(limit));
        return false;
    }
    return true;
}

}  // namespace

int32_t Command_ZipUnzip(const char* archiveName, const char* destination) {
    int64_t length = 0;
    void* bytes = ReadSaveOrBundleFile(archiveName, &length);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        bytes ? zip_source_buffer_create(bytes, static_cast<zip_uint64_t>(length), 0, &error)
              : nullptr;
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source) zip_source_free(source);
        MemoryManager::Free(bytes);
        ReleaseConsole.Output("Unable to open %s for decompression\n",
                              archiveName ? archiveName : "");
        return 0;
    }
    // Joined names are mapped into the save area by its writer, which refuses
    // a destination outside it.
    const std::string folder =
        destination && *destination ? std::string(destination) + "/" : std::string();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (!WithinLimits(archive, count, length, archiveName ? archiveName : "")) {
        zip_close(archive);
        MemoryManager::Free(bytes);
        return 0;
    }
    std::vector<SaveAreaCopy> copies;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        if ((st.valid & ZIP_STAT_SIZE) && st.size == 0) continue;
        std::string name;
        if (!SafeEntryName(st.name, &name)) {
            ReleaseConsole.Output("UNZIP: Refused entry %s: it leaves the destination\n",
                                  st.name ? st.name : "");
            continue;
        }
        if (!ExtractEntry(archive, static_cast<zip_uint64_t>(i), st, folder + name, &copies))
            ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    PlaceCopies(copies);
    zip_close(archive);
    MemoryManager::Free(bytes);
    return static_cast<int32_t>(count);
}
