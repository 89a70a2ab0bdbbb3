// What an object writes as JSON, shared by JSON.stringify's text writer and
// the conversion of script objects into json-c values: an Array its
// elements, any other object its own enumerable named properties.
//
// No getter is called: an accessor pair (a property or an element) has no
// value of its own and is handed on as null.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_json_members.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/object_base.h"
#include "engine/script/variable_names.h"

// The element store of an Array object; null for every other object.
inline ZKObjectBase* JS_JsonArrayStore(ZKObjectBase* o) {
    const bool array = o->m_ClassName && std::strcmp(o->m_ClassName, "Array") == 0;
    return array ? JS_ElementStore(o) : nullptr;
}

// The value an element or property cell writes: null for a hole and for an
// accessor pair.
inline const RValue* JS_JsonCellValue(const RValue* cell) {
    if (!cell || cell->Kind() == VALUE_UNSET || JS_IsAccessorDescriptor(cell)) return nullptr;
    return cell;
}

// Calls visit(name, value) for each own enumerable named property in the
// variable map's order (a map holds each name once; internal cells sit at
// negative keys and internal names start with "[["), value as
// JS_JsonCellValue gives it. Stops early when visit returns false.
template <class Visit>
void JS_ForEachJsonMember(ZKObjectBase* o, Visit&& visit) {
    const CVariableMap* map = o->m_VarMap;
    const int32_t capacity = map ? map->Capacity() : 0;
    const CVariableMap::Entry* entries = map ? map->Entries() : nullptr;
    for (int32_t i = 0; i < capacity; ++i) {
        const CVariableMap::Entry& e = entries[i];
        if (e.hash == 0 || e.key < 0) continue;
        const RValue* cell = e.value;
        if (cell->Kind() == VALUE_UNSET || !(cell->flags & JS_ATTR_ENUMERABLE)) continue;
        const char* name = Variable_InstanceSlotName(e.key);
        if (!name || std::strncmp(name, "[[", 2) == 0) continue;
        if (!visit(name, JS_JsonCellValue(cell))) return;
    }
}
