// Secure map files and their four built-ins.
#include "engine/builtins/ds/ds_map_secure.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/support/base64.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/device_id.h"
#include "engine/support/digest.h"
#include "engine/support/ds_json.h"
#include "engine/support/save_area.h"

namespace {

// The number and the place it goes are spread over the whole id by a
// multiplicative hash, so that two ids differ in both.
void StampInputs(const std::string& id, std::string* number, size_t* place) {
    // These are the 32-bit FNV-1a start value and prime. The multiplication is meant to wrap
    // modulo 2^32, which unsigned arithmetic guarantees.
    uint32_t h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    char digits[4];
    // Gives 000 to 999, zero-padded so that three digits and the terminator fill the array
    // exactly. The place below can be any position from 0 to the id's length, both ends included.
    // For the id "a", h is 0xE40C292C, the number "642" and the place 0, giving "642a".
    std::snprintf(digits, sizeof digits, "%03u", (h >> 7) % 1000u);
    *number = digits;
    *place = (h >> 17) % (id.size() + 1);
}

void DigestWithZero(const std::string& text, SHA1Context* c) {
    SHA1_Reset(c);
    // The extra byte is the terminator of c_str(). Leaving it out would change both digests, and
    // files already saved would no longer match.
    SHA1_Input(c, text.c_str(), text.size() + 1);
    SHA1_Result(c);
}

}  // namespace

std::string DsMapSecureStamp() {
    const std::string id = DeviceId();
    std::string number;
    size_t place = 0;
    StampInputs(id, &number, &place);
    SHA1Context first, second;
    // With the id "abc", number "642" and place 1, the text hashed is "a642bc".
    DigestWithZero(id.substr(0, place) + number + id.substr(place), &first);
    DigestWithZero(number, &second);
    std::string stamp;
    char word[9];
    // Five words from each digest at eight characters a word make 5 * 2 * 8 = 80, the value of
    // kDsSecureStampLength. The zero padding matters: 0x1f must give "0000001f", or the later
    // characters would shift.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(word, sizeof word, "%08x", first.messageDigest[i]);
        stamp += word;
        std::snprintf(word, sizeof word, "%08x", second.messageDigest[i]);
        stamp += word;
    }
    return stamp;
}

std::string DsMapSecureText(int32_t map) {
    std::string json;
    // An unknown handle still produces a complete file. "{ }" and its zero are 4 bytes, so 8
    // characters of padded Base64 and 88 bytes in all.
    if (!DsMapToJsonText(map, &json)) json = "{ }";
    // The encoded bytes include the text's terminating zero.
    const size_t n = json.size() + 1;
    std::string encoded(Base64EncodedLength(n) + 1, '\0');
    Base64Encode(reinterpret_cast<const uint8_t*>(json.c_str()), n, encoded.data());
    encoded.resize(std::strlen(encoded.c_str()));
    return DsMapSecureStamp() + encoded;
}

int32_t DsMapSecureLoad(const uint8_t* bytes, int64_t length) {
    // The length test has to come before memcmp, which reads 80 bytes unconditionally.
    if (!bytes || length < kDsSecureStampLength) return -1;
    if (std::memcmp(bytes, DsMapSecureStamp().data(), kDsSecureStampLength) != 0) return -1;
    const auto* text = reinterpret_cast<const char*>(bytes + kDsSecureStampLength);
    const auto textLength = static_cast<size_t>(length - kDsSecureStampLength);
    // Base64 yields at most three bytes for four characters, so n stays below this size and the
    // zero written at decoded[n] lands inside the vector.
    std::vector<uint8_t> decoded(textLength + 2, 0);
    const size_t n = Base64DecodeN(text, textLength, decoded.size(), decoded.data(), true);
    // The JSON text ends at its zero byte (or where the decoding ended).
    decoded[n] = 0;
    return JsonTextToDsMap(reinterpret_cast<const char*>(decoded.data()));
}

int32_t DsMapSecureSaveToBuffer(IBuffer* buffer, int32_t map) {
    if (!buffer) return -1;
    RValue text;
    // Passing a C string loses nothing, as the stamp and the Base64 text contain no zero bytes.
    SetStringValue(&text, DsMapSecureText(map).c_str());
    return buffer->Write(buffer_text, &text);
}

int32_t DsMapSecureLoadFromBuffer(const IBuffer* buffer) {
    // A position equal to the size passes, leaves a length of 0 and is then refused by
    // DsMapSecureLoad. The buffer's position is not moved by loading.
    if (!buffer || buffer->m_Position < 0 || buffer->m_Position > buffer->m_Size) return -1;
    return DsMapSecureLoad(buffer->m_pData + buffer->m_Position,
                           static_cast<int64_t>(buffer->m_Size) - buffer->m_Position);
}

namespace {

DS_BUILTIN(F_SecureSave) {
    const std::string file = DsMapSecureText(GetArgInt32(args, 0));
    WriteSaveFile(GetArgString(args, 1), file.data(), file.size());
    DsSetReal(result, 0);
}

DS_BUILTIN(F_SecureLoad) {
    // Preset so that each early return below reports failure.
    DsSetReal(result, -1);
    const char* name = GetArgString(args, 0);
    if (!name || !SaveFileExists(name)) return;
    int64_t length = 0;
    void* bytes = ReadSaveFile(name, &length);
    if (!bytes) return;
    DsSetReal(result, DsMapSecureLoad(static_cast<const uint8_t*>(bytes), length));
    // The block from ReadSaveFile belongs to this function. It can go now because the loader
    // decodes into a vector of its own.
    MemoryManager::Free(bytes);
}

DS_BUILTIN(F_SecureLoadBuffer) {
    DsSetReal(result, DsMapSecureLoadFromBuffer(GetBuffer(GetArgInt32(args, 0))));
}

// Scripts pass the map first and the buffer second, the reverse of the C++ function. A null buffer
// gives -1 there.
DS_BUILTIN(F_SecureSaveBuffer) {
    DsSetReal(result,
              DsMapSecureSaveToBuffer(GetBuffer(GetArgInt32(args, 1)), GetArgInt32(args, 0)));
}

}  // namespace

void RegisterDsMapSecureFunctions() {
    AddBuiltinFunction("ds_map_secure_save", F_SecureSave, 2, true);
    AddBuiltinFunction("ds_map_secure_load", F_SecureLoad, 1, true);
    AddBuiltinFunction("ds_map_secure_load_buffer", F_SecureLoadBuffer, 1, true);
    AddBuiltinFunction("ds_map_secure_save_buffer", F_SecureSaveBuffer, 2, true);
}
