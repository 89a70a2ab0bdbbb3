// Save-area and bundle folders, name mapping and whole-file reads.
#include "engine/support/save_area.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"

namespace {

constexpr const char* kAppFolder = "com.valmorth.tessrift";

// Folders set by the runner or tests; empty means the default. Loader threads
// read them, so they are copied out under the lock.
struct FolderOverrides {
    std::mutex lock;
    std::string saveArea;
    std::string bundle;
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

bool MapInto(const std::string& dir, const char* name, std::string* out) {
    if (!Path_IsContained(name)) return false;
    *out = dir + name;
    return true;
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

void ReportReadError(int error, const char* path) {
    ReleaseConsole.Output("_ReadFile : %s filename is %s\n", std::strerror(error), path);
}

void* ReadWholeFile(const char* path, int64_t* length) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        ReportReadError(errno, path);
        return nullptr;
    }
    struct stat st;
    int error = 0;
    if (fstat(fileno(f), &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EISDIR;
    else if (st.st_size > INT32_MAX - 1)
        error = EFBIG;
    if (error != 0) {
        std::fclose(f);
        ReportReadError(error, path);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Alloc(size > 0 ? size : 1, __FILE__, __LINE__, size == 0));
    if (!block) {
        std::fclose(f);
        ReportReadError(ENOMEM, path);
        return nullptr;
    }
    const size_t got = size > 0 ? std::fread(block, 1, size, f) : 0;
    error = std::ferror(f) ? errno : EIO;
    std::fclose(f);
    if (got != size) {
        MemoryManager::Free(block);
        ReportReadError(error, path);
        return nullptr;
    }
    if (length) *length = static_cast<int64_t>(size);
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
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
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

bool MakeSaveAreaPath(char* buffer, size_t size, const char* name) {
    std::string path;
    const bool ok = MapInto(SaveArea_GetDirectory(), name, &path);
    return CopyOut(path, ok, buffer, size);
}

bool MakeBundlePath(char* buffer, size_t size, const char* name) {
    std::string path;
    const bool ok = MapInto(Bundle_GetDirectory(), name, &path);
    return CopyOut(path, ok, buffer, size);
}

bool SaveFileExists(const char* name) {
    std::string path;
    return MapInto(SaveArea_GetDirectory(), name, &path) && File_IsRegular(path);
}

bool BundleFileExists(const char* name) {
    std::string path;
    return MapInto(Bundle_GetDirectory(), name, &path) && File_IsRegular(path);
}

void* ReadSaveFile(const char* name, int64_t* length) {
    std::string path;
    if (!MapInto(SaveArea_GetDirectory(), name, &path)) {
        ReportReadError(EACCES, name ? name : "(null)");
        return nullptr;
    }
    return ReadWholeFile(path.c_str(), length);
}

void* ReadBundleFile(const char* name, int64_t* length) {
    // Only an absolute name is a path "as given": relative names would depend
    // on the working directory, which is not the bundle here.
    if (name && name[0] == '/' && File_IsRegular(name)) return ReadWholeFile(name, length);
    std::string path;
    if (!MapInto(Bundle_GetDirectory(), name, &path)) {
        ReportReadError(EACCES, name ? name : "(null)");
        return nullptr;
    }
    return ReadWholeFile(path.c_str(), length);
}

void* ReadFileAsGiven(const char* path, int64_t* length) {
    if (!path || !*path) {
        ReportReadError(ENOENT, "(none)");
        return nullptr;
    }
    return ReadWholeFile(path, length);
}

bool WriteSaveFile(const char* name, const void* bytes, int64_t length) {
    std::string path;
    if (!MapInto(SaveArea_GetDirectory(), name, &path) || length < 0 || !SaveArea_Create()) {
        ReleaseConsole.Output("_WriteFile : cannot write %s\n", name ? name : "(null)");
        return false;
    }
    // Folders below the save area, each made in turn.
    for (size_t i = SaveArea_GetDirectory().size(); i < path.size(); ++i) {
        if (path[i] != '/') continue;
        if (mkdir(path.substr(0, i).c_str(), 0775) != 0 && errno != EEXIST) break;
    }
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok && length > 0) ok = std::fwrite(bytes, 1, static_cast<size_t>(length), f) ==
                               static_cast<size_t>(length);
    if (f && std::fclose(f) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ReleaseConsole.Output("_WriteFile : %s filename is %s\n", std::strerror(errno),
                              path.c_str());
        std::remove(temp.c_str());
    }
    return ok;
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
