#include "engine/support/zip_unzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <unordered_map>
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

// Inflates the entry, checked against its CRC, into a copy beside its
// target, kept in copies; what failed otherwise.
UnzipFailure ExtractEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                          const std::string& target, std::vector<SaveAreaCopy>* copies) {
    if (!(st.valid & ZIP_STAT_SIZE)) return UnzipFailure::NotWritten;
    if (st.size > kMaxEntryBytes) {
        ReleaseConsole.Output("UNZIP: Refused entry %s: it declares %llu bytes, more than %llu\n",
                              st.name ? st.name : "", static_cast<unsigned long long>(st.size),
                              static_cast<unsigned long long>(kMaxEntryBytes));
        return UnzipFailure::TooLarge;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return UnzipFailure::Damaged;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.size));
    const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
    // The CRC is compared by the read that finds the stream's end, which a
    // read of exactly the entry's size never makes: one more must give
    // nothing.
    uint8_t more = 0;
    const zip_int64_t end = got >= 0 ? zip_fread(file, &more, 1) : -1;
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size || end != 0) return UnzipFailure::Damaged;
    SaveAreaCopy copy;
    int error = 0;
    if (!SaveArea_WriteCopy(target.c_str(), bytes.data(), bytes.size(), &copy, &error))
        return error == ENOSPC || error == EDQUOT ? UnzipFailure::DiskFull : UnzipFailure::NotWritten;
    copies->push_back(std::move(copy));
    return UnzipFailure::None;
}

void DropCopies(const std::vector<SaveAreaCopy>& copies) {
    for (const SaveAreaCopy& copy : copies) SaveArea_DropCopy(copy);
}

// The copies become the files: synced once, renamed over their targets in
// the archive's order (a name listed twice ends as its last entry), synced
// again. A failed first sync places nothing: a crash could otherwise leave
// a renamed file without its bytes. With allOrNothing the first copy that
// cannot be renamed ends the placing and the copies after it are removed;
// otherwise the others are still placed. The index of the first copy not
// placed, -1 when all were (copies.size() when the sync failed).
ptrdiff_t PlaceCopies(const std::vector<SaveAreaCopy>& copies, bool allOrNothing) {
    if (copies.empty()) return -1;
    if (!SaveArea_Sync()) {
        DropCopies(copies);
        ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
        return static_cast<ptrdiff_t>(copies.size());
    }
    ptrdiff_t failed = -1;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (failed >= 0 && allOrNothing) {
            SaveArea_DropCopy(copies[i]);
            continue;
        }
        if (SaveArea_PlaceCopy(copies[i])) continue;
        if (failed < 0) failed = static_cast<ptrdiff_t>(i);
        ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    SaveArea_Sync();
    return failed;
}

// An entry to be written: its index, its archive record and its target.
struct PlannedEntry {
    zip_uint64_t index;
    zip_stat_t st;
    std::string target;
};

// A rename cannot put a file where a folder is, and no folder can be made
// where a file is: an archive that needs one name as both (an entry "a" and
// an entry "a/b"; an entry "a" where the destination holds a folder "a"; an
// entry "a/b" where it holds a file "a") would fail part way through placing
// its copies. The first such entry's name, "" when there is none. Looked at
// before any copy is written; targets the save area refuses are left to the
// writer, which reports them.
std::string FirstClash(const std::vector<PlannedEntry>& plan) {
    std::vector<std::pair<std::string, const char*>> files;
    std::unordered_map<std::string, const char*> folders;  // each with the first entry below it
    for (const PlannedEntry& e : plan) {
        char mapped[PATH_MAX];
        if (!MakeSaveAreaPath(mapped, sizeof mapped, e.target.c_str())) continue;
        const std::string path = mapped;
        const char* name = e.st.name ? e.st.name : "";
        files.emplace_back(path, name);
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            folders.emplace(path.substr(0, slash), name);
    }
    std::unordered_set<std::string> looked;
    for (const auto& [path, name] : files) {
        struct stat st;
        if (folders.count(path) || (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return name;
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            std::string folder = path.substr(0, slash);
            if (!looked.insert(folder).second) continue;
            if (stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return name;
        }
    }
    return "";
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

namespace {

// The archive read whole into memory and opened; a null zip when it could
// not be (after the console line) or lists more than the limits allow.
class OpenArchive {
public:
    OpenArchive(const char* name, const char* destination) {
        int64_t length = 0;
        m_bytes = ReadSaveOrBundleFile(name, &length);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            m_bytes ? zip_source_buffer_create(m_bytes, static_cast<zip_uint64_t>(length), 0, &error) : nullptr;
        m_zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        zip_error_fini(&error);
        if (!m_zip) {
            if (source) zip_source_free(source);
            ReleaseConsole.Output("Unable to open %s for decompression\n", name ? name : "");
            return;
        }
        m_count = zip_get_num_entries(m_zip, 0);
        if (!WithinLimits(m_zip, m_count, length, name ? name : "")) {
            zip_close(m_zip);
            m_zip = nullptr;
            m_count = 0;
        }
        // Joined names are mapped into the save area by its writer, which
        // refuses a destination outside it.
        if (destination && *destination) m_folder = std::string(destination) + "/";
    }
    ~OpenArchive() {
        if (m_zip) zip_close(m_zip);
        MemoryManager::Free(m_bytes);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    zip_t* Zip() const { return m_zip; }
    zip_int64_t Count() const { return m_count; }
    // The entry's target, or false (after a console line) for one that is
    // skipped: of size 0, or whose name leaves the destination.
    bool Target(zip_int64_t i, zip_stat_t* st, std::string* target) const {
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, st) != 0) return false;
        if ((st->valid & ZIP_STAT_SIZE) && st->size == 0) return false;
        std::string name;
        if (!SafeEntryName(st->name, &name)) {
            ReleaseConsole.Output("UNZIP: Refused entry %s: it leaves the destination\n", st->name ? st->name : "");
            return false;
        }
        *target = m_folder + name;
        return true;
    }

private:
    void* m_bytes = nullptr;
    zip_t* m_zip = nullptr;
    zip_int64_t m_count = 0;
    std::string m_folder;
};

}  // namespace

int32_t Command_ZipUnzip(const char* archiveName, const char* destination) {
    const OpenArchive archive(archiveName, destination);
    if (!archive.Zip()) return 0;
    std::vector<SaveAreaCopy> copies;
    for (zip_int64_t i = 0; i < archive.Count(); ++i) {
        zip_stat_t st;
        std::string target;
        if (!archive.Target(i, &st, &target)) continue;
        if (ExtractEntry(archive.Zip(), static_cast<zip_uint64_t>(i), st, target, &copies) != UnzipFailure::None)
            ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    PlaceCopies(copies, false);
    return static_cast<int32_t>(archive.Count());
}

UnzipOutcome Zip_UnpackWhole(const char* archiveName, const char* destination, const std::string& required) {
    UnzipOutcome outcome;
    const OpenArchive archive(archiveName, destination);
    if (!archive.Zip()) {
        outcome.failure = UnzipFailure::Unreadable;
        return outcome;
    }
    outcome.entries = static_cast<int32_t>(archive.Count());
    std::vector<PlannedEntry> plan;
    for (zip_int64_t i = 0; i < archive.Count(); ++i) {
        PlannedEntry e{static_cast<zip_uint64_t>(i), {}, {}};
        if (archive.Target(i, &e.st, &e.target)) plan.push_back(std::move(e));
    }
    outcome.entry = FirstClash(plan);
    if (!outcome.entry.empty()) outcome.failure = UnzipFailure::Clash;
    std::vector<SaveAreaCopy> copies;
    std::vector<const char*> names;  // the entry of each copy
    for (const PlannedEntry& e : plan) {
        if (outcome.failure != UnzipFailure::None) break;
        outcome.failure = ExtractEntry(archive.Zip(), e.index, e.st, e.target, &copies);
        const char* name = e.st.name ? e.st.name : "";
        if (outcome.failure != UnzipFailure::None)
            outcome.entry = name;
        else
            names.push_back(name);
    }
    const bool found = std::any_of(copies.begin(), copies.end(),
                                   [&required](const SaveAreaCopy& copy) { return copy.path == required; });
    if (outcome.failure == UnzipFailure::None && !required.empty() && !found)
        outcome.failure = UnzipFailure::Missing;
    if (outcome.failure != UnzipFailure::None) {
        ReleaseConsole.Output("UNZIP: %s not expanded: %s %s\n", archiveName ? archiveName : "",
                              UnzipFailure_Text(outcome.failure), outcome.entry.c_str());
        DropCopies(copies);
        return outcome;
    }
    const ptrdiff_t failed = PlaceCopies(copies, true);
    if (failed >= 0) {
        outcome.failure = UnzipFailure::NotWritten;
        if (static_cast<size_t>(failed) < copies.size()) outcome.entry = names[static_cast<size_t>(failed)];
    }
    return outcome;
}

const char* UnzipFailure_Text(UnzipFailure failure) {
    switch (failure) {
        case UnzipFailure::None: return "expanded";
        case UnzipFailure::Unreadable: return "not a readable archive";
        case UnzipFailure::Damaged: return "an entry is damaged";
        case UnzipFailure::DiskFull: return "the disk is full";
        case UnzipFailure::NotWritten: return "an entry could not be written";
        case UnzipFailure::Missing: return "a required entry is missing";
        case UnzipFailure::TooLarge: return "an entry is too large";
        case UnzipFailure::Clash: return "an entry's name is a file in one place and a folder in another";
    }
    return "";
}
