// The input layout of the closures fuzzer (closures.cpp), shared with its
// seed writer: code objects one after the other, each a 4-byte header
// (locals count, entry offset in words, code flags | declared arguments << 4,
// word count) and its code words; the program first, then the scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/script/vm/vm_buffer.h"

constexpr size_t kClosureFuzzMaxScripts = 8;

// Appends one code object to the input; false when its code does not fit
// the header's word count.
inline bool ClosureFuzz_Append(std::vector<uint8_t>* input, int locals, int flags, int args,
                               const VMWriteBuffer& code) {
    const int32_t words = code.m_length / 4;
    if (words > 255 || locals > 7 || flags > 7 || args > 7) return false;
    input->push_back(static_cast<uint8_t>(locals));
    input->push_back(0);
    input->push_back(static_cast<uint8_t>(flags | args << 4));
    input->push_back(static_cast<uint8_t>(words));
    input->insert(input->end(), code.m_pCode, code.m_pCode + 4 * words);
    return true;
}
