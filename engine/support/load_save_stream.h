// In-memory file streams: a whole file made to look like a stdio file. It
// is read completely into a grow buffer when opened; reads, writes and seeks
// work on the buffer; a stream opened for writing writes the buffer's used
// bytes back, whole, into the save area when it is closed (nothing reaches
// the disk before). The text and binary file built-ins, and anything else
// that wants stdio-like access to a save file, use them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/support/buffer.h"

struct LoadSaveStream {
    Buffer_Standard buffer{0, buffer_grow, 1};
    bool text = false;
    std::string path;  // written back on close when write is set
    bool write = false;
};
using LoadSaveStreamPtr = std::unique_ptr<LoadSaveStream>;

// The mode is searched for the letters t, r, w, a and +, in any order:
// - r or a read the whole file: the path as the bundle reader takes it (as
//   given when it exists, else its bundle mapping), else its save-area
//   mapping; t then skips a UTF-8 byte-order mark (the mark stays in the
//   buffer, the position starts after it);
// - w, a or + make the stream writable (empty when nothing was read); a
//   starts at the end of what was read.
// Null when nothing was read and the stream is not writable, and whatever
// the mode when a file is there but cannot be read whole into the buffer
// (too large, out of memory; said on the log console).
LoadSaveStreamPtr LoadSave_fopen(const char* path, const char* mode);
// Writes a writable stream back (false when that failed) and frees it.
bool LoadSave_fclose(LoadSaveStreamPtr stream);
int32_t LoadSave_ftell(const LoadSaveStream& s);
// A stream never seeks further than this past the end of its data (far
// above any real save file).
constexpr int64_t kMaxSeekPastEnd = int64_t{64} << 20;

// whence 0 from the start, 1 from the position, 2 back from the end; any
// other whence changes nothing, and neither does a target more than
// kMaxSeekPastEnd past the end of the data (said on the log console).
// Returns the position.
int32_t LoadSave_fseek(LoadSaveStream& s, int32_t offset, int32_t whence);
bool LoadSave_feof(const LoadSaveStream& s);
// At the end, or on a carriage return or line feed.
bool LoadSave_feoln(const LoadSaveStream& s);
// The next byte as a signed 8-bit value (0xFF reads as -1); at the end -1,
// and the position moves one past the end.
int32_t LoadSave_fgetc(LoadSaveStream& s);
// Skips white space, then reads the longest number strtod accepts there
// (never beyond the data); returns the characters used (0: none, value 0).
int32_t LoadSave_freadreal(LoadSaveStream& s, double* value);
int32_t LoadSave_fread(void* destination, int32_t size, int32_t count, LoadSaveStream& s);
// Writes the text with every line feed not preceded by a carriage return
// as CR LF; returns the bytes written.
int32_t LoadSave_fputs(LoadSaveStream& s, const char* text);
int32_t LoadSave_fwrite(const void* source, int32_t size, int32_t count, LoadSaveStream& s);
