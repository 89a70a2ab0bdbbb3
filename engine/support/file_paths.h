// File-name helpers shared by the file built-ins and the engine: splitting a
// name into directory, name and extension ("\\" and "/" both separate), the
// existence test over both file areas, directories made with their parents
// or removed with their contents, and the temporary directory.
#pragma once

#include <cstdint>
#include <string>

// The part before the last separator, without it; "" when there is none or
// it is the first character.
std::string FilenamePath(const char* path);
// The part after the last separator, or the whole path.
std::string FilenameName(const char* path);
// From the last '.' (included) to the end, wherever that dot is; "" without.
std::string FilenameExt(const char* path);
// The path itself: there are no drive letters here.
std::string FilenameDrive(const char* path);

// True when the name exists in the save area, else whether it exists in the
// bundle.
bool FileExistsSaveOrBundle(const char* name);
// The whole file (as ReadSaveFile gives it) from the save area when the name
// exists there, else from the bundle; null, without a console line, when
// neither has it.
void* ReadSaveOrBundleFile(const char* name, int64_t* length);
// Creates the directory with its missing parents (mode 0775); one trailing
// separator is ignored. Paths shorter than 3 characters and existing
// directories count as made; false for an empty path or a failed mkdir.
bool CreateDirectoryRecursive(const std::string& path);
// Creates the directory part of a file path (cut at its last '\\', else at
// its last '/'); a path without separator does nothing.
void CreateDirectoryForFile(const std::string& path);
// Removes the directory and everything in it, without following symbolic
// links; errors are ignored.
void DeleteDirectory(const std::string& path);
// The temporary directory: $TMPDIR when set and not empty, else "/tmp/";
// ends in "/".
std::string GetTempDirectory();
