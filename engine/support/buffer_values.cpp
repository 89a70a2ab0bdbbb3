#include "engine/support/buffer_values.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer.h"

namespace {

template <typename T>
void Put(BufferValueBytes* out, T v) {
    static_assert(sizeof(T) <= sizeof out->bytes);
    std::memcpy(out->bytes, &v, sizeof v);
    out->length = sizeof v;
}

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
            ValueToText(&cursor, &start, &capacity, value);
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
    switch (type) {
        case buffer_u8:
        case buffer_s8:
            Put(out, static_cast<uint8_t>(ValueToInt32(value)));
            return true;
        case buffer_u16:
        case buffer_s16:
            Put(out, static_cast<uint16_t>(ValueToInt32(value)));
            return true;
        case buffer_u32:
            Put(out, static_cast<uint32_t>(ValueToInt64(value)));
            return true;
        case buffer_s32:
            Put(out, ValueToInt32(value));
            return true;
        case buffer_f32:
            Put(out, static_cast<float>(ValueToReal(value)));
            return true;
        case buffer_f64:
            Put(out, ValueToReal(value));
            return true;
        case buffer_bool:
            Put(out, static_cast<uint8_t>(ValueToBool(value) ? 1 : 0));
            return true;
        case buffer_u64:
            Put(out, ValueToInt64(value));
            return true;
        case buffer_string:
        case buffer_text:
            if (!TextOf(value, out)) return false;
            out->length = static_cast<int32_t>(std::strlen(out->text)) + (type == buffer_string);
            return true;
        default:
            return false;
    }
}

bool DecodeBufferValue(int32_t type, const uint8_t* bytes, RValue* result) {
    switch (type) {
        case buffer_u8:
        case buffer_bool:
            *result = RValue::Int32(bytes[0]);
            return true;
        case buffer_s8:
            *result = RValue::Int32(static_cast<int8_t>(bytes[0]));
            return true;
        case buffer_u16:
            *result = RValue::Int32(Get<uint16_t>(bytes));
            return true;
        case buffer_s16:
            *result = RValue::Int32(Get<int16_t>(bytes));
            return true;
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
    const size_t length = n > 0 ? BoundedTextLength(bytes, static_cast<size_t>(n)) : 0;
    SetStringValueBytes(value, bytes, static_cast<int32_t>(length));
}
