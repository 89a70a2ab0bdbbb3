// Declared-global flags and the saved-globals record.
#include "engine/script/declared_globals.h"

#include <cstring>
#include <vector>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"
#include "engine/support/buffer.h"
#include "engine/support/value_buffer.h"

namespace {

// Keeps one resizable byte array of declared flags and moves it, with the global values, to and
// from a saved-game buffer. Loading has two stages: ReadSavedGlobals parses into a SavedGlobals
// without touching live state, then ApplySavedGlobals copies that into the global object and
// g_declared. Writer and reader must agree on the order of fields, since the record has no tags of
// its own to resynchronise on.
constexpr int32_t kWordSize = 4;

struct DeclaredFlags {
    int32_t count = 0;
    uint8_t* flags = nullptr;
    ~DeclaredFlags() { Free(); }
    void Free() {
        MemoryManager::Free(flags);
        flags = nullptr;
        count = 0;
    }
    // False, keeping the old array, when no memory could be had.
    bool Resize(int32_t n) {
        // Bytes gained by growing are not cleared here, so callers fill the array right after: the
        // reset with zeros, a load with the saved flags.
        auto* grown = static_cast<uint8_t*>(
            MemoryManager::Realloc(flags, static_cast<size_t>(n), __FILE__, __LINE__));
        if (!grown) return false;
        flags = grown;
        count = n;
        return true;
    }
};
DeclaredFlags g_declared;

void WriteS32(IBuffer* buffer, int32_t n) {
    const RValue value = RValue::Real(n);
    buffer->Write(buffer_s32, &value);
}

// A buffer_s32 read as an int32 built-in argument; false when fewer than four
// bytes are left.
bool ReadS32(IBuffer* buffer, RValue* value) {
    if (buffer->BytesLeft() < kWordSize) return false;
    return buffer->Read(buffer_s32, value) == 0;
}

bool Damaged() {
    RuntimeError("Save game globals record is damaged");
    return false;
}

}  // namespace

void ResetGlobalVarDeclared() {
    if (g_declared.Resize(GLOBAL_DECLARED_RESET_COUNT)) {
        std::memset(g_declared.flags, 0, GLOBAL_DECLARED_RESET_COUNT);
    }
}

bool IsGlobalVarDeclared(int32_t id) {
    if (id < VARIABLE_ID_USER_BASE) return false;
    const int32_t slot = id - VARIABLE_ID_USER_BASE;
    // After a reset the count is 10000, so id 109999 maps to slot 9999, while id 110000 gives slot
    // 10000 and is false without touching the array.
    return slot < g_declared.count && g_declared.flags[slot] != 0;
}

int32_t GlobalVarDeclaredCount() {
    return g_declared.count;
}

void FreeGlobalVarDeclared() {
    g_declared.Free();
}

void SaveGlobalVariables(IBuffer* buffer, int32_t globals) {
    WriteS32(buffer, globals);
    // Written for a slot that has no cell, so the record still holds the announced number of
    // values and the flag count stays where the reader expects it.
    const RValue missing = RValue::Unset();
    for (int32_t slot = 0; slot < globals; ++slot) {
        const RValue* cell = g_pGlobal ? g_pGlobal->LocateSlot(slot) : nullptr;
        WriteValueToBuffer(cell ? cell : &missing, buffer);
    }
    WriteS32(buffer, g_declared.count);
    for (int32_t i = 0; i < g_declared.count; ++i) WriteS32(buffer, g_declared.flags[i] ? 1 : 0);
}

bool ReadSavedGlobals(IBuffer* buffer, int32_t globals, SavedGlobals* out) {
    RValue word;
    if (!ReadS32(buffer, &word)) return false;
    // Set before the later reads can fail, so LoadGlobalVariables can still report a differing
    // count for a record that turns out damaged.
    out->counted = true;
    out->savedCount = GetArgInt32(&word, 0);
    out->values.assign(static_cast<size_t>(globals > 0 ? globals : 0), RValue{});
    for (RValue& value : out->values)
        if (!ReadValueFromBuffer(&value, buffer)) return false;

    if (!ReadS32(buffer, &word)) return false;
    const int32_t flagCount = GetArgInt32(&word, 0);
    // Checked before the flags are allocated: with 10 bytes left, for example, a count of 2 passes
    // and 3 is refused.
    if (flagCount < 0 || flagCount > GLOBAL_DECLARED_RESET_COUNT ||
        flagCount > buffer->BytesLeft() / kWordSize) {
        return false;
    }
    out->flags.assign(static_cast<size_t>(flagCount), 0);
    for (uint8_t& flag : out->flags) {
        if (!ReadS32(buffer, &word)) return false;
        flag = GetArgBool(&word, 0) ? 1 : 0;
    }
    return true;
}

void ApplySavedGlobals(const SavedGlobals& saved) {
    const auto flagCount = static_cast<int32_t>(saved.flags.size());
    // Resizing comes before the values are written, so running out of memory returns with both
    // globals and flags unchanged.
    if (flagCount > 0 && !g_declared.Resize(flagCount)) return;
    for (size_t slot = 0; slot < saved.values.size(); ++slot) {
        if (RValue* cell = g_pGlobal ? g_pGlobal->LocateSlot(static_cast<int32_t>(slot)) : nullptr)
            *cell = saved.values[slot];
    }
    if (flagCount == 0)
        g_declared.Free();
    else
        std::memcpy(g_declared.flags, saved.flags.data(), saved.flags.size());
}

bool LoadGlobalVariables(IBuffer* buffer, int32_t globals) {
    // The whole record is read and checked before anything is replaced: a
    // damaged one leaves the globals and the flags as they were.
    SavedGlobals saved;
    const bool read = ReadSavedGlobals(buffer, globals, &saved);
    if (saved.counted && saved.savedCount != globals)
        RuntimeError("Save game format has changed");
    if (!read) return Damaged();
    ApplySavedGlobals(saved);
    return true;
}
