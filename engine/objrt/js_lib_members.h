// Member tables of the library's holders: each member a native function
// object with its declared "length", added in table order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/object_base.h"

struct JSMember {
    const char* name;
    ScriptRefNative body;
    double length;
};

// Adds every member of the table to the holder with the attributes.
template <size_t N>
void JS_AddMembers(ZKObjectBase* holder, const JSMember (&table)[N], uint32_t attributes);
void JS_AddMemberList(ZKObjectBase* holder, const JSMember* table, size_t count, uint32_t attributes);

template <size_t N>
void JS_AddMembers(ZKObjectBase* holder, const JSMember (&table)[N], uint32_t attributes) {
    JS_AddMemberList(holder, table, N, attributes);
}
