// The constant registry: names and values, searched newest first.
#include "engine/script/constants.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"

namespace {

// Each value lives in a cell of its own, so that an array value keeps the
// address it was given as owner while the tables grow.
struct ConstantTable {
    char** names = nullptr;
    RValue** values = nullptr;
    int32_t count = 0;
    // Slots the two arrays have room for; they grow by doubling, as the
    // start-up registers a few thousand names one at a time.
    size_t capacity = 0;

    ~ConstantTable() { Clear(); }
    void Clear() {
        for (int32_t i = 0; i < count; ++i) {
            MemoryManager::Free(names[i]);
            delete values[i];
        }
        MemoryManager::Free(names);
        MemoryManager::Free(values);
        names = nullptr;
        values = nullptr;
        count = 0;
        capacity = 0;
    }
};

ConstantTable g_constants;

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsValidName(const std::string& name) {
    if (name.empty() || !IsNameStart(name[0])) return false;
    for (char c : name) {
        if (!IsNameStart(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Drops leading and trailing bytes below 33 taken as signed: blanks, control
// characters and every byte from 128 up.
std::string Trim(const char* text) {
    auto low = [](char c) { return static_cast<signed char>(c) < 33; };
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && low(*begin)) ++begin;
    while (end > begin && low(end[-1])) --end;
    return std::string(begin, end);
}

// The index of an asset of that exact name, or -1. Asset families are asked
// in the fixed order sprite, sound, object, audio, background, path, font,
// timeline, script, room, shader.
int32_t FindAsset(const char* name) {
    const CConstantAssetFinders& f = ConstantAssetFinders;
    int32_t (*const families[])(const char*) = {
        f.sprite, f.sound,    Object_FindByName, f.audio, f.background, f.path,
        f.font,   f.timeline, Script_Find,       f.room,  f.shader};
    for (int32_t (*find)(const char*) : families) {
        if (!find) continue;
        const int32_t index = find(name);
        if (index >= 0) return index;
    }
    return -1;
}

}  // namespace

CConstantAssetFinders ConstantAssetFinders;

void AddConstant(const char* name, const RValue* value) {
    ConstantTable& t = g_constants;
    if (static_cast<size_t>(t.count) == t.capacity) {
        const size_t n = std::max<size_t>(64, t.capacity * 2);
        t.names = static_cast<char**>(
            MemoryManager::Realloc(t.names, sizeof(char*) * n, __FILE__, __LINE__));
        t.values = static_cast<RValue**>(
            MemoryManager::Realloc(t.values, sizeof(RValue*) * n, __FILE__, __LINE__));
        t.capacity = n;
    }
    t.names[t.count] = DuplicateString(name ? name : "");
    t.values[t.count] = new RValue();
    *t.values[t.count] = *value;
    ++t.count;
}

void AddRealConstant(const char* name, double value) {
    const RValue v = RValue::Real(value);
    AddConstant(name, &v);
}

bool AddUserConstant(const char* text) {
    const std::string name = Trim(text ? text : "");
    if (!IsValidName(name)) {
        const std::string message = "Constant name " + name + "  is not valid.";
        Error_ShowWindow(message.c_str());
        return false;
    }
    AddRealConstant(name.c_str(), 0.0);
    return true;
}

bool FindConstant(const char* name, RValue* out) {
    *out = RValue::Real(-1.0);
    if (!name) return false;
    const int32_t asset = FindAsset(name);
    if (asset >= 0) {
        *out = RValue::Real(asset);
        return true;
    }
    return FindConstantValue(name, out);
}

bool FindConstantValue(const char* name, RValue* out) {
    *out = RValue::Real(-1.0);
    if (!name) return false;
    for (int32_t i = g_constants.count - 1; i >= 0; --i) {
        if (std::strcmp(g_constants.names[i], name) == 0) {
            *out = *g_constants.values[i];
            return true;
        }
    }
    return false;
}

const RValue* FindConstantNoCase(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = g_constants.count - 1; i >= 0; --i) {
        if (strcasecmp(g_constants.names[i], name) == 0) return g_constants.values[i];
    }
    return nullptr;
}

bool GetConstantAt(int32_t position, const char** name, const RValue** value) {
    if (position < 0 || position >= g_constants.count) return false;
    if (name) *name = g_constants.names[position];
    if (value) *value = g_constants.values[position];
    return true;
}

int32_t ConstantCount() {
    return g_constants.count;
}

void ClearConstants() {
    g_constants.Clear();
}
