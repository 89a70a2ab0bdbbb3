// Map and list conversion to and from json-c objects.
#include "engine/support/ds_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"

// Addresses of the structures being written right now, used as a stack. A structure leaves it once
// written, so a list standing twice side by side in a map is written twice, while a list holding
// itself gives [ null ].
struct DsJsonPath {
    std::vector<const void*> structures;
};

CDsJsonHooks DsJsonHooks;

namespace {

using Path = DsJsonPath;

json_object* ValueToJson(const RValue* v, Path& path);

// False (the structure writes as null) for one already on the path, or one
// that would nest deeper than the bound; otherwise it is entered.
bool Enter(Path& path, const void* s) {
    std::vector<const void*>& on = path.structures;
    if (on.size() >= static_cast<size_t>(DS_JSON_MAX_DEPTH)) return false;
    if (std::find(on.begin(), on.end(), s) != on.end()) return false;
    on.push_back(s);
    return true;
}

void Leave(Path& path) {
    path.structures.pop_back();
}

json_object* MapToJson(const CDS_Map* map, Path& path) {
    json_object* object = json_object_new_object();
    for (const DsMapNode* n = map->First(); n; n = map->Next(n)) {
        std::string name;
        if (n->key.Kind() == VALUE_STRING) {
            name = n->key.pString ? n->key.pString->Text() : "";
        } else if (n->key.kind == VALUE_REAL) {
            name = std::to_string(DoubleToInt32(n->key.val));
        } else {
            continue;  // no JSON name for this key
        }
        // Adding under an existing name would keep the old member's place, so that member is
        // deleted first. Keys 1.2 and 1.9 both become "1": only the later value remains, at the
        // end.
        json_object_object_del(object, name.c_str());
        json_object_object_add(object, name.c_str(), ValueToJson(&n->value, path));
    }
    return object;
}

json_object* ListToJson(const CDS_List* list, Path& path) {
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i)
        json_object_array_add(array, ValueToJson(list->GetItem(i), path));
    return array;
}

// Rows are joined without a boundary: rows of 2 and 3 elements give one array of 5. A row without
// storage adds nothing.
json_object* EngineArrayToJson(const RefArray* a, Path& path) {
    json_object* array = json_object_new_array();
    for (int32_t r = 0; r < a->m_RowCount; ++r)
        for (int32_t c = 0; a->m_Rows[r].m_Elements && c < a->m_Rows[r].m_Length; ++c)
            json_object_array_add(array, ValueToJson(&a->m_Rows[r].m_Elements[c], path));
    return array;
}

// Converts a structure with one of the writers above when it can be entered.
template <class Ptr, class Write>
json_object* Structure(Ptr s, Path& path, Write write) {
    // A handle that names nothing arrives here as a null pointer and writes as null. Leave runs
    // only after a successful Enter, which keeps the path balanced.
    if (!s || !Enter(path, s)) return nullptr;
    json_object* json = write(s, path);
    Leave(path);
    return json;
}

json_object* ValueToJson(const RValue* v, Path& path) {
    // Marks are extra bits in kind, so they must be tested before the switch, whose cases match
    // bare kinds only. A value with both marks counts as a map.
    if (v->kind & DS_MARK_MAP) return Structure(Ds.maps.Get(DsMarkedHandle(v)), path, MapToJson);
    if (v->kind & DS_MARK_LIST) return Structure(Ds.lists.Get(DsMarkedHandle(v)), path, ListToJson);
    switch (v->kind) {
        case VALUE_REAL: {
            // The largest double prints 309 digits before the point; with sign, point, six
            // decimals and the zero byte that is 318 characters, so 400 suffice.
            char text[400];
            std::snprintf(text, sizeof text, "%lf", v->val);
            return json_object_new_double_s(v->val, text);
        }
        case VALUE_STRING:
            return json_object_new_string(v->pString ? v->pString->Text() : "");
        case VALUE_ARRAY:
            if (!v->pArray) return json_object_new_array();
            return Structure(v->pArray, path, EngineArrayToJson);
        case VALUE_OBJECT:
            if (!DsJsonHooks.objectToJson) return nullptr;
            // The hook gets this same path, so a cycle that runs through a script object is still
            // found when its members come back through DsNestedValueToJson.
            return Structure(v->pObj, path, [](ZKObjectBase* o, Path& p) { return DsJsonHooks.objectToJson(o, &p); });
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, 16, "%p", v->ptr);
            return json_object_new_string(text);
        }
        case VALUE_INT32:
        case VALUE_INT64:
            // Only the low 32 bits survive, read as signed: 4294967297 writes as 1, and 2147483648
            // as -2147483648.
            return json_object_new_int(static_cast<int32_t>(v->v64 & 0xFFFFFFFF));
        case VALUE_BOOL:
            return json_object_new_boolean(v->v64 != 0);
        default:
            return nullptr;  // undefined and every kind without a JSON form
    }
}

// Fills a value from a JSON value; false for a null that is to be skipped.
bool JsonToValue(json_object* j, RValue* out, bool nullAsZero);

int32_t JsonToMap(json_object* object) {
    auto* map = new CDS_Map();
    json_object_iterator it = json_object_iter_begin(object);
    const json_object_iterator end = json_object_iter_end(object);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        RValue key, value;
        MakeStringValue(&key, json_object_iter_peek_name(&it));
        if (JsonToValue(json_object_iter_peek_value(&it), &value, false)) map->Add(&key, &value);
    }
    return Ds.maps.Store(map);
}

int32_t JsonToList(json_object* array) {
    auto* list = new CDS_List();
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        RValue value;
        // The result can be ignored because a null is accepted here, which keeps positions: [1,
        // null, 3] gives three elements with 0 in the middle.
        JsonToValue(json_object_array_get_idx(array, i), &value, true);
        list->Add(&value);
    }
    return Ds.lists.Store(list);
}

bool JsonToValue(json_object* j, RValue* out, bool nullAsZero) {
    // json-c represents a JSON null as a null pointer, for which the type is json_type_null, so j
    // needs no check of its own.
    switch (json_object_get_type(j)) {
        case json_type_null:
            *out = RValue::Real(0);
            return nullAsZero;
        case json_type_boolean:
            *out = RValue::Real(json_object_get_boolean(j) ? 1 : 0);
            return true;
        case json_type_double:
            *out = RValue::Real(json_object_get_double(j));
            return true;
        // json_object_get_int clamps to the int32 range, unlike the writer, which cuts bits off:
        // 5000000000 is read as 2147483647.
        case json_type_int:
            *out = RValue::Real(json_object_get_int(j));
            return true;
        case json_type_string:
            SetStringValue(out, json_object_get_string(j));
            return true;
        case json_type_object:
            *out = RValue::Real(JsonToMap(j));
            out->kind |= DS_MARK_MAP;
            return true;
        case json_type_array:
            *out = RValue::Real(JsonToList(j));
            out->kind |= DS_MARK_LIST;
            return true;
    }
    return false;
}

}  // namespace

bool DsMapToJsonText(int32_t handle, std::string* text) {
    DsLock lock;
    const CDS_Map* map = Ds.maps.Get(handle);
    if (!map) return false;
    Path path;
    json_object* object = Structure(map, path, MapToJson);
    *text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
    // The text belongs to the json-c object, so it is copied out before this releases the whole
    // tree.
    json_object_put(object);
    return true;
}

json_object* DsValueToJsonObject(const RValue* value) {
    if (!(value->kind & DS_MARKS)) return nullptr;
    return ValueToJsonObject(value);
}

json_object* ValueToJsonObject(const RValue* value) {
    DsLock lock;
    Path path;
    return ValueToJson(value, path);
}

// Takes no lock and starts no path of its own: a fresh path would lose the structures further up
// and with them the cycle and depth checks.
json_object* DsNestedValueToJson(const RValue* value, DsJsonPath* path) {
    return ValueToJson(value, *path);
}

int32_t JsonTextToDsMap(const char* text) {
    if (!text) return -1;
    json_object* object = json_tokener_parse(text);
    // The text "null" also ends here, since it parses to a null pointer just as a failed parse
    // does.
    if (!object) return -1;
    int32_t handle = -1;
    if (json_object_get_type(object) == json_type_object) {
        DsLock lock;
        handle = JsonToMap(object);
    }
    // The parsed tree is released whether or not its top level was an object; the map was built
    // from it beforehand.
    json_object_put(object);
    return handle;
}
