// Internal header of the File family: the file tables, the helpers its files
// share and the registration of each group, in the family's order.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/ini_file.h"
#include "engine/support/load_save_stream.h"

class CInstance;

#define FILE_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Handles 1 .. 31 of both tables belong to scripts; a new handle is the
// lowest closed one.
constexpr int32_t kFileHandles = 32;

enum : int32_t { TEXT_CLOSED = 0, TEXT_READ = 1, TEXT_WRITE = 2 };
enum : int32_t { BIN_READ = 0, BIN_WRITE = 1, BIN_READ_WRITE = 2 };

struct TextFileEntry {
    std::string path;  // "FileFromString" for a stream over a text
    LoadSaveStreamPtr stream;
    int32_t state = TEXT_CLOSED;
};

struct BinaryFileEntry {
    std::string path;
    int32_t mode = BIN_READ;
    LoadSaveStreamPtr stream;
    bool inUse = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The family's record.
struct CFileHandles {
    TextFileEntry text[kFileHandles];
    BinaryFileEntry binary[kFileHandles];
    // The legacy file: one standard-library stream without a handle.
    std::unique_ptr<std::FILE, FileCloser> legacy;
    int32_t legacyState = TEXT_CLOSED;
    // The listing of file_find_first.
    std::vector<std::string> found;
    size_t foundIndex = 0;
    bool finding = false;
    // The one INI document scripts work on.
    std::unique_ptr<IniFile> ini;
};
extern CFileHandles FileHandles;

// Sets the result to a new string holding the text.
void SetTextResult(RValue& result, const std::string& text);
// The lowest closed handle of a table, or -1 after the error report "Cannot
// open another file (maximum exceeded).".
int32_t FreeTextHandle();
int32_t FreeBinaryHandle();
// The path a name opens for reading: its save-area mapping when it exists
// there, else its bundle mapping when it exists there, else "".
std::string ExistingFilePath(const char* name);
// The save-area mapping of a name, "" when refused.
std::string SaveAreaPath(const char* name);
// The bundle mapping of a name, "" when refused.
std::string BundlePath(const char* name);
// Closes a binary entry (writing a writable stream back) and frees it.
void CloseBinaryEntry(BinaryFileEntry& e);

// The groups of the family, registered in this order.
void RegisterFileBinFunctions();     // file_bin_open .. file_bin_write_byte
void RegisterFileTextFunctions();    // file_text_open_from_string .. file_writeln
void RegisterFileSystemFunctions();  // file_exists .. environment_get_variable
void RegisterIniFunctions();         // ini_open_from_string .. ini_section_delete
void RegisterHttpFunctions();        // http_post_string .. http_request
void RegisterJsonZipCsvFunctions();  // json_encode .. load_csv
