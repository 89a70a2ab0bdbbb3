#include "engine/support/load_save_stream.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/file_reader.h"
#include "engine/support/save_area.h"

namespace {

// The whole file, read as the bundle reader takes a path, else from the save
// area; null when neither has it (found false) or when the file that is
// there cannot be read (found true; the reader has said why).
void* ReadForStream(const char* path, int64_t* length, bool* found) {
    *found = true;
    // An absolute path is usually one a file built-in mapped already: read
    // at once, as the bundle reader reads such a path. When the read fails
    // because no regular file is there, the areas are searched below.
    if (path[0] == '/') {
        std::string error;
        if (void* file = File_ReadBlock(path, FileKind::GameFile, length, &error)) return file;
        if (File_IsRegular(path)) {
            ReleaseConsole.Output("_ReadFile : %s\n", error.c_str());
            return nullptr;
        }
    }
    if (BundleFileExists(path)) return ReadBundleFile(path, length);
    if (SaveFileExists(path)) return ReadSaveFile(path, length);
    *found = false;
    return nullptr;
}

}  // namespace

LoadSaveStreamPtr LoadSave_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool writable = append || std::strchr(mode, 'w') || std::strchr(mode, '+');
    auto stream = std::make_unique<LoadSaveStream>();
    bool loaded = false;
    if (read || append) {
        int64_t length = 0;
        bool found = false;
        void* file = ReadForStream(path, &length, &found);
        // A file that is there but cannot be held gives no stream at all: an
        // empty writable one would replace it with only what is written.
        if (found && !file) return nullptr;
        if (file) {
            loaded = length == 0 || (length <= kMaxBufferSize &&
                                     stream->buffer.Resize(static_cast<int32_t>(length)));
            if (loaded && length > 0)
                std::memcpy(stream->buffer.m_pData, file, static_cast<size_t>(length));
            MemoryManager::Free(file);
            if (!loaded) {
                ReleaseConsole.Output("LoadSave_fopen : %s (%lld bytes) does not fit in a stream\n",
                                      path, static_cast<long long>(length));
                return nullptr;
            }
            stream->buffer.m_UsedSize = stream->buffer.m_Size;
            stream->buffer.m_Position = 0;
            if (text && length >= 3 && std::memcmp(stream->buffer.m_pData, "\xEF\xBB\xBF", 3) == 0)
                stream->buffer.m_Position = 3;
        }
    }
    if (!loaded && !writable) return nullptr;
    if (writable) {
        if (append && loaded) stream->buffer.Seek(buffer_seek_end, 0);
        stream->path = path;
        stream->write = true;
    }
    stream->text = text;
    return stream;
}

bool LoadSave_fclose(LoadSaveStreamPtr stream) {
    if (!stream || !stream->write || stream->path.empty()) return true;
    return stream->buffer.Save(stream->path.c_str(), 0, stream->buffer.m_UsedSize);
}

int32_t LoadSave_ftell(const LoadSaveStream& s) {
    return s.buffer.m_Position;
}

int32_t LoadSave_fseek(LoadSaveStream& s, int32_t offset, int32_t whence) {
    if (whence < 0 || whence > 2) return s.buffer.m_Position;
    // A write past the end fills the gap with zeros in memory and then on
    // disk, so one seek far out and one byte would make a file of gigabytes.
    const int64_t target = whence == 0   ? offset
                           : whence == 1 ? int64_t{s.buffer.m_Position} + offset
                                         : s.buffer.m_Position;
    const int64_t end = s.buffer.m_UsedSize;
    if (target > end + kMaxSeekPastEnd) {
        ReleaseConsole.Output(
            "LoadSave_fseek : position %lld of %s is more than %lld bytes past its end (%lld); "
            "refused\n",
            static_cast<long long>(target), s.path.c_str(),
            static_cast<long long>(kMaxSeekPastEnd), static_cast<long long>(end));
        return s.buffer.m_Position;
    }
    return s.buffer.Seek(whence, offset);
}

bool LoadSave_feof(const LoadSaveStream& s) {
    return s.buffer.m_Position >= s.buffer.m_Size;
}

bool LoadSave_feoln(const LoadSaveStream& s) {
    if (LoadSave_feof(s)) return true;
    const uint8_t c = s.buffer.m_pData[s.buffer.m_Position];
    return c == '\r' || c == '\n';
}

int32_t LoadSave_fgetc(LoadSaveStream& s) {
    IBuffer& b = s.buffer;
    if (b.m_Position >= b.m_Size) {
        if (b.m_Position < INT32_MAX) ++b.m_Position;
        return -1;
    }
    return static_cast<int8_t>(b.m_pData[b.m_Position++]);
}

int32_t LoadSave_freadreal(LoadSaveStream& s, double* value) {
    IBuffer& b = s.buffer;
    *value = 0;
    int32_t at = b.m_Position;
    while (at < b.m_Size && std::isspace(b.m_pData[at])) ++at;
    int32_t end = at;
    while (end < b.m_Size && b.m_pData[end] != 0 && !std::isspace(b.m_pData[end])) ++end;
    // strtod reads a terminated copy, so it cannot run past the data.
    const std::string digits(reinterpret_cast<const char*>(b.m_pData + at),
                             static_cast<size_t>(end - at));
    char* stop = nullptr;
    const double d = std::strtod(digits.c_str(), &stop);
    const auto used = static_cast<int32_t>(stop - digits.c_str());
    b.m_Position = at;
    if (used == 0) return 0;
    *value = d;
    b.m_Position = at + used;
    return used;
}

int32_t LoadSave_fread(void* destination, int32_t size, int32_t count, LoadSaveStream& s) {
    return s.buffer.ReadBytes(destination, size, count);
}

int32_t LoadSave_fputs(LoadSaveStream& s, const char* text) {
    if (!text || !*text) return 0;
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
        out += *p;
    }
    return s.buffer.WriteBytes(out.data(), 1, static_cast<int32_t>(out.size()));
}

int32_t LoadSave_fwrite(const void* source, int32_t size, int32_t count, LoadSaveStream& s) {
    return s.buffer.WriteBytes(source, size, count);
}
