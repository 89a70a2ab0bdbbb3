/*
 * Splits path names by plain string scans, looks files up in the save area and then the bundle,
 * and makes or removes directory trees with POSIX calls. The splitting functions never touch the
 * disk and turn a null path into an empty string. Directory creation climbs to the parent through
 * FilenamePath before making its own level, and removal walks the tree from the bottom up. No
 * state is kept between calls.
 */
#include "engine/support/file_paths.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/support/save_area.h"

namespace {

// Relies on null, the result for an absent separator, comparing below any pointer into the path.
// For "a/b\c" the backslash at offset 3 wins over the slash at 1.
const char* LastSeparator(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// FTW_DP is a directory whose contents were already visited, so rmdir finds it empty unless some
// entry could not be removed.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    // A non-zero result would stop the walk at the first entry.
    return 0;
}

}  // namespace

std::string FilenamePath(const char* path) {
    if (!path) return "";
    const char* last = LastSeparator(path);
    if (!last || last == path) return "";
    return std::string(path, static_cast<size_t>(last - path));
}

std::string FilenameName(const char* path) {
    if (!path) return "";
    const char* last = LastSeparator(path);
    return last ? last + 1 : path;
}

std::string FilenameExt(const char* path) {
    if (!path) return "";
    const char* dot = std::strrchr(path, '.');
    return dot ? dot : "";
}

std::string FilenameDrive(const char* path) {
    return path ? path : "";
}

bool FileExistsSaveOrBundle(const char* name) {
    return SaveFileExists(name) || BundleFileExists(name);
}

void* ReadSaveOrBundleFile(const char* name, int64_t* length) {
    // Existence alone picks the area: if the save file exists but cannot be read, the bundle is
    // not tried.
    if (SaveFileExists(name)) return ReadSaveFile(name, length);
    if (BundleFileExists(name)) return ReadBundleFile(name, length);
    return nullptr;
}

bool CreateDirectoryRecursive(const std::string& given) {
    std::string path = given;
    if (path.empty()) return false;
    if (path.back() == '/' || path.back() == '\\') path.pop_back();
    // Also ends the recursion: for "/x/y" the parent "/x" has two characters and counts as made,
    // so only the last level is created.
    if (path.size() < 3 || IsDirectory(path)) return true;
    const std::string parent = FilenamePath(path.c_str());
    const bool parentMade = parent.empty() || CreateDirectoryRecursive(parent);
    // Making the parent can already have made this path: "out//" loses one separator, its parent
    // "out" is created, and "out/" then names that same directory.
    if (IsDirectory(path)) return parentMade;
    // EEXIST with a directory in place means someone else made it since the check above; a plain
    // file of that name still fails.
    return mkdir(path.c_str(), 0775) == 0 || (errno == EEXIST && IsDirectory(path));
}

void CreateDirectoryForFile(const std::string& path) {
    // A backslash wins even when a slash follows it: "a\b/c.txt" is cut to "a".
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    if (cut == std::string::npos) return;
    CreateDirectoryRecursive(path.substr(0, cut));
}

void DeleteDirectory(const std::string& path) {
    if (path.empty() || !IsDirectory(path)) return;
    // FTW_DEPTH reports contents before their directory, which rmdir needs; 16 limits the
    // directories nftw holds open at once.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string GetTempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp/";
    if (dir.back() != '/') dir += '/';
    return dir;
}
