/*
 * Turns script values into the bytes a buffer stores, and back. Encoding splits by type: the text
 * types yield a pointer to characters, the others a 64-bit image from EncodeBufferNumber whose low
 * bytes are used. Decoding handles the fixed-width types and leaves text to SetStringValueN.
 */
#include "engine/support/buffer_values.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer.h"

namespace {

// The bytes may lie at any offset; memcpy makes the unaligned read well defined. The caller must
// have sizeof(T) bytes available.
template <typename T>
T Get(const uint8_t* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// The text of a value for the text types; false for kinds without one.
bool TextOf(const RValue* value, BufferValueBytes* out) {
    switch (value->Kind()) {
        case VALUE_STRING:
            // Borrowed from the value's string, so the result must not be used after that string
            // is gone.
            out->text = value->pString ? value->pString->m_Text : nullptr;
            return out->text != nullptr;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            int capacity = 32;
            char* start = static_cast<char*>(MemoryManager::Alloc(32, __FILE__, __LINE__, true));
            if (!start) return false;
            char* cursor = start;
            // The call gets the addresses of start and capacity and so can replace the block;
            // start is therefore read again afterwards.
            ValueToText(&cursor, &start, &capacity, value);
            // Copied before the block is freed. The text then points into this same struct, so a
            // plain copy of the struct would still point at the original's string.
            out->converted = start;
            MemoryManager::Free(start);
            out->text = out->converted.c_str();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool EncodeBufferValue(int32_t type, const RValue* value, BufferValueBytes* out) {
    if (type == buffer_string || type == buffer_text) {
        if (!TextOf(value, out)) return false;
        // The text "abc" counts 4 bytes for buffer_string, with its zero byte, and 3 for
        // buffer_text.
        out->length = static_cast<int32_t>(std::strlen(out->text)) + (type == buffer_string);
        return true;
    }
    uint64_t bits = 0;
    out->length = EncodeBufferNumber(type, value, &bits);
    // All 8 bytes are copied, but only length of them count: an int32 of 258 written as u16 gives
    // 2, 1 and length 2.
    std::memcpy(out->bytes, &bits, sizeof out->bytes);
    return out->length != 0;
}

bool DecodeBufferValue(int32_t type, const uint8_t* bytes, RValue* result) {
    switch (type) {
        case buffer_u8:
        case buffer_bool:
            *result = RValue::Int32(bytes[0]);
            return true;
        // The byte 255 reads as -1 here, but as 255 for buffer_u8.
        case buffer_s8:
            *result = RValue::Int32(static_cast<int8_t>(bytes[0]));
            return true;
        case buffer_u16:
            *result = RValue::Int32(Get<uint16_t>(bytes));
            return true;
        case buffer_s16:
            *result = RValue::Int32(Get<int16_t>(bytes));
            return true;
        // Widened to int64 because values above 2147483647 do not fit an int32.
        case buffer_u32:
            *result = RValue::Int64(Get<uint32_t>(bytes));
            return true;
        case buffer_s32:
            *result = RValue::Int32(Get<int32_t>(bytes));
            return true;
        case buffer_f32:
            *result = RValue::Real(Get<float>(bytes));
            return true;
        case buffer_f64:
            *result = RValue::Real(Get<double>(bytes));
            return true;
        case buffer_u64:
            *result = RValue::Int64(Get<int64_t>(bytes));
            return true;
        default:
            return false;
    }
}

void SetStringValueN(RValue* value, const char* bytes, int32_t n) {
    // The test on n keeps a negative count from turning into a huge size_t; it gives an empty text
    // instead.
    const size_t length = n > 0 ? BoundedTextLength(bytes, static_cast<size_t>(n)) : 0;
    SetStringValueBytes(value, bytes, static_cast<int32_t>(length));
}
