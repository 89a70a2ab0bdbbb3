// zip_unzip: every entry of a zip archive written below a folder of the save
// area. An entry whose name would leave the folder (absolute, a ".."
// component, a drive or backslash path) is refused and skipped; directory
// entries only make folders. Permission bits are applied to regular files
// only and never with group or other write access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The archive is found in the save area, else in the bundle, else as given.
// names (when not null) receives "folder/entry" for each entry, in order.
// Returns the number of entries, 0 when the archive cannot be opened.
int32_t Command_ZipUnzip(const char* zipFile, const char* folder, std::vector<std::string>* names);
// True when an entry name stays inside the folder it is unpacked into.
bool Zip_EntryNameIsSafe(const std::string& name);
