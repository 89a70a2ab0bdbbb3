/*
 * Runs registered built-ins by two routes and turns their results into text. CallBuiltin calls the
 * entry's function itself and has to set up the current entry and the text scope first;
 * CallBuiltinAs goes through CallBuiltinByIndex with self and other. ResultText also formats the
 * keys and values in DsMapText.
 */
#include "tests/common/builtin_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

RValue CallBuiltin(const char* name, std::vector<RValue> args, RValue result) {
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, &index)) << name;
    const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
    if (!entry) return result;
    BuiltinFunctions.current = entry;
    BuiltinTextScope texts;
    // Undefined values up to the registered count, as a call by index pads.
    const int argc = static_cast<int>(args.size());
    // argc keeps the count the caller gave: with 1 argument for a registered 3, the function sees
    // argc 1 and two undefined values after it.
    if (entry->argumentCount > argc) args.resize(static_cast<size_t>(entry->argumentCount));
    entry->function(result, nullptr, nullptr, argc, args.data());
    return result;
}

RValue CallBuiltinAs(CInstance* self, CInstance* other, const char* name,
                     std::vector<RValue> args) {
    RValue result;
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, &index)) << name;
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    // The pointer list ends in a null, which args.size() does not count.
    pointers.push_back(nullptr);
    CallBuiltinByIndex(self, other, &result, static_cast<int>(args.size()), index, pointers.data());
    return result;
}

std::string ResultText(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_STRING:
            return value.pString ? value.pString->Text() : "<no text>";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_INT32:
            return std::to_string(value.v32);
        case VALUE_INT64:
            return std::to_string(value.v64);
        default: {
            char text[32];
            // Ten significant digits, so 3.0 reads 3 and a third reads 0.3333333333.
            std::snprintf(text, sizeof text, "%.10g", value.val);
            return text;
        }
    }
}

std::string DsMapText(int32_t handle) {
    DsLock lock;
    const CDS_Map* map = Ds.maps.Get(handle);
    if (!map) return "<none>";
    std::vector<std::string> entries;
    for (const DsMapNode* n = map->First(); n; n = map->Next(n))
        entries.push_back(ResultText(n->key) + "=" + ResultText(n->value));
    // Sorted so the text does not depend on the map's own order; entries compare as text, so 10=a
    // comes before 9=b.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& e : entries) text += (text.empty() ? "" : " ") + e;
    return text;
}
