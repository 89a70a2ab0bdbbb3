// The binary-file built-ins: whole files held in memory, read and written
// byte by byte, written back into the save area when closed.
#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/runtime/console.h"
#include "engine/script/error_report.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

// The open entry of argument 0, or null after "File is not opened.".
BinaryFileEntry* OpenEntry(RValue* args) {
    const int32_t h = GetArgInt32(args, 0);
    // The range is tested before the table is indexed, which limits handles to 1 through 31. An
    // entry in use but without a stream, as a failed rewrite leaves it, also counts as not opened.
    if (h < 1 || h >= kFileHandles || !FileHandles.binary[h].inUse || !FileHandles.binary[h].stream) {
        RaiseError("File is not opened.", false);
        return nullptr;
    }
    return &FileHandles.binary[h];
}

// Mode 0 reads the existing file; 1 starts empty; 2 reads it and writes it
// back. Both writing modes store the whole file when closed.
LoadSaveStreamPtr OpenStream(const std::string& path, int32_t mode) {
    // Only the writing modes may need a directory that does not exist yet.
    if (mode != BIN_READ) CreateDirectoryForFile(path);
    return LoadSave_fopen(path.c_str(), mode == BIN_READ ? "rb" : mode == BIN_WRITE ? "wb" : "rw");
}

// [-1]
FILE_BUILTIN(F_FileBinOpen) {
    result = RValue::Real(-1);
    const int32_t h = FreeBinaryHandle();
    if (h < 0) return;
    BinaryFileEntry& e = FileHandles.binary[h];
    CloseBinaryEntry(e);
    const char* name = GetArgString(args, 0);
    const int32_t mode = GetArgInt32(args, 1);
    // The save area wins over the bundle when both hold the name. A name found in neither maps to
    // the save area, so that a writing mode can create the file there.
    e.path = SaveFileExists(name) ? SaveAreaPath(name) : BundleFileExists(name) ? BundlePath(name)
                                                                               : SaveAreaPath(name);
    // A mode outside 0 to 2 leaves the stream null and ends in the same error as a file that
    // cannot be opened.
    if (mode >= BIN_READ && mode <= BIN_READ_WRITE && !e.path.empty())
        e.stream = OpenStream(e.path, mode);
    if (!e.stream) {
        e.path.clear();
        ReleaseConsole.Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    e.mode = mode;
    // Set only once a stream exists, so after a failed open the handle is still free for the next
    // call.
    e.inUse = true;
    result = RValue::Real(h);
}

FILE_BUILTIN(F_FileBinRewrite) {
    const int32_t h = GetArgInt32(args, 0);
    if (h < 1 || h >= kFileHandles || !FileHandles.binary[h].inUse) {
        RaiseError("Trying to rewrite unopened file.", false);
        return;
    }
    BinaryFileEntry& e = FileHandles.binary[h];
    // The old stream is closed before the same path is opened again, so its closing write cannot
    // land on top of the new contents.
    if (e.stream) LoadSave_fclose(std::move(e.stream));
    e.stream = LoadSave_fopen(e.path.c_str(), "wb+");
    // From here on F_FileBinReadByte refuses the handle, and one opened read-only becomes
    // writable.
    e.mode = BIN_WRITE;
}

FILE_BUILTIN(F_FileBinClose) {
    const int32_t h = GetArgInt32(args, 0);
    // The stream is not tested, so an entry left without one by a failed rewrite can still be
    // closed and its handle reused.
    if (h < 1 || h >= kFileHandles || !FileHandles.binary[h].inUse) {
        RaiseError("Trying to close unopened file.", false);
        return;
    }
    CloseBinaryEntry(FileHandles.binary[h]);
}

FILE_BUILTIN(F_FileBinPosition) {
    if (BinaryFileEntry* e = OpenEntry(args)) result = RValue::Real(LoadSave_ftell(*e->stream));
}

FILE_BUILTIN(F_FileBinSize) {
    BinaryFileEntry* e = OpenEntry(args);
    if (!e) return;
    LoadSaveStream& s = *e->stream;
    const int32_t position = LoadSave_ftell(s);
    // LoadSave_fseek returns the new position, unlike the standard fseek, so seeking to the end
    // gives the size. At position 3 of a 10-byte file this yields 10, and the next call goes back
    // to 3.
    const int32_t size = LoadSave_fseek(s, 0, 2);
    LoadSave_fseek(s, position, 0);
    result = RValue::Real(size);
}

FILE_BUILTIN(F_FileBinSeek) {
    if (BinaryFileEntry* e = OpenEntry(args)) LoadSave_fseek(*e->stream, GetArgInt32(args, 1), 0);
}

FILE_BUILTIN(F_FileBinReadByte) {
    BinaryFileEntry* e = OpenEntry(args);
    if (!e) return;
    result = RValue::Real(0);
    uint8_t byte = 0;
    // The mode is tested before the read, so a refused handle does not advance. Reading at the end
    // of the file takes the same error path and returns the 0 set above.
    if (e->path.empty() || e->mode == BIN_WRITE || LoadSave_fread(&byte, 1, 1, *e->stream) != 1) {
        RaiseError("Error reading byte.", false);
        return;
    }
    result = RValue::Real(byte);
}

// A read-only handle ignores the byte.
FILE_BUILTIN(F_FileBinWriteByte) {
    BinaryFileEntry* e = OpenEntry(args);
    if (!e || e->mode == BIN_READ) return;
    // Only the low eight bits are kept: 300 is written as 44 and -1 as 255.
    const auto byte = static_cast<uint8_t>(GetArgInt32(args, 1));
    LoadSave_fwrite(&byte, 1, 1, *e->stream);
}

}  // namespace

void RegisterFileBinFunctions() {
    AddBuiltinFunction("file_bin_open", F_FileBinOpen, 2, true);
    AddBuiltinFunction("file_bin_rewrite", F_FileBinRewrite, 1, true);
    AddBuiltinFunction("file_bin_close", F_FileBinClose, 1, true);
    AddBuiltinFunction("file_bin_position", F_FileBinPosition, 1, true);
    AddBuiltinFunction("file_bin_size", F_FileBinSize, 1, true);
    AddBuiltinFunction("file_bin_seek", F_FileBinSeek, 2, true);
    AddBuiltinFunction("file_bin_read_byte", F_FileBinReadByte, 1, true);
    AddBuiltinFunction("file_bin_write_byte", F_FileBinWriteByte, 2, true);
}
