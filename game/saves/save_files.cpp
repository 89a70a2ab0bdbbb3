// The save area's eleven files: ten slots and the settings file, each one
// line of Base64 text holding an INI document. open_savefile makes a file
// the engine's one open INI document, ini_write_real2 writes a number as
// the text `string` gives it, close_savefile stores the document back (or
// drops it). The engine's text-file close writes beside the file and
// renames over it, so a failed or interrupted store keeps the old save.
#include <map>
#include <set>
#include <string>

#include "engine/builtins/file/file_builtins.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/console.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/saves/save_files.h"

namespace {

// The names refused since the run started, and the files whose last store
// failed, each with whether an older file of that name was kept.
struct SaveFilesState {
    std::set<std::string> refused;
    std::map<std::string, bool> failed;
};
SaveFilesState SaveFiles;

// More lines, or more text, than a save ever has (a few kilobytes): such a
// file is not one of ours, and decoding and parsing it would only cost
// memory and time at start.
constexpr int64_t kMaxLines = 1000000;
constexpr size_t kMaxSaveText = size_t{1} << 20;
constexpr int32_t kFirstSlot = 1, kLastSlot = 10;

std::string Text(const RValue& value) {
    return value.Kind() == VALUE_STRING && value.pString ? value.pString->Text() : "";
}

// Only the settings file and slots 1-10 are ever stored: a name made of
// anything else (slot 0 before a slot is chosen, a typed name) is refused,
// so no stray file appears in the save area.
bool IsSaveName(const std::string& name) {
    if (name == Text(GlobalVar(uv::str_temp_file_name))) return true;
    const std::string prefix = Text(GlobalVar(uv::str_save_file_name));
    if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (int32_t slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (name == prefix + std::to_string(slot)) return true;
    return false;
}

// An INI document holds at least one "[section]" line.
bool HasSection(const std::string& ini) {
    size_t line = 0;
    while (line < ini.size()) {
        size_t end = ini.find_first_of("\r\n", line);
        if (end == std::string::npos) end = ini.size();
        const size_t first = ini.find_first_not_of(" \t", line);
        if (first < end && ini[first] == '[' && ini.find(']', first) < end) return true;
        line = end + 1;
    }
    return false;
}

}  // namespace

RValue* vtl_Script_open_savefile(CInstance* self, CInstance* other, RValue* result, int argc,
                                 RValue** args) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    const RValue name = Arg(argc, args, 0);
    frame.SetLine(1);
    GlobalVar(uv::current_file) = name;
    // Gathered as bytes: appending to a script string copies it each time.
    std::string text;
    RValue r;
    frame.SetLine(2);
    bool unreadable = false;
    if (Num(CallBuiltin(bf::file_exists, self, other, r, name)) > 0.5) {
        RValue file;
        CallBuiltin(bf::file_text_open_read, self, other, file, name);
        int64_t lines = 0;
        // Each line is read as file_text_readln reads it, but measured before
        // it is copied: a line past the bound costs nothing more.
        std::string line;
        while (Num(file) >= 0 && Num(CallBuiltin(bf::file_text_eof, self, other, r, file)) <= 0.5) {
            const bool fits = FileText_ReadLineAtMost(static_cast<int32_t>(Num(file)),
                                                      kMaxSaveText - text.size(), &line);
            text += line;
            if (!fits || ++lines > kMaxLines || text.size() > kMaxSaveText) {
                text.clear();
                unreadable = true;
                break;
            }
        }
        if (Num(file) >= 0) CallBuiltin(bf::file_text_close, self, other, r, file);
    }
    frame.SetLine(3);
    RValue ini;
    CallBuiltin(bf::base64_decode, self, other, ini, RValue::Text(text.c_str()));
    // Text that is there but decodes to nothing, or to something without a
    // single section, is a damaged file: it loads as defaults, and says so
    // once.
    if (unreadable || (!text.empty() && !HasSection(Text(ini)))) {
        ReleaseConsole.Output("Save file %s is unreadable: it loads as defaults\n",
                              Text(name).c_str());
        ini = RValue::Text("");
    }
    CallBuiltin(bf::ini_open_from_string, self, other, r, ini);
    return result;
}

RValue* vtl_Script_close_savefile(CInstance* self, CInstance* other, RValue* result, int argc,
                                  RValue** args) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    RValue text;
    frame.SetLine(1);
    CallBuiltin(bf::ini_close, self, other, text);
    if (Num(Arg(argc, args, 0)) <= 0.5) return result;
    frame.SetLine(2);
    const std::string name = Text(GlobalVar(uv::current_file));
    if (!IsSaveName(name)) {
        if (SaveFiles.refused.insert(name).second)
            ReleaseConsole.Output("Save file \"%s\" is not a save slot: nothing stored\n",
                                  name.c_str());
        return result;
    }
    RValue encoded, file, r;
    CallBuiltin(bf::base64_encode, self, other, encoded, text);
    frame.SetLine(3);
    const bool hadFile =
        Num(CallBuiltin(bf::file_exists, self, other, r, RValue::Text(name.c_str()))) > 0.5;
    CallBuiltin(bf::file_text_open_write, self, other, file, RValue::Text(name.c_str()));
    // The store happens at the close: a failed one keeps the old file, when
    // there was one.
    bool stored = false;
    if (Num(file) >= 0) {
        CallBuiltin(bf::file_text_write_string, self, other, r, file, encoded);
        CallBuiltin(bf::file_text_close, self, other, r, file);
        stored = Num(r) > 0.5;
        if (!stored)
            ReleaseConsole.Output("Save file %s could not be written: %s\n", name.c_str(),
                                  hadFile ? "the old file is kept" : "no file was written");
    } else {
        ReleaseConsole.Output("Save file %s could not be opened for writing: %s\n", name.c_str(),
                              hadFile ? "the old file is kept" : "no file was written");
    }
    if (stored) {
        *result = RValue::Real(1);
        SaveFiles.failed.erase(name);
    } else {
        SaveFiles.failed[name] = hadFile;
    }
    // The player is told on screen while any file's last store failed, and
    // the run then ends with a status that says so.
    Run_SetSaveFailed(!SaveFiles.failed.empty());
    frame.SetLine(4);
    GlobalVar(uv::current_file) = "";
    return result;
}

void SaveFiles_ForgetRefusals() {
    SaveFiles.refused.clear();
}

SaveFailure SaveFiles_Failure() {
    SaveFailure failure;
    for (const auto& [name, oldKept] : SaveFiles.failed) {
        failure.any = true;
        // One file lost with nothing to fall back on outweighs the others.
        failure.nothingKept = failure.nothingKept || !oldKept;
    }
    return failure;
}

void SaveFiles_ForgetFailures() {
    SaveFiles.failed.clear();
    Run_SetSaveFailed(false);
}

RValue* vtl_Script_ini_write_real2(CInstance* self, CInstance* other, RValue* result, int argc,
                                   RValue** args) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    RValue text, r;
    frame.SetLine(1);
    CallBuiltin(bf::string, self, other, text, Arg(argc, args, 2));
    frame.SetLine(2);
    CallBuiltin(bf::ini_write_string, self, other, r, Arg(argc, args, 0), Arg(argc, args, 1), text);
    return result;
}
