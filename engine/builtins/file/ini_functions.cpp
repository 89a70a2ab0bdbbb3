// The INI built-ins: one document open at a time, from a file (written back
// into the save area when closed after a change) or from a text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/builtins/file/file_builtins.h"
#include "engine/script/error_report.h"

namespace {

constexpr const char* kUndefinedRead = "Trying to read from undefined INI file";
constexpr const char* kUndefinedChange = "Trying to change undefined INI file";

// The open document, or null after the message.
IniFile* Document(const char* message) {
    if (!FileHandles.ini) RaiseError(message, false);
    return FileHandles.ini.get();
}

// Produces the text of the open document (writing a changed file-backed one)
// and drops it; "" when none is open.
std::string CloseDocument() {
    if (!FileHandles.ini) return "";
    std::string text = FileHandles.ini->GetText();
    FileHandles.ini.reset();
    return text;
}

FILE_BUILTIN(F_IniOpenFromString) {
    CloseDocument();
    const char* text = GetArgString(args, 0);
    FileHandles.ini = std::make_unique<IniFile>();
    FileHandles.ini->ParseText(text, text ? std::strlen(text) : 0);
}

// A file in neither area gives an empty document still backed by the name,
// so that a later write creates it.
FILE_BUILTIN(F_IniOpen) {
    CloseDocument();
    FileHandles.ini = std::make_unique<IniFile>();
    FileHandles.ini->Open(GetArgString(args, 0));
}

FILE_BUILTIN(F_IniClose) {
    SetTextResult(result, CloseDocument());
}

FILE_BUILTIN(F_IniReadString) {
    const IniFile* ini = Document(kUndefinedRead);
    if (!ini) return;
    const std::string_view* value = ini->ReadString(GetArgString(args, 0), GetArgString(args, 1));
    if (value)
        SetTextResult(result, std::string(*value));
    else
        SetTextResult(result, GetArgString(args, 2) ? GetArgString(args, 2) : "");
}

FILE_BUILTIN(F_IniReadReal) {
    result = RValue::Real(
        ini_read_real_typed(GetArgString(args, 0), GetArgString(args, 1), GetArgReal(args, 2)));
}

FILE_BUILTIN(F_IniWriteString) {
    if (IniFile* ini = Document(kUndefinedRead))
        ini->WriteString(GetArgString(args, 0), GetArgString(args, 1), GetArgString(args, 2));
}

FILE_BUILTIN(F_IniWriteReal) {
    IniFile* ini = Document(kUndefinedRead);
    if (!ini) return;
    char text[256];
    std::snprintf(text, sizeof text, "%f", GetArgReal(args, 2));
    ini->WriteString(GetArgString(args, 0), GetArgString(args, 1), text);
}

FILE_BUILTIN(F_IniKeyExists) {
    if (const IniFile* ini = Document(kUndefinedRead))
        result = RValue::Real(ini->KeyExists(GetArgString(args, 0), GetArgString(args, 1)) ? 1 : 0);
}

FILE_BUILTIN(F_IniSectionExists) {
    if (const IniFile* ini = Document(kUndefinedRead))
        result = RValue::Real(ini->SectionExists(GetArgString(args, 0)) ? 1 : 0);
}

FILE_BUILTIN(F_IniKeyDelete) {
    if (IniFile* ini = Document(kUndefinedChange))
        ini->DeleteKey(GetArgString(args, 0), GetArgString(args, 1));
}

FILE_BUILTIN(F_IniSectionDelete) {
    if (IniFile* ini = Document(kUndefinedChange)) ini->DeleteSection(GetArgString(args, 0));
}

}  // namespace

namespace {

// A whole number of at most 15 digits, with nothing after it or only a
// fraction of zeros ("30", "1.000000"): what a game stores most. Such a
// number is exact in a double, so it is what atof gives, without atof.
bool ReadWholeNumber(std::string_view text, double* value) {
    uint64_t n = 0;
    size_t i = 0;
    for (; i < text.size() && i < 15 && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + static_cast<uint64_t>(text[i] - '0');
    if (i == 0) return false;
    if (i < text.size()) {
        if (text[i] != '.') return false;
        for (size_t j = i + 1; j < text.size(); ++j)
            if (text[j] != '0') return false;
    }
    *value = static_cast<double>(n);
    return true;
}

}  // namespace

double ini_read_real_typed(const char* section, const char* key, double fallback) {
    const IniFile* ini = Document(kUndefinedRead);
    const std::string_view* value = ini ? ini->ReadString(section, key) : nullptr;
    if (!value) return fallback;
    if (double whole = 0; ReadWholeNumber(*value, &whole)) return whole;
    // A value is read as atof reads its text; a short one (any number) is
    // terminated in a stack buffer rather than a string of its own.
    char text[64];
    if (value->size() < sizeof text) {
        std::memcpy(text, value->data(), value->size());
        text[value->size()] = '\0';
        return std::atof(text);
    }
    return std::atof(std::string(*value).c_str());
}

void RegisterIniFunctions() {
    AddBuiltinFunction("ini_open_from_string", F_IniOpenFromString, 1, true);
    AddBuiltinFunction("ini_open", F_IniOpen, 1, true);
    AddBuiltinFunction("ini_close", F_IniClose, 0, true);
    AddBuiltinFunction("ini_read_string", F_IniReadString, 3, true);
    AddBuiltinFunction("ini_read_real", F_IniReadReal, 3, true);
    AddBuiltinFunction("ini_write_string", F_IniWriteString, 3, true);
    AddBuiltinFunction("ini_write_real", F_IniWriteReal, 3, true);
    AddBuiltinFunction("ini_key_exists", F_IniKeyExists, 2, true);
    AddBuiltinFunction("ini_section_exists", F_IniSectionExists, 1, true);
    AddBuiltinFunction("ini_key_delete", F_IniKeyDelete, 2, true);
    AddBuiltinFunction("ini_section_delete", F_IniSectionDelete, 1, true);
}
