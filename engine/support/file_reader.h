// The one way the runner and its tools read a file whole: the data file, its
// debug companion, options.ini, the files scripts read from the save area and
// the bundle, and the tools' inputs (data files, descriptions, sources,
// images and sounds).
//
// Only regular files are read. The file is opened without blocking, so a FIFO
// or a device never holds the open up, and its type is taken from the open
// file itself. Each kind of file has a size limit, checked before anything is
// allocated. Every refusal is one message naming the file:
//   "<path> is not a regular file"
//   "<path> is too large (<n> bytes; a <kind> may have at most <limit>)"
//   "<path>: <system error>"
//   "<path> changed while it was read"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FileKind {
    GameData,        // the game's data file (32-bit offsets and lengths)
    DebugCompanion,  // the data file's ".zkdebug" companion
    OptionsIni,      // options.ini beside the data file
    GameFile,        // a file a script reads from the save area or the bundle
    ToolInput,       // a description, source, image or sound a tool reads
};

// The most bytes a file of the kind may have.
int64_t File_SizeLimit(FileKind kind);

// The whole file as a memory-manager block (at least 1 byte, freed by the
// caller) with its length in *length (when not null); null, with the message
// in *error, when it cannot be read.
void* File_ReadBlock(const char* path, FileKind kind, int64_t* length, std::string* error);
// The same into a vector.
bool File_ReadBytes(const char* path, FileKind kind, std::vector<uint8_t>* bytes,
                    std::string* error);
// The same as text.
bool File_ReadText(const char* path, FileKind kind, std::string* text, std::string* error);
