// The save area and the bundle: where the runner reads and writes its files.
//
// The save area is ${XDG_DATA_HOME:-~/.local/share}/com.valmorth.tessrift/,
// created when something is to be written there. The bundle is the folder of
// the game data file (by default <executable dir>/assets/); it is also the
// game's working directory.
//
// A name is first standardised: "\\" counts as "/", a relative name is taken
// inside the game's folder, and ".", ".." and repeated "/" are resolved. The
// save-area mapping then puts a name inside the game's folder at the same
// place inside the save area, keeps a name already inside the save area, and
// refuses (maps to "") anything else unless the user chose it (allow-list).
// A save-area name is checked once more with the links of its existing part
// resolved: one that a link leads out of the save area is refused too.
// The bundle mapping keeps names inside the game's folder, with the part
// below the folder in lower case and "_" for blanks ("My Level.txt" ->
// "my_level.txt"), and refuses the rest likewise. A name that would leave
// its area therefore never reaches the disk.
//
// Both folders can be replaced (the runner sets the bundle from the data file's
// path; tests point both at temporary folders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// dir null or empty: back to the default folder.
void SaveArea_SetDirectory(const char* dir);
void Bundle_SetDirectory(const char* dir);
// The folders, each ending in "/".
std::string SaveArea_GetDirectory();
std::string Bundle_GetDirectory();
// Creates the save area folder (and its parents) when missing. False when it
// could not be created.
bool SaveArea_Create();

// True for a name that stays inside the folder it is joined to: not empty, not
// absolute, no ".." component.
bool Path_IsContained(const char* name);

// The standardised absolute form of a name (always starting with "/").
std::string StandardizePath(const char* name);
// Paths the user chose in a file dialog: readable and writable (save) or
// readable (bundle) although outside the areas. An entry ending in "/"
// admits everything below it; only absolute paths are taken.
void SaveArea_AllowPath(const char* path);
void Bundle_AllowPath(const char* path);
// True when a folder entry of the save-area list already admits the path.
bool SaveArea_FolderAllowed(const char* path);
void FileAreas_ClearAllowed();

// Writes the name's mapping into the buffer. False (and an empty buffer) for a
// refused name or a path that does not fit.
bool MakeSaveAreaPath(char* buffer, size_t size, const char* name);
bool MakeBundlePath(char* buffer, size_t size, const char* name);

// True when the name's mapping names an existing regular file.
bool SaveFileExists(const char* name);
bool BundleFileExists(const char* name);
// The same, with the mapped path in *path when true (cleared otherwise): one
// mapping and one look at the disk where asking, then mapping, takes two.
bool FindSaveFile(const char* name, std::string* path);
bool FindBundleFile(const char* name, std::string* path);

// The whole file as a memory-manager block (at least 1 byte, freed by the
// caller) with its length stored through length (when not null); null when the
// file cannot be read, after a "_ReadFile" line on the release console.
// ReadSaveFile reads the name's save-area mapping. ReadBundleFile reads an
// absolute name as given when it exists, and any other name from the bundle.
void* ReadSaveFile(const char* name, int64_t* length);
void* ReadBundleFile(const char* name, int64_t* length);

// Writes the whole file into the save area, creating its folders: the bytes
// go to a new file beside it that then replaces it, so the old contents stay
// whole when the write fails. False (after a "_WriteFile" line) for a
// refused name or a failed write.
bool WriteSaveFile(const char* name, const void* data, size_t length);
// The same two steps for bytes that arrive in pieces. Begin makes a new,
// empty, locked copy beside the (mapped) path, its name in temp: its
// descriptor, or -1 after a "_WriteFile" line. Finish closes it, then (when
// error, an errno, is 0) puts it in place of the path; otherwise, or when
// that fails, it removes the copy after a "_WriteFile" line. True when the
// copy replaced the path.
int SaveArea_BeginPartial(const std::string& path, std::string* temp);
bool SaveArea_FinishPartial(int fd, const std::string& temp, const std::string& path, int error);
// Many files written with two syncs in all, where WriteSaveFile syncs each:
// every file is written as a copy beside its target (WriteCopy), the save
// area's file system is synced once, every copy is put in place (PlaceCopy)
// and the file system is synced again. A crash before the renames leaves the
// old files whole and the copies, which start-up removes; after them, the
// new files whole. The copies are not locked once written.
struct SaveAreaCopy {
    std::string path;  // the target
    std::string temp;  // the copy beside it
};
// Writes the whole file to a new copy beside the name's mapping (its folders
// made). False, after a "_WriteFile" line and with no copy left, for a
// refused name or a failed write; then *error (when not null) is the
// failed step's errno (EINVAL for a refused name).
bool SaveArea_WriteCopy(const char* name, const void* data, size_t length, SaveAreaCopy* copy,
                        int* error = nullptr);
// Renames the copy over its target; false, after a "_WriteFile" line and
// with the copy removed, when that fails.
bool SaveArea_PlaceCopy(const SaveAreaCopy& copy);
// Removes a copy that is not to be placed.
void SaveArea_DropCopy(const SaveAreaCopy& copy);
// Makes everything written to the save area's file system so far durable
// (one sync of that file system); false after a "_WriteFile" line.
bool SaveArea_Sync();
// True for the name of a copy a writer above had not finished
// ("<name>.vt-partial-" and six letters or digits): such files are never
// listed, and the ones a crash left are removed at start-up.
bool SaveArea_IsPartialWrite(const char* name);
// Start-up: removes unfinished copies anywhere below the save area (links
// are not followed); a copy another runner is still writing is left alone.
void SaveArea_ClearPartialWrites();
// Tests play a disk that fills up: while a check is set, every write of a
// file's bytes into the save area asks it first, with the target's path and
// the bytes about to be written, and an errno it answers (ENOSPC) fails the
// write as the system's would. An empty check: none. Any thread may write
// while it is set.
using SaveAreaWriteCheck = std::function<int(const std::string& path, size_t bytes)>;
void SaveArea_SetWriteCheck(SaveAreaWriteCheck check);
// Removes the name's save-area file; false when refused or not removed.
bool DeleteSaveFile(const char* name);

// The whole file at a path taken as given (no mapping), by the same rules.
void* ReadFileAsGiven(const char* path, int64_t* length);
// True when the path names an existing regular file.
bool File_IsRegular(const std::string& path);

// The running executable's path ("" when unknown).
const char* GetExecutablePath();
