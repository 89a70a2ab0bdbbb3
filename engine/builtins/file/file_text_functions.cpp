// Sections: [opening and closing] [reading] [writing] [the legacy file]
// [registration]
//
// The text-file built-ins (handles 1 to 31 over in-memory streams, written
// back into the save area when closed; line ends written as CR LF) and the
// legacy file without a handle.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/builtins/file/file_builtins.h"
#include "engine/runtime/console.h"
#include "engine/script/error_report.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

// The byte read back at the end of a file, and in its place for 0xFF.
constexpr char kEndMarker = '\xFF';

TextFileEntry* EntryIn(RValue* args, int32_t state, const char* message) {
    const int32_t h = GetArgInt32(args, 0);
    if (h < 1 || h >= kFileHandles || FileHandles.text[h].state != state ||
        !FileHandles.text[h].stream) {
        RaiseError(message, false);
        return nullptr;
    }
    return &FileHandles.text[h];
}

TextFileEntry* Reading(RValue* args) {
    return EntryIn(args, TEXT_READ, "File is not opened for reading.");
}

TextFileEntry* Writing(RValue* args) {
    return EntryIn(args, TEXT_WRITE, "File not opened for writing.");
}

// Fills the lowest free entry; its handle, or -1.
int32_t Open(std::string path, LoadSaveStreamPtr stream, int32_t state) {
    const int32_t h = FreeTextHandle();
    if (h < 0) return -1;
    TextFileEntry& e = FileHandles.text[h];
    e.path = std::move(path);
    e.stream = std::move(stream);
    e.state = state;
    return h;
}

void FailedToOpen(const std::string& name) {
    ReleaseConsole.Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
}

// A stream on the path (its folders made first when it is written); the
// handle in the state, or -1 after the console line.
int32_t OpenPath(const std::string& path, const char* mode, int32_t state) {
    if (state == TEXT_WRITE) CreateDirectoryForFile(path);
    LoadSaveStreamPtr stream = path.empty() ? nullptr : LoadSave_fopen(path.c_str(), mode);
    if (!stream) {
        FailedToOpen(path);
        return -1;
    }
    return Open(path, std::move(stream), state);
}

// [opening and closing] ---------------------------------------------------------

// [-1]
// The handle is taken before the argument is looked at: with every handle
// open the answer is the maximum-exceeded report, whatever the argument.
FILE_BUILTIN(F_FileTextOpenFromString) {
    result = RValue::Real(-1);
    if (FreeTextHandle() < 0) return;
    if (args[0].Kind() != VALUE_STRING) {
        ReleaseConsole.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    auto stream = std::make_unique<LoadSaveStream>();
    const char* text = GetArgString(args, 0);
    if (text) stream->buffer.WriteBytes(text, 1, static_cast<int32_t>(std::strlen(text)));
    stream->buffer.m_Position = 0;
    result = RValue::Real(Open("FileFromString", std::move(stream), TEXT_READ));
}

// [-1]
FILE_BUILTIN(F_FileTextOpenRead) {
    result = RValue::Real(-1);
    if (FreeTextHandle() < 0) return;
    const char* name = GetArgString(args, 0);
    const std::string path = ExistingFilePath(name);
    if (path.empty()) {
        FailedToOpen(name ? name : "");
        return;
    }
    result = RValue::Real(OpenPath(path, "rt", TEXT_READ));
}

// [-1]
FILE_BUILTIN(F_FileTextOpenWrite) {
    result = RValue::Real(-1);
    if (FreeTextHandle() < 0) return;
    result = RValue::Real(OpenPath(SaveAreaPath(GetArgString(args, 0)), "w", TEXT_WRITE));
}

// [-1] A file only the bundle has is first copied into the save area.
FILE_BUILTIN(F_FileTextOpenAppend) {
    result = RValue::Real(-1);
    if (FreeTextHandle() < 0) return;
    const char* name = GetArgString(args, 0);
    const std::string path = SaveAreaPath(name);
    if (!path.empty() && !SaveFileExists(name) && BundleFileExists(name)) {
        LoadSaveStreamPtr from = LoadSave_fopen(BundlePath(name).c_str(), "rb");
        LoadSaveStreamPtr to = LoadSave_fopen(path.c_str(), "wb");
        if (from && to) {
            LoadSave_fwrite(from->buffer.m_pData, 1, from->buffer.m_Size, *to);
            LoadSave_fclose(std::move(to));
        }
    }
    result = RValue::Real(OpenPath(path, "a+", TEXT_WRITE));
}

FILE_BUILTIN(F_FileTextClose) {
    const int32_t h = GetArgInt32(args, 0);
    if (h < 1 || h >= kFileHandles) {
        RaiseError("Trying to close text file that has not been opened.", false);
        return;
    }
    TextFileEntry& e = FileHandles.text[h];
    // 0 when a write stream could not store its file (the old file stays and
    // the store has said why), so a script's save can tell it was not kept.
    const bool stored = !e.stream || LoadSave_fclose(std::move(e.stream));
    e.path.clear();
    e.state = TEXT_CLOSED;
    result = RValue::Real(stored ? 1 : 0);
}

// [reading] -------------------------------------------------------------------------

// The characters up to the next line end, which stays to be read.
FILE_BUILTIN(F_FileTextReadString) {
    TextFileEntry* e = Reading(args);
    if (!e) return;
    LoadSaveStream& s = *e->stream;
    std::string text;
    for (;;) {
        const int32_t c = LoadSave_fgetc(s);
        const bool lineEnd = c == '\n' || c == '\r';
        if (!lineEnd && c != -1) text += static_cast<char>(c);
        if (LoadSave_feof(s) || lineEnd) {
            if (lineEnd) LoadSave_fseek(s, -1, 1);
            break;
        }
    }
    SetTextResult(result, text);
}

FILE_BUILTIN(F_FileTextReadReal) {
    TextFileEntry* e = Reading(args);
    if (!e) return;
    double value = 0;
    LoadSave_freadreal(*e->stream, &value);
    result = RValue::Real(value);
}

// The characters up to and including the next line feed; at the very end the
// end marker.
FILE_BUILTIN(F_FileTextReadln) {
    if (!Reading(args)) return;
    std::string text;
    FileText_ReadLineAtMost(GetArgInt32(args, 0), SIZE_MAX, &text);
    SetTextResult(result, text);
}

FILE_BUILTIN(F_FileTextEof) {
    if (TextFileEntry* e = Reading(args)) result = RValue::Real(LoadSave_feof(*e->stream) ? 1 : 0);
}

FILE_BUILTIN(F_FileTextEoln) {
    if (TextFileEntry* e = Reading(args)) result = RValue::Real(LoadSave_feoln(*e->stream) ? 1 : 0);
}

// [writing] -------------------------------------------------------------------------

FILE_BUILTIN(F_FileTextWriteString) {
    if (TextFileEntry* e = Writing(args)) LoadSave_fputs(*e->stream, GetArgString(args, 1));
}

FILE_BUILTIN(F_FileTextWriteReal) {
    TextFileEntry* e = Writing(args);
    if (!e) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", GetArgReal(args, 1));
    LoadSave_fputs(*e->stream, text);
}

FILE_BUILTIN(F_FileTextWriteln) {
    if (TextFileEntry* e = Writing(args)) LoadSave_fputs(*e->stream, "\n");
}

// [the legacy file] -------------------------------------------------------------------
//
// One standard-library stream without a handle. Its names are mapped like
// every other file name (read from the save area or the bundle, written only
// into the save area), not taken relative to the working directory.

std::FILE* LegacyIn(int32_t state, const char* message) {
    if (FileHandles.legacyState != state || !FileHandles.legacy) {
        RaiseError(message, false);
        return nullptr;
    }
    return FileHandles.legacy.get();
}

void CloseLegacy() {
    FileHandles.legacy.reset();
    FileHandles.legacyState = TEXT_CLOSED;
}

FILE_BUILTIN(F_FileOpenRead) {
    CloseLegacy();
    const std::string path = ExistingFilePath(GetArgString(args, 0));
    if (path.empty()) return;
    FileHandles.legacy.reset(std::fopen(path.c_str(), "rt"));
    if (FileHandles.legacy) FileHandles.legacyState = TEXT_READ;
}

void OpenLegacyForWriting(RValue* args, const char* mode, const char* message) {
    const char* name = args[0].Kind() == VALUE_STRING ? GetArgString(args, 0) : nullptr;
    if (!name) {
        RaiseError(message, false);
        return;
    }
    CloseLegacy();
    const std::string path = SaveAreaPath(name);
    if (path.empty()) return;
    CreateDirectoryForFile(path);
    FileHandles.legacy.reset(std::fopen(path.c_str(), mode));
    if (FileHandles.legacy) FileHandles.legacyState = TEXT_WRITE;
}

FILE_BUILTIN(F_FileOpenWrite) {
    OpenLegacyForWriting(args, "w+", "Error opening file for writing.");
}

FILE_BUILTIN(F_FileOpenAppend) {
    OpenLegacyForWriting(args, "a+", "Error opening file for appending.");
}

FILE_BUILTIN(F_FileClose) {
    CloseLegacy();
}

FILE_BUILTIN(F_FileEof) {
    std::FILE* f = LegacyIn(TEXT_READ, "File is not opened for reading.");
    if (!f) return;
    const int c = std::fgetc(f);
    if (c != EOF) std::ungetc(c, f);
    result = RValue::Real(c == EOF ? 1 : 0);
}

// At most 1024 characters; the end marker is appended at the end of the
// file. withLineEnd keeps the line feed that stops the read.
std::string ReadLegacyLine(std::FILE* f, bool withLineEnd) {
    std::string text;
    while (text.size() < 1024) {
        const int c = std::fgetc(f);
        if (c == EOF) {
            text += kEndMarker;
            break;
        }
        if (!withLineEnd && (c == '\r' || c == '\n')) break;
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    return text;
}

FILE_BUILTIN(F_FileReadString) {
    if (std::FILE* f = LegacyIn(TEXT_READ, "File not opened for reading."))
        SetTextResult(result, ReadLegacyLine(f, false));
}

FILE_BUILTIN(F_FileReadReal) {
    std::FILE* f = LegacyIn(TEXT_READ, "File not opened for reading.");
    if (!f) return;
    double value = 0;
    if (std::fscanf(f, "%lf", &value) != 1) value = 0;
    result = RValue::Real(value);
}

FILE_BUILTIN(F_FileReadln) {
    if (std::FILE* f = LegacyIn(TEXT_READ, "File not opened for reading."))
        SetTextResult(result, ReadLegacyLine(f, true));
}

FILE_BUILTIN(F_FileWriteString) {
    std::FILE* f = LegacyIn(TEXT_WRITE, "File not opened for writing.");
    const char* text = f ? GetArgString(args, 0) : nullptr;
    if (text) std::fputs(text, f);
}

FILE_BUILTIN(F_FileWriteReal) {
    if (std::FILE* f = LegacyIn(TEXT_WRITE, "File not opened for writing."))
        std::fprintf(f, "%10.4f", GetArgReal(args, 0));
}

FILE_BUILTIN(F_FileWriteln) {
    if (std::FILE* f = LegacyIn(TEXT_WRITE, "File not opened for writing.")) std::fputc('\n', f);
}

}  // namespace

// [registration] ------------------------------------------------------------------------

void RegisterFileTextFunctions() {
    AddBuiltinFunction("file_text_open_from_string", F_FileTextOpenFromString, 1, true);
    AddBuiltinFunction("file_text_open_read", F_FileTextOpenRead, 1, true);
    AddBuiltinFunction("file_text_open_write", F_FileTextOpenWrite, 1, true);
    AddBuiltinFunction("file_text_open_append", F_FileTextOpenAppend, 1, true);
    AddBuiltinFunction("file_text_close", F_FileTextClose, 1, true);
    AddBuiltinFunction("file_text_read_string", F_FileTextReadString, 1, true);
    AddBuiltinFunction("file_text_read_real", F_FileTextReadReal, 1, true);
    AddBuiltinFunction("file_text_readln", F_FileTextReadln, 1, true);
    AddBuiltinFunction("file_text_eof", F_FileTextEof, 1, true);
    AddBuiltinFunction("file_text_eoln", F_FileTextEoln, 1, true);
    AddBuiltinFunction("file_text_write_string", F_FileTextWriteString, 2, true);
    AddBuiltinFunction("file_text_write_real", F_FileTextWriteReal, 2, true);
    AddBuiltinFunction("file_text_writeln", F_FileTextWriteln, 1, true);
    AddBuiltinFunction("file_open_read", F_FileOpenRead, 1, true);
    AddBuiltinFunction("file_open_write", F_FileOpenWrite, 1, true);
    AddBuiltinFunction("file_open_append", F_FileOpenAppend, 1, true);
    AddBuiltinFunction("file_close", F_FileClose, 0, true);
    AddBuiltinFunction("file_read_string", F_FileReadString, 0, true);
    AddBuiltinFunction("file_read_real", F_FileReadReal, 0, true);
    AddBuiltinFunction("file_readln", F_FileReadln, 0, true);
    AddBuiltinFunction("file_eof", F_FileEof, 0, true);
    AddBuiltinFunction("file_write_string", F_FileWriteString, 1, true);
    AddBuiltinFunction("file_write_real", F_FileWriteReal, 1, true);
    AddBuiltinFunction("file_writeln", F_FileWriteln, 0, true);
}

bool FileText_ReadLineAtMost(int32_t handle, size_t max, std::string* line) {
    line->clear();
    if (handle < 1 || handle >= kFileHandles || FileHandles.text[handle].state != TEXT_READ ||
        !FileHandles.text[handle].stream)
        return true;
    LoadSaveStream& s = *FileHandles.text[handle].stream;
    if (LoadSave_feof(s)) {
        // Past the end: one read of the end marker.
        line->push_back(static_cast<char>(LoadSave_fgetc(s)));
    } else {
        // The rest of the line in one piece, its line feed included.
        IBuffer& b = s.buffer;
        const uint8_t* from = b.m_pData + b.m_Position;
        const size_t left = static_cast<size_t>(b.m_Size - b.m_Position);
        const void* feed = std::memchr(from, '\n', left);
        const size_t n =
            feed ? static_cast<size_t>(static_cast<const uint8_t*>(feed) - from) + 1 : left;
        b.m_Position += static_cast<int32_t>(n);
        // Measured where it lies: a line past the bound is never copied.
        if (n > max) return false;
        line->assign(reinterpret_cast<const char*>(from), n);
    }
    // A zero byte ends the text, as in the zero-filled line buffer.
    line->resize(std::strlen(line->c_str()));
    return true;
}
