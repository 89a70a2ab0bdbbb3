// The text form of values.
//
// Arrays and objects carry a text mark; while one is being printed its mark
// says so, and meeting it again inside itself prints "{  }" (an array) or
// nothing (an object) instead of recursing. An array printed earlier beside
// the current one is printed again in full.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/value_conversions.h"

namespace {

constexpr uint32_t kTextInProgress = 0xFFFFFFFFu;
// Arrays nested deeper than this print as "{  }" (a guard for the stack).
constexpr int kMaxTextDepth = 256;

struct TextState {
    // Raised for every value printed; a finished array or object takes it as
    // its text mark.
    uint32_t counter = 0;
    int32_t depth = 0;  // values being printed, one inside another
};
TextState g_text;

struct TextOut {
    char** cursor;
    char** start;
    int* capacity;
};

void Append(const TextOut& o, const char* text, size_t length) {
    const size_t used = *o.start ? static_cast<size_t>(*o.cursor - *o.start) : 0;
    if (static_cast<size_t>(*o.capacity) < length + used + 1 || !*o.start) {
        size_t grown = static_cast<size_t>(*o.capacity) * 2;
        if (grown < length + used + 2) grown = length + used + 2;
        *o.start = static_cast<char*>(MemoryManager::Realloc(*o.start, grown, __FILE__, __LINE__));
        *o.cursor = *o.start + used;
        *o.capacity = static_cast<int>(grown);
    }
    std::memcpy(*o.cursor, text, length);
    (*o.cursor)[length] = '\0';
    *o.cursor += length;
}

void Append(const TextOut& o, const char* text) {
    Append(o, text, std::strlen(text));
}

void AppendNumber(const TextOut& o, double d) {
    char buffer[512];
    if (std::isnan(d)) {
        Append(o, "NaN");
        return;
    }
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d)) {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(d));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f", d);
    }
    Append(o, buffer);
}

void AppendValue(const TextOut& o, const RValue* v);

void AppendArray(const TextOut& o, RefArray* a) {
    Append(o, "{ ");
    if (a && a->m_VisitMark != kTextInProgress && g_text.depth < kMaxTextDepth) {
        a->m_VisitMark = kTextInProgress;
        for (int32_t r = 0; r < a->m_RowCount; ++r) {
            const ArrayRow& row = a->m_Rows[r];
            Append(o, "{ ");
            for (int32_t c = 0; c < row.m_Length; ++c) {
                if (c > 0) Append(o, ",");
                AppendValue(o, &row.m_Elements[c]);
            }
            Append(o, " }, ");
        }
        a->m_VisitMark = g_text.counter;
    }
    Append(o, " }");
}

void AppendObject(const TextOut& o, ZKObjectBase* obj) {
    if (!obj) {
        Append(o, "null");
        return;
    }
    if (obj->m_TextMark == kTextInProgress) return;
    obj->m_TextMark = kTextInProgress;
    RValue result = RValue::Unset();
    if (ScriptObjects_CallMethod(obj, "toString", &result) && result.Kind() == VALUE_STRING &&
        result.pString && result.pString->m_Text) {
        Append(o, result.pString->m_Text);
    }
    obj->m_TextMark = g_text.counter;
}

void AppendValue(const TextOut& o, const RValue* v) {
    ++g_text.counter;
    ++g_text.depth;
    char buffer[64];
    switch (v->Kind()) {
        case VALUE_REAL:
            AppendNumber(o, v->val);
            break;
        case VALUE_STRING:
            if (v->pString && v->pString->m_Text) Append(o, v->pString->m_Text);
            break;
        case VALUE_ARRAY:
            AppendArray(o, v->pArray);
            break;
        case VALUE_PTR:
            std::snprintf(buffer, sizeof buffer, "%p", v->ptr);
            Append(o, buffer);
            break;
        case VALUE_UNDEFINED:
            Append(o, "undefined");
            break;
        case VALUE_OBJECT:
            AppendObject(o, v->pObj);
            break;
        case VALUE_INT32:
            std::snprintf(buffer, sizeof buffer, "%d", v->v32);
            Append(o, buffer);
            break;
        case VALUE_INT64:
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v->v64));
            Append(o, buffer);
            break;
        case VALUE_BOOL:
            Append(o, v->val == 0.0 ? "0" : "1");
            break;
        case VALUE_UNSET:
            RuntimeError("STRING argument is unset");
            break;
        default:
            break;
    }
    --g_text.depth;
}

}  // namespace

void ValueToText(char** cursor, char** start, int* capacity, const RValue* value) {
    AppendValue(TextOut{cursor, start, capacity}, value);
}
