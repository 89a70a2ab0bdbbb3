// Script values to json-c values, for JSON.stringify. No script code runs
// during the conversion (getters are not called), so the objects cannot
// change under it. Objects and engine arrays being converted are kept on a
// path: one met again on its own path is a cycle, refused instead of
// recursed into; nesting is bounded so that no input exhausts the stack.
#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_lib_json.h"
#include "engine/objrt/js_object.h"
#include "engine/runtime/object_base.h"
#include "engine/script/variable_names.h"
#include "engine/support/ds_json.h"
#include "engine/support/ds_values.h"

namespace {

class JsonWriter {
public:
    json_object* Convert(const RValue* v);
    JSJsonRefusal refusal = JS_JSON_OK;

private:
    bool Enter(const void* structure);
    void Leave() { m_path.pop_back(); }
    json_object* Object(ZKObjectBase* o);
    json_object* Elements(ZKObjectBase* store);
    json_object* EngineArray(const RefArray* a);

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

bool IsArrayObject(const ZKObjectBase* o) {
    return o->m_ClassName && std::strcmp(o->m_ClassName, "Array") == 0;
}

// A property or element that is an accessor pair has no value without its
// getter: it writes as null.
bool IsAccessor(const RValue* v) {
    return JS_IsAccessorDescriptor(v);
}

json_object* JsonWriter::Convert(const RValue* v) {
    if (v->kind & DS_MARKS) return DsValueToJsonObject(v);
    switch (v->Kind()) {
        case VALUE_REAL:
            return json_object_new_double(v->val);
        case VALUE_STRING:
            return v->pString ? json_object_new_string_len(v->pString->Text(), v->pString->m_Length)
                              : json_object_new_string("");
        case VALUE_INT32:
        case VALUE_INT64:
            return json_object_new_int(static_cast<int32_t>(v->v64 & 0xFFFFFFFF));
        case VALUE_BOOL:
            return json_object_new_boolean(v->val != 0);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v->ptr);
            return json_object_new_string(text);
        }
        case VALUE_ARRAY:
            return v->pArray ? EngineArray(v->pArray) : json_object_new_array();
        case VALUE_OBJECT:
            if (!v->pObj || IsAccessor(v)) return nullptr;
            return Object(v->pObj);
        default:
            return nullptr;  // undefined, null and kinds without a JSON form
    }
}

json_object* JsonWriter::EngineArray(const RefArray* a) {
    if (!Enter(a)) return nullptr;
    json_object* array = json_object_new_array();
    for (int32_t r = 0; r < a->m_RowCount && refusal == JS_JSON_OK; ++r) {
        const ArrayRow& row = a->m_Rows[r];
        for (int32_t c = 0; row.m_Elements && c < row.m_Length; ++c)
            json_object_array_add(array, Convert(&row.m_Elements[c]));
    }
    Leave();
    return array;
}

json_object* JsonWriter::Elements(ZKObjectBase* store) {
    const uint32_t length = JS_StoreLength(store);
    json_object* array = json_object_new_array_ext(static_cast<int>(std::min<uint32_t>(length, 65536)));
    for (uint32_t i = 0; i < length && refusal == JS_JSON_OK; ++i) {
        const RValue* cell = JS_StoreCell(store, i);
        const bool value = cell && cell->Kind() != VALUE_UNSET && !IsAccessor(cell);
        json_object_array_add(array, value ? Convert(cell) : nullptr);
    }
    return array;
}

json_object* JsonWriter::Object(ZKObjectBase* o) {
    if (!Enter(o)) return nullptr;
    ZKObjectBase* store = IsArrayObject(o) ? JS_ElementStore(o) : nullptr;
    if (store) {
        json_object* array = Elements(store);
        Leave();
        return array;
    }
    json_object* object = json_object_new_object();
    // Own enumerable properties in the variable map's order; internal cells
    // sit at negative keys and internal names start with "[[".
    const CVariableMap* map = o->m_VarMap;
    const int32_t capacity = map ? map->Capacity() : 0;
    const CVariableMap::Entry* entries = map ? map->Entries() : nullptr;
    for (int32_t i = 0; i < capacity && refusal == JS_JSON_OK; ++i) {
        const CVariableMap::Entry& e = entries[i];
        if (e.hash == 0 || e.key < 0) continue;
        const RValue* cell = e.value;
        if (cell->Kind() == VALUE_UNSET || !(cell->flags & JS_ATTR_ENUMERABLE)) continue;
        const char* name = Variable_InstanceSlotName(e.key);
        if (!name || std::strncmp(name, "[[", 2) == 0) continue;
        json_object* member = IsAccessor(cell) ? nullptr : Convert(cell);
        // Names of the variable table outlive the json-c object, and a map
        // holds each name once.
        json_object_object_add_ex(object, name, member,
                                  JSON_C_OBJECT_ADD_KEY_IS_NEW | JSON_C_OBJECT_KEY_IS_CONSTANT);
    }
    Leave();
    return object;
}

}  // namespace

json_object* JS_ValueToJson(const RValue* value, JSJsonRefusal* refusal) {
    JsonWriter writer;
    json_object* json = writer.Convert(value);
    *refusal = writer.refusal;
    if (writer.refusal != JS_JSON_OK) {
        json_object_put(json);
        return nullptr;
    }
    return json;
}
