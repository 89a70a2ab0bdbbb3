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
#include "engine/support/file_reader.h"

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
    if (!MapInto(Bundle_GetDirectory(), name, &path)) {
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
