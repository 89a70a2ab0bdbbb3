// Script values to JSON text, for JSON.stringify. The text is json-c's text
// of the json-c value the script value stands for, written straight from the
// script value without building that json-c value.
//
// No script code runs while the text is written (getters are not called),
// so the objects cannot change under it. Objects and engine arrays being
// written are kept on a path: one met again on its own path is a cycle,
// refused instead of recursed into; nesting is bounded so that no input
// exhausts the stack.
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_json_members.h"
#include "engine/objrt/js_lib_json.h"
#include "engine/objrt/js_object.h"
#include "engine/runtime/object_base.h"
#include "engine/script/variable_names.h"
#include "engine/support/ds_json.h"
#include "engine/support/ds_values.h"

namespace {

class JsonWriter {
public:
    explicit JsonWriter(std::string* out) : m_out(*out) {}
    void Value(const RValue* v);
    JSJsonRefusal refusal = JS_JSON_OK;

private:
    bool Enter(const void* structure);
    void Leave() { m_path.pop_back(); }
    void Real(double d);
    void String(const char* text, size_t length);
    void Object(ZKObjectBase* o);
    void Elements(ZKObjectBase* store);
    void EngineArray(const RefArray* a);
    void Separator(bool* first) {
        m_out += *first ? " " : ", ";
        *first = false;
    }

    std::string& m_out;
    std::vector<const void*> m_path;
};

bool JsonWriter::Enter(const void* structure) {
    if (refusal != JS_JSON_OK) return false;
    if (std::find(m_path.begin(), m_path.end(), structure) != m_path.end()) {
        refusal = JS_JSON_CYCLE;
        return false;
    }
    if (m_path.size() >= static_cast<size_t>(JS_JSON_MAX_DEPTH)) {
        refusal = JS_JSON_TOO_DEEP;
        return false;
    }
    m_path.push_back(structure);
    return true;
}

// json-c's double: "%.17g", with ".0" after a whole number written without
// a point or exponent.
void JsonWriter::Real(double d) {
    if (std::isnan(d)) {
        m_out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        m_out += d > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.17g", d);
    m_out.append(text, static_cast<size_t>(n));
    if (!std::strpbrk(text, ".e")) m_out += ".0";
}

// json-c's string escapes.
void JsonWriter::String(const char* text, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    m_out += '"';
    size_t run = 0;  // start of the bytes copied as they are
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
            case '\b': escape = "\\b"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '\t': escape = "\\t"; break;
            case '\f': escape = "\\f"; break;
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            case '/': escape = "\\/"; break;
            default:
                if (c >= 0x20) continue;
                break;
        }
        m_out.append(text + run, i - run);
        run = i + 1;
        if (escape) {
            m_out += escape;
        } else {
            const char unit[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            m_out.append(unit, sizeof unit);
        }
    }
    m_out.append(text + run, length - run);
    m_out += '"';
}

void JsonWriter::Value(const RValue* v) {
    if (v->kind & DS_MARKS) {
        json_object* json = DsValueToJsonObject(v);
        m_out += json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED);
        json_object_put(json);
        return;
    }
    switch (v->Kind()) {
        case VALUE_REAL:
            Real(v->val);
            return;
        case VALUE_STRING:
            if (v->pString) {
                String(v->pString->Text(), static_cast<size_t>(v->pString->m_Length));
            } else {
                m_out += "\"\"";
            }
            return;
        case VALUE_INT32:
        case VALUE_INT64:
            m_out += std::to_string(static_cast<int32_t>(v->v64 & 0xFFFFFFFF));
            return;
        case VALUE_BOOL:
            m_out += v->val != 0 ? "true" : "false";
            return;
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v->ptr);
            String(text, std::strlen(text));
            return;
        }
        case VALUE_ARRAY:
            if (v->pArray) {
                EngineArray(v->pArray);
            } else {
                m_out += "[ ]";
            }
            return;
        case VALUE_OBJECT:
            if (v->pObj && JS_JsonCellValue(v)) {
                Object(v->pObj);
                return;
            }
            break;
        default:
            break;
    }
    m_out += "null";  // undefined, null and kinds without a JSON form
}

void JsonWriter::EngineArray(const RefArray* a) {
    if (!Enter(a)) return;
    m_out += '[';
    bool first = true;
    for (int32_t r = 0; r < a->m_RowCount && refusal == JS_JSON_OK; ++r) {
        const ArrayRow& row = a->m_Rows[r];
        for (int32_t c = 0; row.m_Elements && c < row.m_Length; ++c) {
            Separator(&first);
            Value(&row.m_Elements[c]);
        }
    }
    m_out += " ]";
    Leave();
}

void JsonWriter::Elements(ZKObjectBase* store) {
    const uint32_t length = JS_StoreLength(store);
    m_out += '[';
    bool first = true;
    for (uint32_t i = 0; i < length && refusal == JS_JSON_OK; ++i) {
        Separator(&first);
        if (const RValue* value = JS_JsonCellValue(JS_StoreCell(store, i))) {
            Value(value);
        } else {
            m_out += "null";
        }
    }
    m_out += " ]";
}

void JsonWriter::Object(ZKObjectBase* o) {
    if (!Enter(o)) return;
    if (ZKObjectBase* store = JS_JsonArrayStore(o)) {
        Elements(store);
        Leave();
        return;
    }
    m_out += '{';
    bool first = true;
    JS_ForEachJsonMember(o, [&](const char* name, const RValue* value) {
        Separator(&first);
        String(name, std::strlen(name));
        m_out += ": ";
        if (value) {
            Value(value);
        } else {
            m_out += "null";
        }
        return refusal == JS_JSON_OK;
    });
    m_out += " }";
    Leave();
}

}  // namespace

JSJsonRefusal JS_ValueToJsonText(const RValue* value, std::string* text) {
    JsonWriter writer(text);
    writer.Value(value);
    return writer.refusal;
}
