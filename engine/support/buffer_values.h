// Internal header of the buffers: the byte form of a script value for each
// value type, and the value read back from bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer.h"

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

static_assert(std::endian::native == std::endian::little,
              "a number's bytes are the low bytes of its 64-bit image");

// The bytes of a value for a type of fixed width as EncodeBufferReal
// (buffer.h) gives them: a number (or bool) converted there, other kinds
// through the value conversions (with their reports).
inline int32_t EncodeBufferNumber(int32_t type, const RValue* value, uint64_t* bits) {
    const uint32_t kind = value->Kind();
    if (kind == VALUE_REAL || kind == VALUE_BOOL) return EncodeBufferReal(type, value->val, bits);
    switch (type) {
        case buffer_u8:
        case buffer_s8:
            *bits = static_cast<uint8_t>(ValueToInt32(value));
            return 1;
        case buffer_u16:
        case buffer_s16:
            *bits = static_cast<uint16_t>(ValueToInt32(value));
            return 2;
        case buffer_u32:
            *bits = static_cast<uint32_t>(ValueToInt64(value));
            return 4;
        case buffer_s32:
            *bits = static_cast<uint32_t>(ValueToInt32(value));
            return 4;
        case buffer_f32: {
            const float f = static_cast<float>(ValueToReal(value));
            uint32_t word;
            std::memcpy(&word, &f, sizeof word);
            *bits = word;
            return 4;
        }
        case buffer_f64: {
            const double d = ValueToReal(value);
            std::memcpy(bits, &d, sizeof d);
            return 8;
        }
        case buffer_bool:
            *bits = ValueToBool(value) ? 1 : 0;
            return 1;
        case buffer_u64:
            *bits = static_cast<uint64_t>(ValueToInt64(value));
            return 8;
        default:
            return 0;
    }
}
// The value of the type's bytes (int32 for the small integers and bool,
// int64 for u32 and u64, real for the floats); false, leaving the result, for
// buffer_f16 and types without a fixed width.
bool DecodeBufferValue(int32_t type, const uint8_t* bytes, RValue* result);
// A new string value of the n bytes (a zero byte among them ends the text).
void SetStringValueN(RValue* value, const char* bytes, int32_t n);
