// Save-area and bundle folders, name mapping and whole-file reads and writes.
#include "engine/support/save_area.h"

#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/file_reader.h"

namespace {

constexpr const char* kAppFolder = "com.valmorth.tessrift";
// A whole-file write goes to "<name>" kPartialMarker "XXXXXX" (mkstemp's six
// letters and digits) beside its target, then is renamed over it.
constexpr const char kPartialMarker[] = ".vt-partial-";
constexpr size_t kPartialSuffix = sizeof kPartialMarker - 1 + 6;

// Folders set by the runner or tests; empty means the default. Loader threads
// read them, so they are copied out under the lock.
struct FolderOverrides {
    std::mutex lock;
    std::string saveArea;
    std::string bundle;
    // Paths outside both areas the user chose (file dialogs): an entry
    // ending in "/" admits everything below it, any other one itself.
    std::vector<std::string> saveAllowed;
    std::vector<std::string> bundleAllowed;
};
FolderOverrides g_folders;

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/tmp";
}

std::string DefaultSaveArea() {
    // XDG base directories must be absolute; anything else is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base =
        (xdg && xdg[0] == '/') ? std::string(xdg) : HomeDirectory() + "/.local/share";
    return WithSlash(base) + kAppFolder + "/";
}

std::string DefaultBundle() {
    std::string exe = GetExecutablePath();
    const size_t slash = exe.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    return dir + "/assets/";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Allowed(std::vector<std::string> FolderOverrides::*list, const std::string& path) {
    std::lock_guard<std::mutex> lock(g_folders.lock);
    for (const std::string& entry : g_folders.*list) {
        if (entry.back() == '/' ? StartsWith(path, entry) : path == entry) return true;
    }
    return false;
}

// Bundle names are looked up in lower case with "_" for blanks.
std::string Fold(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ') c = '_';
    }
    return text;
}

// The absolute, standardised path with the links of its existing part
// resolved: the longest prefix that exists goes through realpath and the
// rest, which does not exist and so holds no link, is appended. Empty when a
// prefix exists but cannot be resolved (a link that leads nowhere, a loop, a
// file where a folder should be, no permission).
std::string ResolveExisting(std::string head) {
    std::string tail;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved)) {
            const std::string r = resolved;
            return r == "/" ? (tail.empty() ? r : tail) : r + tail;
        }
        struct stat st;
        if (errno != ENOENT || lstat(head.c_str(), &st) == 0) return std::string();
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos || head == "/") return std::string();
        tail = head.substr(slash) + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

// The save area's folder with its links resolved, kept for the folder it was
// worked out from: resolving it on every access cost more than the reads.
// A failed resolution is not kept, so a folder that becomes reachable later
// is taken then. Loader threads check paths too, hence the lock.
struct ResolvedRoot {
    std::mutex lock;
    std::string folder;    // as set or defaulted, ending in "/"
    std::string resolved;  // without the final "/"
};
ResolvedRoot g_root;

std::string ResolvedSaveArea(const std::string& saveArea) {
    {
        std::lock_guard<std::mutex> lock(g_root.lock);
        if (g_root.folder == saveArea) return g_root.resolved;
    }
    std::string resolved = ResolveExisting(saveArea.substr(0, saveArea.size() - 1));
    if (!resolved.empty()) {
        std::lock_guard<std::mutex> lock(g_root.lock);
        g_root.folder = saveArea;
        g_root.resolved = resolved;
    }
    return resolved;
}

// What the part of a save-area path below the area's folder is on disk,
// found with one lstat per component and no link followed.
enum class BelowArea { Plain, HasLink, Unusable };

// What the last lstat found out about the path's own entry: a caller asking
// whether a file is there needs no second look when no link was met.
enum class Leaf { Unknown, Missing, Regular, Other };

BelowArea InspectBelowArea(std::string& path, size_t areaLength, Leaf* leaf) {
    *leaf = Leaf::Unknown;
    for (size_t at = areaLength; at < path.size();) {
        const size_t slash = path.find('/', at);
        const bool last = slash == std::string::npos;
        // The prefix up to this component, cut off in place and put back.
        if (!last) path[slash] = '\0';
        struct stat st;
        const int result = lstat(path.c_str(), &st);
        if (!last) path[slash] = '/';
        if (result != 0) {
            // Nothing exists from here down, so no link can be met below.
            if (errno != ENOENT) return BelowArea::Unusable;
            *leaf = Leaf::Missing;
            return BelowArea::Plain;
        }
        if (S_ISLNK(st.st_mode)) return BelowArea::HasLink;
        if (last) {
            *leaf = S_ISREG(st.st_mode) ? Leaf::Regular : Leaf::Other;
            break;
        }
        // A file where a folder should be: the path can never be opened.
        if (!S_ISDIR(st.st_mode)) return BelowArea::Unusable;
        at = slash + 1;
    }
    return BelowArea::Plain;
}

// True when the path, its links resolved, still lies below the save area
// (itself resolved, so a save area reached through a link works): a link
// planted inside cannot lead a read or a write elsewhere. The path is
// already standardised and starts with the area's folder, so without a link
// below the folder it is inside as it stands; only a path that meets a link
// is resolved whole.
bool ResolvesInside(std::string& path, const std::string& saveArea, Leaf* leaf) {
    *leaf = Leaf::Unknown;
    const std::string root = ResolvedSaveArea(saveArea);
    if (root.empty()) return false;
    switch (InspectBelowArea(path, saveArea.size(), leaf)) {
        case BelowArea::Plain:
            return true;
        case BelowArea::Unusable:
            return false;
        case BelowArea::HasLink:
            break;
    }
    const std::string real = ResolveExisting(path);
    return !real.empty() && StartsWith(real, root == "/" ? root : root + "/") && real != root;
}

// Appends the standardised components of text[0, length) to out, each as
// "/" and its name: "\\" counts as "/", "." and empty components go, ".."
// takes back the last one appended (never above the root). The first byte
// is skipped when skipFirst (the leading "/" of an absolute path).
void AppendComponents(const char* text, size_t length, bool skipFirst, std::string* out) {
    size_t start = skipFirst ? 1 : 0;
    while (start <= length) {
        size_t end = start;
        while (end < length && text[end] != '/' && text[end] != '\\') ++end;
        const char* part = text + start;
        const size_t size = end - start;
        if (size == 2 && part[0] == '.' && part[1] == '.') {
            const size_t slash = out->rfind('/');
            if (slash != std::string::npos) out->resize(slash);
        } else if (size > 0 && !(size == 1 && part[0] == '.')) {
            out->push_back('/');
            out->append(part, size);
        }
        start = end + 1;
    }
}

// StandardizePath with the bundle's folder already at hand.
void StandardizeInto(const char* name, const std::string& bundle, std::string* out) {
    out->clear();
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    // A relative name is taken inside the bundle's folder (which ends in
    // "/", so no component runs across the join).
    const bool absolute = text[0] == '/' || text[0] == '\\';
    if (absolute) {
        AppendComponents(text, length, true, out);
    } else {
        AppendComponents(bundle.data(), bundle.size(), true, out);
        AppendComponents(text, length, false, out);
    }
    if (out->empty()) out->push_back('/');
}

// The save-area mapping of name into out; leaf, when not null, says what
// the containment check learnt of the path's own entry (Unknown when it
// learnt nothing).
bool MapSaveArea(const char* name, std::string* out, Leaf* leaf = nullptr) {
    Leaf ignored;
    if (!leaf) leaf = &ignored;
    *leaf = Leaf::Unknown;
    if (!name) return false;
    const std::string w = Bundle_GetDirectory();
    const std::string s = SaveArea_GetDirectory();
    std::string p;
    StandardizeInto(name, w, &p);
    // The game's own folder stands for the save area: relative names land there.
    bool chosen = false;
    if (StartsWith(p, w)) {
        out->assign(s);
        out->append(p, w.size(), std::string::npos);
    } else if (StartsWith(p, s) || (chosen = Allowed(&FolderOverrides::saveAllowed, p))) {
        *out = std::move(p);
    } else {
        return false;
    }
    // The area's folder itself (with or without its final "/") is no file of it.
    const bool isArea =
        *out == s || (out->size() + 1 == s.size() && s.compare(0, out->size(), *out) == 0);
    return !isArea && (chosen || ResolvesInside(*out, s, leaf));
}

// nftw step of SaveArea_ClearPartialWrites. A copy its writer still holds
// (locked) is left alone.
int RemovePartialWrite(const char* path, const struct stat*, int type, struct FTW* at) {
    if (type != FTW_F || !SaveArea_IsPartialWrite(path + at->base)) return 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path);
    close(fd);
    return 0;
}

bool MapBundle(const char* name, std::string* out) {
    if (!name) return false;
    const std::string g = Bundle_GetDirectory();
    std::string p;
    StandardizeInto(name, g, &p);
    if (StartsWith(p, g))
        *out = g + Fold(p.substr(g.size()));
    else if (Allowed(&FolderOverrides::bundleAllowed, p))
        *out = p;
    else
        return false;
    return *out != g;
}

// mkdir -p of the folder part of path (everything before its last '/').
bool CreateParentFolders(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        if (path.find('/', i + 1) == std::string::npos) break;
        const std::string prefix = path.substr(0, i);
        if (mkdir(prefix.c_str(), 0775) != 0 && errno != EEXIST) return false;
    }
    const size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) return true;
    const std::string dir = path.substr(0, last);
    if (mkdir(dir.c_str(), 0775) != 0 && errno != EEXIST) return false;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyOut(const std::string& path, bool ok, char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    if (!ok || path.size() + 1 > size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

void ReportReadError(const std::string& message) {
    ReleaseConsole.Output("_ReadFile : %s\n", message.c_str());
}

void* ReadWholeFile(const char* path, FileKind kind, int64_t* length) {
    std::string error;
    void* block = File_ReadBlock(path, kind, length, &error);
    if (!block) ReportReadError(error);
    return block;
}

}  // namespace

void SaveArea_SetDirectory(const char* dir) {
    std::lock_guard<std::mutex> lock(g_folders.lock);
    g_folders.saveArea = (dir && *dir) ? WithSlash(dir) : std::string();
}

void Bundle_SetDirectory(const char* dir) {
    std::lock_guard<std::mutex> lock(g_folders.lock);
    g_folders.bundle = (dir && *dir) ? WithSlash(dir) : std::string();
}

std::string SaveArea_GetDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_folders.lock);
        if (!g_folders.saveArea.empty()) return g_folders.saveArea;
    }
    return DefaultSaveArea();
}

std::string Bundle_GetDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_folders.lock);
        if (!g_folders.bundle.empty()) return g_folders.bundle;
    }
    return DefaultBundle();
}

bool SaveArea_Create() {
    const std::string dir = SaveArea_GetDirectory();
    // mkdir -p: each prefix ending before a '/' in turn.
    for (size_t i = 1; i < dir.size(); ++i) {
        if (dir[i] != '/') continue;
        const std::string prefix = dir.substr(0, i);
        if (mkdir(prefix.c_str(), 0775) != 0 && errno != EEXIST) {
            ErrorConsole.Output("Cannot create the save area %s: %s\n", dir.c_str(),
                                std::strerror(errno));
            return false;
        }
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Path_IsContained(const char* name) {
    if (!name || !*name || name[0] == '/') return false;
    for (const char* p = name; *p;) {
        const char* end = std::strchr(p, '/');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == 2 && p[0] == '.' && p[1] == '.') return false;
        if (!end) break;
        p = end + 1;
    }
    return true;
}

std::string StandardizePath(const char* name) {
    std::string out;
    StandardizeInto(name, Bundle_GetDirectory(), &out);
    return out;
}

void SaveArea_AllowPath(const char* path) {
    if (!path || path[0] != '/') return;
    std::lock_guard<std::mutex> lock(g_folders.lock);
    g_folders.saveAllowed.emplace_back(path);
}

bool SaveArea_FolderAllowed(const char* path) {
    if (!path) return false;
    std::lock_guard<std::mutex> lock(g_folders.lock);
    for (const std::string& entry : g_folders.saveAllowed)
        if (entry.back() == '/' && StartsWith(path, entry)) return true;
    return false;
}

void Bundle_AllowPath(const char* path) {
    if (!path || path[0] != '/') return;
    std::lock_guard<std::mutex> lock(g_folders.lock);
    g_folders.bundleAllowed.emplace_back(path);
}

void FileAreas_ClearAllowed() {
    std::lock_guard<std::mutex> lock(g_folders.lock);
    g_folders.saveAllowed.clear();
    g_folders.bundleAllowed.clear();
}

bool MakeSaveAreaPath(char* buffer, size_t size, const char* name) {
    std::string path;
    const bool ok = MapSaveArea(name, &path);
    return CopyOut(path, ok, buffer, size);
}

bool MakeBundlePath(char* buffer, size_t size, const char* name) {
    std::string path;
    const bool ok = MapBundle(name, &path);
    return CopyOut(path, ok, buffer, size);
}

bool FindSaveFile(const char* name, std::string* path) {
    Leaf leaf;
    bool found = MapSaveArea(name, path, &leaf);
    // Without a link on the way, the containment check's lstat of the entry
    // itself is what stat would say.
    if (found) found = leaf == Leaf::Unknown ? File_IsRegular(*path) : leaf == Leaf::Regular;
    if (!found) path->clear();
    return found;
}

bool FindBundleFile(const char* name, std::string* path) {
    const bool found = MapBundle(name, path) && File_IsRegular(*path);
    if (!found) path->clear();
    return found;
}

bool SaveFileExists(const char* name) {
    std::string path;
    return FindSaveFile(name, &path);
}

bool BundleFileExists(const char* name) {
    std::string path;
    return FindBundleFile(name, &path);
}

int SaveArea_BeginPartial(const std::string& path, std::string* temp) {
    // The copy is locked while it is written, so another runner starting up
    // does not take it for one a crash left.
    *temp = path + kPartialMarker + "XXXXXX";
    // errno is kept for the caller past the console line.
    const int fd = mkstemp(temp->data());
    if (fd < 0) {
        const int error = errno;
        ErrorConsole.Output("_WriteFile : %s: %s\n", path.c_str(), std::strerror(error));
        errno = error;
        return -1;
    }
    if (flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        close(fd);
        unlink(temp->c_str());
        ErrorConsole.Output("_WriteFile : %s: %s\n", path.c_str(), std::strerror(error));
        errno = error;
        return -1;
    }
    return fd;
}

bool SaveArea_FinishPartial(int fd, const std::string& temp, const std::string& path, int error) {
    // The error kept is the first step's that failed (the rename's too), so
    // the message names what went wrong.
    if (!error && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) error = errno;
    close(fd);
    if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ErrorConsole.Output("_WriteFile : %s: %s\n", path.c_str(), std::strerror(error));
        unlink(temp.c_str());
    }
    return error == 0;
}

namespace {

struct WriteChecks {
    std::mutex lock;
    SaveAreaWriteCheck check;
};
WriteChecks g_writeChecks;

// The errno the tests' check answers for these bytes, 0 when none is set.
int CheckedWrite(const std::string& path, size_t bytes) {
    SaveAreaWriteCheck check;
    {
        std::lock_guard<std::mutex> lock(g_writeChecks.lock);
        if (!g_writeChecks.check) return 0;
        check = g_writeChecks.check;
    }
    return check(path, bytes);
}

// Writes the whole file as a new, locked copy beside the name's mapping
// (its folders made): the copy's descriptor, still open, or -1 after a
// "_WriteFile" line (the copy removed) with the failed step's errno in
// *failure.
int WriteCopy(const char* name, const void* data, size_t length, std::string* path, std::string* temp,
              int* failure) {
    if (!MapSaveArea(name, path) || (length > 0 && !data)) {
        ErrorConsole.Output("_WriteFile : %s is outside the save area\n", name ? name : "(null)");
        *failure = EINVAL;
        return -1;
    }
    if (!CreateParentFolders(*path)) {
        *failure = errno;
        ErrorConsole.Output("_WriteFile : %s: %s\n", path->c_str(), std::strerror(*failure));
        return -1;
    }
    const int fd = SaveArea_BeginPartial(*path, temp);
    if (fd < 0) {
        *failure = errno;
        return -1;
    }
    int error = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (!error && done < length) {
        error = CheckedWrite(*path, length - done);
        if (error) break;
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            error = EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (!error && fchmod(fd, 0644) != 0) error = errno;
    if (!error) return fd;
    close(fd);
    unlink(temp->c_str());
    ErrorConsole.Output("_WriteFile : %s: %s\n", path->c_str(), std::strerror(error));
    *failure = error;
    return -1;
}

}  // namespace

void SaveArea_SetWriteCheck(SaveAreaWriteCheck check) {
    std::lock_guard<std::mutex> lock(g_writeChecks.lock);
    g_writeChecks.check = std::move(check);
}

bool WriteSaveFile(const char* name, const void* data, size_t length) {
    // Written beside the target and renamed over it, so a crash part way
    // leaves the old file whole.
    std::string path, temp;
    int failure = 0;
    const int fd = WriteCopy(name, data, length, &path, &temp, &failure);
    return fd >= 0 && SaveArea_FinishPartial(fd, temp, path, 0);
}

bool SaveArea_WriteCopy(const char* name, const void* data, size_t length, SaveAreaCopy* copy, int* error) {
    int failure = 0;
    const int fd = WriteCopy(name, data, length, &copy->path, &copy->temp, &failure);
    if (error) *error = failure;
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool SaveArea_PlaceCopy(const SaveAreaCopy& copy) {
    if (std::rename(copy.temp.c_str(), copy.path.c_str()) == 0) return true;
    ErrorConsole.Output("_WriteFile : %s: %s\n", copy.path.c_str(), std::strerror(errno));
    unlink(copy.temp.c_str());
    return false;
}

void SaveArea_DropCopy(const SaveAreaCopy& copy) {
    unlink(copy.temp.c_str());
}

bool SaveArea_Sync() {
    const std::string dir = SaveArea_GetDirectory();
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && syncfs(fd) == 0;
    if (!synced) ErrorConsole.Output("_WriteFile : %s could not be synced: %s\n", dir.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return synced;
}

bool SaveArea_IsPartialWrite(const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length <= kPartialSuffix) return false;
    const char* suffix = name + length - kPartialSuffix;
    if (std::strncmp(suffix, kPartialMarker, sizeof kPartialMarker - 1) != 0) return false;
    for (const char* c = suffix + sizeof kPartialMarker - 1; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

void SaveArea_ClearPartialWrites() {
    const std::string dir = SaveArea_GetDirectory();
    nftw(dir.c_str(), RemovePartialWrite, 16, FTW_PHYS);
}

bool DeleteSaveFile(const char* name) {
    std::string path;
    return MapSaveArea(name, &path) && std::remove(path.c_str()) == 0;
}

void* ReadSaveFile(const char* name, int64_t* length) {
    std::string path;
    if (!MapSaveArea(name, &path)) {
        ReportReadError(std::string(name ? name : "(null)") + " lies outside the save area");
        return nullptr;
    }
    return ReadWholeFile(path.c_str(), FileKind::GameFile, length);
}

void* ReadBundleFile(const char* name, int64_t* length) {
    // Only an absolute name is a path "as given": relative names would depend
    // on the working directory, which is not the bundle here.
    if (name && name[0] == '/' && File_IsRegular(name))
        return ReadWholeFile(name, FileKind::GameFile, length);
    std::string path;
    if (!MapBundle(name, &path)) {
        ReportReadError(std::string(name ? name : "(null)") + " lies outside the bundle");
        return nullptr;
    }
    return ReadWholeFile(path.c_str(), FileKind::GameFile, length);
}

void* ReadFileAsGiven(const char* path, int64_t* length) {
    return ReadWholeFile(path, FileKind::GameData, length);
}

bool File_IsRegular(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* GetExecutablePath() {
    static const std::string path = [] {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }();
    return path.c_str();
}
