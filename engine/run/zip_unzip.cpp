/*
 * Unpacks an archive into the save area, one entry at a time. The archive path is resolved first;
 * each entry then passes a name check, a type check and a size check before it is read whole into
 * memory and written. A failing entry is skipped and the loop goes on, so one bad entry does not
 * stop the rest.
 */
#include "engine/run/zip_unzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "engine/runtime/console.h"
#include "engine/support/save_area.h"

namespace {

// Entries are held in memory whole, so this caps one allocation at 1 GiB.
constexpr zip_uint64_t kMaxEntryBytes = 1ull << 30;
// Owner bits and read/execute for the others: never group or other write.
constexpr mode_t kAllowedModes = 0755;

struct ZipCloser {
    // Closes the archive without writing changes back, which suits one opened read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A save-area file hides a bundle file of the same name.
std::string ArchivePath(const char* name) {
    char path[4096];
    if (SaveFileExists(name) && MakeSaveAreaPath(path, sizeof path, name)) return path;
    if (BundleFileExists(name) && MakeBundlePath(path, sizeof path, name)) return path;
    return name;
}

// The entry's Unix mode (type and permission bits), 0 when the archive has none.
mode_t EntryMode(zip_t* z, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX)
        return 0;
    // Unix archives keep the mode in the upper 16 bits: 0x81ED0000 gives octal 100755, a regular
    // file with mode 755.
    return static_cast<mode_t>(attributes >> 16);
}

}  // namespace

bool Zip_EntryNameIsSafe(const std::string& name) {
    // Refusing an empty name here also lets Command_ZipUnzip call back() on the entry.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        // Compares whole components, so "a/../b" is refused while "a..b" passes.
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

int32_t Command_ZipUnzip(const char* zipFile, const char* folder, std::vector<std::string>* names) {
    const std::string archive = ArchivePath(zipFile ? zipFile : "");
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(archive.c_str(), ZIP_RDONLY, &error));
    if (!z) {
        ReleaseConsole.Output("Unable to open %s for decompression\n", archive.c_str());
        return 0;
    }
    const std::string base = folder ? folder : "";
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(z.get(), index, ZIP_FL_ENC_GUESS);
        const std::string entry = raw ? raw : "";
        const std::string target = base + "/" + entry;
        // Listed before the checks, so names also holds entries that are skipped below.
        if (names) names->push_back(target);
        if (!Zip_EntryNameIsSafe(entry)) {
            ReleaseConsole.Output("UNZIP: entry %s leaves the target folder; skipped\n",
                                  entry.c_str());
            continue;
        }
        // A mode of 0, as for archives not made on Unix, is treated as a regular file.
        const mode_t mode = EntryMode(z.get(), index);
        // A folder is made with its files; links and devices are not unpacked.
        if (entry.back() == '/' || ((mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG)) continue;
        zip_stat_t st;
        // The size is checked before it is used to allocate the buffer.
        if (zip_stat_index(z.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxEntryBytes) {
            ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        std::unique_ptr<zip_file_t, EntryCloser> f(zip_fopen_index(z.get(), index, 0));
        std::string data(static_cast<size_t>(st.size), '\0');
        const zip_int64_t got = f ? zip_fread(f.get(), data.data(), st.size) : -1;
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            ReleaseConsole.Output("read underflow detected\n");
            // A short read keeps the bytes that arrived; a failed open or read leaves no bytes,
            // and the file is written empty.
            data.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        if (!WriteSaveFile(target.c_str(), data.data(), data.size())) {
            ReleaseConsole.Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        // Drops set-id and sticky bits as well as group and other write: 0666 becomes 0644. A
        // result of 0 leaves the written file's mode alone.
        const mode_t permissions = mode & 0x1FF & kAllowedModes;
        char path[4096];
        if (permissions != 0 && MakeSaveAreaPath(path, sizeof path, target.c_str()))
            chmod(path, permissions);
    }
    // Counts skipped and failed entries too.
    return static_cast<int32_t>(count);
}
