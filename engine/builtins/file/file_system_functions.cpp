// Sections: [files] [directories] [listing] [file names] [programs,
// parameters, environment] [registration]
//
// The built-ins that treat files and directories as wholes. Names map into
// the save area and the bundle; every change happens in the save area.
#include <glob.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/error_report.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// [files] ---------------------------------------------------------------------------

// The bundle is asked first.
FILE_BUILTIN(F_FileExists) {
    const char* name = GetArgString(args, 0);
    // The save area first: the files a game asks about are mostly its own.
    result = RValue::Real(SaveFileExists(name) || BundleFileExists(name) ? 1 : 0);
}

// Only a file in the save area is touched; for any other name the result
// stays as it was.
FILE_BUILTIN(F_FileDelete) {
    const char* name = GetArgString(args, 0);
    if (SaveFileExists(name)) result = RValue::Real(DeleteSaveFile(name) ? 1 : 0);
}

FILE_BUILTIN(F_FileRename) {
    const char* from = GetArgString(args, 0);
    if (!SaveFileExists(from)) return;
    const std::string source = SaveAreaPath(from);
    const std::string target = SaveAreaPath(GetArgString(args, 1));
    result =
        RValue::Real(!target.empty() && std::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0);
}

// [-1]
FILE_BUILTIN(F_FileCopy) {
    result = RValue::Real(-1);
    const char* from = GetArgString(args, 0);
    const char* to = GetArgString(args, 1);
    int64_t length = 0;
    void* bytes = ReadSaveOrBundleFile(from, &length);
    if (!bytes) {
        ReleaseConsole.Output("Unable to open source file %s\n", from ? from : "");
        return;
    }
    const std::string target = SaveAreaPath(to);
    CreateDirectoryForFile(target);
    if (target.empty() || !WriteSaveFile(target.c_str(), bytes, static_cast<size_t>(length)))
        ReleaseConsole.Output("Unable to open destination file %s\n", to ? to : "");
    else
        result = RValue::Real(0);
    MemoryManager::Free(bytes);
}

FILE_BUILTIN(F_FileAttributes) {
    result = RValue::Real(0);
}

// [directories] ------------------------------------------------------------------------

FILE_BUILTIN(F_DirectoryExists) {
    const char* name = GetArgString(args, 0);
    result = RValue::Real(IsDirectory(SaveAreaPath(name)) || IsDirectory(BundlePath(name)) ? 1 : 0);
}

FILE_BUILTIN(F_DirectoryCreate) {
    const std::string path = SaveAreaPath(GetArgString(args, 0));
    result = RValue::Real(!path.empty() && CreateDirectoryRecursive(path) ? 1 : 0);
}

// The save area's own root never maps, so it cannot be removed this way.
FILE_BUILTIN(F_DirectoryDestroy) {
    const std::string path = SaveAreaPath(GetArgString(args, 0));
    if (!path.empty()) DeleteDirectory(path);
}

// [listing] --------------------------------------------------------------------------

// glob characters of an area folder stand for themselves.
std::string EscapeGlob(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("*?[]\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// The mapped mask with its area folder escaped: only the script's part of it
// is a pattern.
std::string Pattern(const std::string& mapped, const std::string& folder) {
    if (mapped.compare(0, folder.size(), folder) != 0) return EscapeGlob(mapped);
    return EscapeGlob(folder) + mapped.substr(folder.size());
}

void AddMatches(const std::string& pattern) {
    if (pattern.empty()) return;
    glob_t g{};
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            const std::string name = FilenameName(g.gl_pathv[i]);
            if (name == "." || name == ".." || SaveArea_IsPartialWrite(name.c_str())) continue;
            bool seen = false;
            for (const std::string& f : FileHandles.found) seen = seen || f == name;
            if (!seen) FileHandles.found.push_back(name);
        }
    }
    globfree(&g);
}

// Save-area matches first, then bundle matches not seen before, each sorted;
// a copy the save-area writer has not finished is never listed. The
// attributes are not used.
FILE_BUILTIN(F_FileFindFirst) {
    SetTextResult(result, "");
    FileHandles.finding = false;
    FileHandles.found.clear();
    FileHandles.foundIndex = 0;
    const char* mask = GetArgString(args, 0);
    const std::string save = SaveAreaPath(mask), bundle = BundlePath(mask);
    if (!save.empty()) AddMatches(Pattern(save, SaveArea_GetDirectory()));
    if (!bundle.empty()) AddMatches(Pattern(bundle, Bundle_GetDirectory()));
    if (FileHandles.found.empty()) return;
    FileHandles.finding = true;
    SetTextResult(result, FileHandles.found[0]);
}

FILE_BUILTIN(F_FileFindNext) {
    SetTextResult(result, "");
    if (!FileHandles.finding || FileHandles.foundIndex + 1 >= FileHandles.found.size()) return;
    SetTextResult(result, FileHandles.found[++FileHandles.foundIndex]);
}

FILE_BUILTIN(F_FileFindClose) {
    if (!FileHandles.finding) return;
    FileHandles.found.clear();
    FileHandles.foundIndex = 0;
    FileHandles.finding = false;
}

// [file names] ------------------------------------------------------------------------

// A string's text (null for one without text), a number's text form; null
// for the other kinds, which the built-ins report in their own words.
const char* TextArg(RValue* args, int n) {
    switch (args[n].Kind()) {
        case VALUE_STRING:
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return GetArgString(args, n);
        default:
            return nullptr;
    }
}

FILE_BUILTIN(F_FilenameName) {
    SetTextResult(result, FilenameName(TextArg(args, 0)));
}

// The directory part; a bare name falls back to where the file exists.
std::string DirectoryPart(const char* path) {
    std::string dir = FilenamePath(path);
    if (!dir.empty()) return dir;
    if (SaveFileExists(path)) return FilenamePath(SaveAreaPath(path).c_str());
    if (BundleFileExists(path)) return FilenamePath(BundlePath(path).c_str());
    return "";
}

FILE_BUILTIN(F_FilenamePath) {
    const char* path = TextArg(args, 0);
    if (!path) {
        RaiseError("null string passed to filename_path", true);
        return;
    }
    const std::string dir = DirectoryPart(path);
    SetTextResult(result, dir.empty() ? dir : dir + "/");
}

FILE_BUILTIN(F_FilenameDir) {
    const char* path = TextArg(args, 0);
    if (!path) {
        RaiseError("null string passed to filename_dir", true);
        return;
    }
    std::string dir = DirectoryPart(path);
    if (dir.size() >= 2 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    SetTextResult(result, dir);
}

FILE_BUILTIN(F_FilenameDrive) {
    SetTextResult(result, FilenameDrive(TextArg(args, 0)));
}

FILE_BUILTIN(F_FilenameExt) {
    SetTextResult(result, FilenameExt(TextArg(args, 0)));
}

FILE_BUILTIN(F_FilenameChangeExt) {
    const char* p = TextArg(args, 0);
    const char* e = TextArg(args, 1);
    const std::string path = p ? p : "", ext = e ? e : "";
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        SetTextResult(result, path.substr(0, dot) + ext);
    else if (ext.empty() || ext[0] == '.')
        SetTextResult(result, path + ext);
    else
        SetTextResult(result, path + "." + ext);
}

// [programs, parameters, environment] -----------------------------------------------------

// Programs are never started from scripts.
FILE_BUILTIN(F_ExecuteProgram) {
    const char* program = GetArgString(args, 0);
    result = RValue::Real(-1);
    ReleaseConsole.Output("Cannot execute %s\n", program ? program : "");
}

FILE_BUILTIN(F_ExecuteShell) {
    const char* program = GetArgString(args, 0);
    if (!program || !*program) {
        result = RValue::Real(0);
        return;
    }
    result = RValue::Real(-1);
    ReleaseConsole.Output("Cannot execute %s\n", program);
}

FILE_BUILTIN(F_ParameterCount) {
    result = RValue::Real(CommandLine_ParameterCount());
}

FILE_BUILTIN(F_ParameterString) {
    const char* p = CommandLine_ParameterString(GetArgInt32(args, 0));
    SetTextResult(result, p ? p : "");
}

FILE_BUILTIN(F_EnvironmentGetVariable) {
    const char* name = GetArgString(args, 0);
    const char* value = name && *name ? std::getenv(name) : nullptr;
    SetTextResult(result, value ? value : "");
}

}  // namespace

// [registration] ---------------------------------------------------------------------------

void RegisterFileSystemFunctions() {
    AddBuiltinFunction("file_exists", F_FileExists, 1, true);
    AddBuiltinFunction("file_delete", F_FileDelete, 1, true);
    AddBuiltinFunction("file_rename", F_FileRename, 2, true);
    AddBuiltinFunction("file_copy", F_FileCopy, 2, true);
    AddBuiltinFunction("directory_exists", F_DirectoryExists, 1, true);
    AddBuiltinFunction("directory_create", F_DirectoryCreate, 1, true);
    AddBuiltinFunction("directory_destroy", F_DirectoryDestroy, 1, true);
    AddBuiltinFunction("file_find_first", F_FileFindFirst, 2, true);
    AddBuiltinFunction("file_find_next", F_FileFindNext, 0, true);
    AddBuiltinFunction("file_find_close", F_FileFindClose, 0, true);
    AddBuiltinFunction("file_attributes", F_FileAttributes, 2, true);
    AddBuiltinFunction("filename_name", F_FilenameName, 1, true);
    AddBuiltinFunction("filename_path", F_FilenamePath, 1, true);
    AddBuiltinFunction("filename_dir", F_FilenameDir, 1, true);
    AddBuiltinFunction("filename_drive", F_FilenameDrive, 1, true);
    AddBuiltinFunction("filename_ext", F_FilenameExt, 1, true);
    AddBuiltinFunction("filename_change_ext", F_FilenameChangeExt, 2, true);
    AddBuiltinFunction("execute_program", F_ExecuteProgram, 3, true);
    AddBuiltinFunction("execute_shell", F_ExecuteShell, 2, true);
    AddBuiltinFunction("parameter_count", F_ParameterCount, 0, true);
    AddBuiltinFunction("parameter_string", F_ParameterString, 1, true);
    AddBuiltinFunction("environment_get_variable", F_EnvironmentGetVariable, 1, true);
}
