// The input layout shared by the bytecode fuzzers and their seed writers:
// byte 0 the locals count (low 3 bits), byte 1 the entry offset in words,
// byte 2 switches (FuzzBytecode_Switch; the script object runtime's fuzzer
// ignores them), byte 3 unused, then the code (cut to whole words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/vm/vm_buffer.h"
#include "fuzz/seed_writer.h"

// Byte 2 of the input.
enum FuzzBytecode_Switch : uint8_t {
    FUZZ_BYTECODE_OBJECT_RUNTIME = 1,  // the script object runtime is on
    FUZZ_BYTECODE_IGNORE_BAD_REFS = 2,  // the bad-references switch is on
};

// The input as a writer buffer, or null when it is too short or too long.
inline VMWriteBuffer* FuzzBytecode_Buffer(const uint8_t* data, size_t size) {
    if (size < 4 || size > 65536) return nullptr;
    const int32_t length = static_cast<int32_t>((size - 4) & ~size_t{3});
    auto* buffer = new VMWriteBuffer();
    for (int32_t k = 0; k < length; k += 4) {
        uint32_t word;
        std::memcpy(&word, data + 4 + k, 4);
        buffer->WriteWord(word);
    }
    buffer->SetLocals(data[0] & 7, 0);
    buffer->m_entryOffset = 4 * data[1];
    return buffer;
}

// Writes one seed (header and code) as dir/name; false after saying why.
inline bool FuzzBytecode_WriteSeed(const std::string& dir, const char* name, int locals,
                                   const VMWriteBuffer& code, uint8_t switches = 0) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(locals), 0, switches, 0};
    bytes.insert(bytes.end(), code.m_pCode, code.m_pCode + code.m_length);
    return Seed_Write(dir, name, bytes);
}
