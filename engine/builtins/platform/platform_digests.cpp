// Base64 and the MD5 and SHA-1 digests of strings and files. Digests are
// written as lower-case hexadecimal; the "unicode" forms digest each
// character as one 16-bit little-endian unit.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/platform/platform_builtin_parts.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"
#include "engine/script/builtin_args.h"
#include "engine/support/base64.h"
#include "engine/support/digest.h"
#include "engine/support/save_area.h"

namespace {

constexpr size_t kFilePiece = 2048;

std::string Text(RValue* args) {
    const char* text = GetArgString(args, 0);
    return text ? text : "";
}

std::vector<uint8_t> Utf16Units(const std::string& text) {
    std::vector<uint8_t> units;
    const char* cursor = text.c_str();
    const char* end = cursor + text.size();
    while (cursor < end && *cursor) {
        const uint16_t c = UTF8_GetChar(&cursor);
        units.push_back(static_cast<uint8_t>(c & 0xff));
        units.push_back(static_cast<uint8_t>(c >> 8));
    }
    return units;
}

// Feeds a file's bytes to update: the save area's file in pieces, else the
// bundle's whole. False when the file is in neither or cannot be read.
template <typename Update>
bool DigestFile(const char* name, Update update) {
    if (!name) return false;
    if (SaveFileExists(name)) {
        char path[2048];
        if (!MakeSaveAreaPath(path, sizeof path, name)) return false;
        FILE* file = std::fopen(path, "rb");
        if (!file) return false;
        uint8_t piece[kFilePiece];
        size_t got = 0;
        while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) update(piece, got);
        std::fclose(file);
        return true;
    }
    if (!BundleFileExists(name)) return false;
    int64_t length = 0;
    void* data = ReadBundleFile(name, &length);
    if (!data) return false;
    update(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    MemoryManager::Free(data);
    return true;
}

std::string Md5HexOf(const MD5_CTX& context) {
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

std::string Sha1HexOf(const SHA1Context& context) {
    char hex[41];
    for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", context.messageDigest[i]);
    return hex;
}

}  // namespace

PLATFORM_BUILTIN(F_Base64Encode) {
    const std::string text = Text(args);
    std::vector<char> out(Base64EncodedLength(text.size()) + 1);
    Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
    SetStringValue(&result, out.data());
}

// The decoded bytes up to the first zero byte.
PLATFORM_BUILTIN(F_Base64Decode) {
    const char* text = GetArgString(args, 0);
    const size_t length = text ? std::strlen(text) : 0;
    // Four characters give at most three bytes, a cut group two more; one
    // pass decodes straight from the argument. The result is a text: it
    // ends at the first zero byte decoded.
    const size_t capacity = length / 4 * 3 + 3;
    const std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    const size_t n = Base64DecodeN(text ? text : "", length, capacity, out.get(), false);
    const char* bytes = reinterpret_cast<const char*>(out.get());
    const size_t used = strnlen(bytes, n);
    if (used == 0)
        SetStringValue(&result, "");
    else
        SetStringValueBytes(&result, bytes, static_cast<int32_t>(used));
}

PLATFORM_BUILTIN(F_Md5StringUtf8) {
    const std::string text = Text(args);
    SetStringValue(&result, MD5_Hex(text.data(), text.size()).c_str());
}

PLATFORM_BUILTIN(F_Md5StringUnicode) {
    const std::vector<uint8_t> units = Utf16Units(Text(args));
    SetStringValue(&result, MD5_Hex(units.data(), units.size()).c_str());
}

PLATFORM_BUILTIN(F_Sha1StringUtf8) {
    const std::string text = Text(args);
    SetStringValue(&result, SHA1_Hex(text.data(), text.size()).c_str());
}

PLATFORM_BUILTIN(F_Sha1StringUnicode) {
    const std::vector<uint8_t> units = Utf16Units(Text(args));
    SetStringValue(&result, SHA1_Hex(units.data(), units.size()).c_str());
}

PLATFORM_BUILTIN(F_Md5File) {
    MD5_CTX context;
    MD5_Init(&context);
    const bool found = DigestFile(GetArgString(args, 0), [&](const uint8_t* bytes, size_t n) {
        MD5_Update(&context, bytes, n);
    });
    if (found) MD5_Final(&context);
    SetStringValue(&result, found ? Md5HexOf(context).c_str() : "");
}

PLATFORM_BUILTIN(F_Sha1File) {
    SHA1Context context;
    SHA1_Reset(&context);
    const bool found = DigestFile(GetArgString(args, 0), [&](const uint8_t* bytes, size_t n) {
        SHA1_Input(&context, bytes, n);
    });
    SetStringValue(&result, found && SHA1_Result(&context) ? Sha1HexOf(context).c_str() : "");
}
