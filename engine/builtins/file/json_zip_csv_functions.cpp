// JSON text to and from ds maps, zip archives into the save area, and CSV
// files into ds grids.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins/file/file_builtin_parts.h"
#include "engine/script/error_report.h"
#include "engine/support/ds_json.h"
#include "engine/support/load_csv.h"
#include "engine/support/zip_unzip.h"

namespace {

// A handle naming no map gives a string value without any text record.
FILE_BUILTIN(F_JsonEncode) {
    std::string text;
    if (DsMapToJsonText(GetArgInt32(args, 0), &text)) {
        SetTextResult(result, text);
        return;
    }
    result.ReleaseAndClear();
    result.kind = VALUE_STRING;
    result.pString = nullptr;
}

std::string Wrapped(const char* format, const std::string& text) {
    std::string out = format;
    out.replace(out.find("%s"), 2, text);
    return out;
}

// An object is parsed as it is; an array becomes the value of "default";
// anything else (a number as text with two decimals) the string value of
// "default". Text that does not parse is tried once more as such a string.
FILE_BUILTIN(F_JsonDecode) {
    std::string text;
    if (args[0].Kind() == VALUE_STRING && args[0].pString && args[0].pString->m_Text &&
        args[0].pString->m_Text[0]) {
        text = args[0].pString->m_Text;
    } else {
        char number[400];
        std::snprintf(number, sizeof number, "{ \"default\" : \"%.2f\" }", GetArgReal(args, 0));
        text = number;
    }
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    const char open = first < last ? text[first] : 0;
    const char close = first < last ? text[last - 1] : 0;
    std::string parsed = text;
    if (!(open == '{' && close == '}'))
        parsed = open == '[' && close == ']' ? Wrapped("{ \"default\" : %s }", text)
                                             : Wrapped("{ \"default\" : \"%s\" }", text);
    int32_t map = JsonTextToDsMap(parsed.c_str());
    if (map < 0) map = JsonTextToDsMap(Wrapped("{ \"default\" : \"%s\" }", text).c_str());
    result = RValue::Real(map);
}

FILE_BUILTIN(F_ZipUnzip) {
    result = RValue::Real(Command_ZipUnzip(GetArgString(args, 0), GetArgString(args, 1)));
}

FILE_BUILTIN(F_LoadCsv) {
    if (args[0].Kind() != VALUE_STRING) {
        RaiseError("load_csv - parameter should be a filename", false);
        result = RValue::Real(-1);
        return;
    }
    result = RValue::Real(Support_LoadCsv(GetArgString(args, 0)));
}

}  // namespace

void RegisterJsonZipCsvFunctions() {
    AddBuiltinFunction("json_encode", F_JsonEncode, 1, true);
    AddBuiltinFunction("json_decode", F_JsonDecode, 1, true);
    AddBuiltinFunction("zip_unzip", F_ZipUnzip, 2, true);
    AddBuiltinFunction("load_csv", F_LoadCsv, 1, true);
}
