// Internal header of the buffers: the byte form of a script value for each
// value type, and the value read back from bytes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/rvalue.h"

// A value's bytes: up to 8 for the numeric types, the text (with its zero
// byte for buffer_string) for the text types.
struct BufferValueBytes {
    uint8_t bytes[8] = {};
    const char* text = nullptr;
    std::string converted;  // a number's text form, when text points here
    int32_t length = 0;

    const uint8_t* Data() const {
        return text ? reinterpret_cast<const uint8_t*>(text) : bytes;
    }
};

// False for an unknown type, buffer_f16, or a text type whose value has no
// text (numbers print as integers when integral, else with two decimals).
bool EncodeBufferValue(int32_t type, const RValue* value, BufferValueBytes* out);
// The value of the type's bytes (int32 for the small integers and bool,
// int64 for u32 and u64, real for the floats); false, leaving the result, for
// buffer_f16 and types without a fixed width.
bool DecodeBufferValue(int32_t type, const uint8_t* bytes, RValue* result);
// A new string value of the n bytes (a zero byte among them ends the text).
void SetStringValueN(RValue* value, const char* bytes, int32_t n);
