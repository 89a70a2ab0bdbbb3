// The save area and the bundle: where the runner reads and writes its files.
//
// The save area is ${XDG_DATA_HOME:-~/.local/share}/com.valmorth.tessrift/,
// created when something is to be written there. The bundle is the folder of
// the game data file (by default <executable dir>/assets/). File names are
// mapped into either area by joining; a name that would leave its area (an
// absolute name, or one with a ".." component) maps to nothing.
//
// Both folders can be replaced (the runner sets the bundle from the data file's
// path; tests point both at temporary folders).
#pragma once

#include <cstddef>
#include <cstdint>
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

// Writes the name's mapping into the buffer. False (and an empty buffer) for a
// refused name or a path that does not fit.
bool MakeSaveAreaPath(char* buffer, size_t size, const char* name);
bool MakeBundlePath(char* buffer, size_t size, const char* name);

// True when the name's mapping names an existing regular file.
bool SaveFileExists(const char* name);
bool BundleFileExists(const char* name);

// The whole file as a memory-manager block (at least 1 byte, freed by the
// caller) with its length stored through length (when not null); null when the
// file cannot be read, after a "_ReadFile" line on the release console.
// ReadSaveFile reads the name's save-area mapping. ReadBundleFile reads an
// absolute name as given when it exists, and any other name from the bundle.
void* ReadSaveFile(const char* name, int64_t* length);
void* ReadBundleFile(const char* name, int64_t* length);

// Writes the whole file into the name's save-area mapping, creating its
// folders. The bytes go to a temporary file first and replace the old file
// only once complete, so a failed write leaves the old one. False (and a
// "_WriteFile" line) for a refused name or a failed write.
bool WriteSaveFile(const char* name, const void* bytes, int64_t length);

// The whole file at a path taken as given (no mapping), by the same rules.
void* ReadFileAsGiven(const char* path, int64_t* length);
// True when the path names an existing regular file.
bool File_IsRegular(const std::string& path);

// The running executable's path ("" when unknown).
const char* GetExecutablePath();
