// The File family of built-ins (73 entries): binary, text and legacy files,
// the file system, file names, parameters and the environment, INI files,
// HTTP, JSON, zip and CSV; and the steps start-up and shutdown take for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "File..": empties both file tables and registers the family in its fixed
// order.
void RegisterFileFunctions();
// Shutdown: every binary and text file is closed as its close built-in
// closes it (write streams store their file), the legacy file too.
void FileBin_CloseAll();
void FileText_CloseAll();
// Shutdown: the file listing and the script's INI document are dropped (an
// INI document is written only when the game closes it).
void FileFamily_Free();

// The next line of the text file open for reading under the handle, as
// file_text_readln reads it, when it has at most max bytes; false for a
// longer line, which is passed over without being copied (out empty). A
// handle not open for reading gives an empty line.
bool FileText_ReadLineAtMost(int32_t handle, size_t max, std::string* out);

// ini_read_real as compiled code calls it, without script values.
double ini_read_real_typed(const char* section, const char* key, double fallback);
