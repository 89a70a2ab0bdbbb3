// Map built-ins and the map services of engine code. Every map built-in runs
// whole under DsMutex: maps may be filled from other threads.
#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/ds_map.h"

namespace {

// Implements the ds_map script built-ins and the C++ calls that let engine code fill maps. A
// built-in takes the lock, resolves its handles through the shared Ds.maps table, lets CDS_Map do
// the work and writes the answer into result; where a lookup finds nothing, result keeps the value
// it had before that step. Lists and maps stored as values get a mark on their kind word, which
// sets an owned nested structure apart from a plain number. The DsMap_ services build script
// arguments and call the same built-ins, so they share the locking and the checks.
CDS_Map* MapArg(RValue* args) {
    return DsCheck(Ds.maps, args, 0);
}

// A plain real (kind word exactly 0) naming a live structure of the table.
template <class T>
bool PlainHandle(const CDsTable<T>& table, const RValue* value) {
    // The kind is tested first because val is meaningful as a double only for a real. An int64 3
    // is refused even when structure 3 exists, while a real 3 passes.
    return value->kind == VALUE_REAL && table.Get(DoubleToInt32(value->val)) != nullptr;
}

DS_BUILTIN(F_MapCreate) {
    DsLock lock;
    // The table keeps the new map until F_MapDestroy; the script only gets the number Store
    // returns. args is read only when argc is above zero, which DsMap_Create relies on when it
    // passes a null pointer.
    DsSetReal(result, Ds.maps.Store(argc > 0 ? new CDS_Map(GetArgInt32(args, 0)) : new CDS_Map()));
}

// Unlike its neighbours this does not go through MapArg: the handle is tested with InRange, and
// DS_DestroyMap receives the number rather than a pointer, still under the lock.
DS_BUILTIN(F_MapDestroy) {
    DsLock lock;
    const int32_t handle = GetArgInt32(args, 0);
    if (!Ds.maps.InRange(handle)) {
        DsMissing();
        return;
    }
    DS_DestroyMap(handle);
}

DS_BUILTIN(F_MapClear) {
    DsLock lock;
    if (CDS_Map* m = MapArg(args)) m->Clear();
}

DS_BUILTIN(F_MapCopy) {
    DsLock lock;
    CDS_Map* target = MapArg(args);
    if (!target) return;
    // The source is looked up only after the target was found, so a call with two bad handles
    // stops at the first.
    if (const CDS_Map* source = DsCheck(Ds.maps, args, 1)) target->Copy(source);
}

DS_BUILTIN(F_MapSize) {
    DsLock lock;
    if (const CDS_Map* m = MapArg(args)) DsSetReal(result, m->Size());
}

DS_BUILTIN(F_MapEmpty) {
    DsLock lock;
    // Set before the lookup, so a bad handle reads as "not empty" instead of leaving result
    // untouched as F_MapSize does.
    DsSetReal(result, 0);
    if (const CDS_Map* m = MapArg(args)) DsSetReal(result, m->Empty() ? 1 : 0);
}

DS_BUILTIN(F_MapAdd) {
    DsLock lock;
    DsSetReal(result, 0);
    if (CDS_Map* m = MapArg(args)) DsSetReal(result, m->Add(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(F_MapSet) {
    DsLock lock;
    if (CDS_Map* m = MapArg(args)) m->Set(&args[1], &args[2]);
}

// Stores like F_MapSet, then returns the new value. It is taken from the argument and not read
// back from the map, so it carries no nested-structure mark added here.
DS_BUILTIN(F_MapSetPre) {
    DsLock lock;
    CDS_Map* m = MapArg(args);
    if (!m) return;
    m->Set(&args[1], &args[2]);
    result = args[2];
}

DS_BUILTIN(F_MapSetPost) {
    DsLock lock;
    CDS_Map* m = MapArg(args);
    if (!m) return;
    // Set receives the result slot as well and may fill it from the map, where kinds can carry
    // marks. They are stripped afterwards so that the script gets an ordinary value.
    m->Set(&args[1], &args[2], &result);
    DsStripMarks(&result);
}

// A value naming a nested structure, marked; added only when the key is new.
void AddMarked(RValue& result, RValue* args, uint32_t mark) {
    DsSetReal(result, 0);
    CDS_Map* m = MapArg(args);
    if (!m) return;
    // The mark goes on a local copy, so the caller's argument keeps its own kind.
    RValue value = args[2];
    // The callers have already insisted on kind 0 through PlainHandle, so the stored kind word is
    // exactly the mark.
    value.kind |= mark;
    DsSetReal(result, m->Add(&args[1], &value) ? 1 : 0);
}

DS_BUILTIN(F_MapAddList) {
    DsLock lock;
    DsSetReal(result, 0);
    // The map is checked before the list, so only the first bad handle is dealt with. AddMarked
    // looks the map up again under the same lock, which it does not take itself.
    if (!MapArg(args)) return;
    if (!PlainHandle(Ds.lists, &args[2])) {
        RaiseError("Invalid list index for value", false);
        return;
    }
    AddMarked(result, args, DS_MARK_LIST);
}

// A map may not hold itself: clearing it would destroy it from within.
DS_BUILTIN(F_MapAddMap) {
    DsLock lock;
    DsSetReal(result, 0);
    if (!MapArg(args)) return;
    if (!PlainHandle(Ds.maps, &args[2])) {
        RaiseError("Invalid map index for value", false);
        return;
    }
    // Reading val directly is sound only after PlainHandle has shown the argument to be a real, so
    // this test must stay below it. Adding map 4 to map 4 stops here with result 0.
    if (DoubleToInt32(args[2].val) == GetArgInt32(args, 0)) {
        RaiseError("Unable to use same map for add", false);
        return;
    }
    AddMarked(result, args, DS_MARK_MAP);
}

DS_BUILTIN(F_MapReplace) {
    DsLock lock;
    DsSetReal(result, 0);
    if (CDS_Map* m = MapArg(args)) DsSetReal(result, m->Replace(&args[1], &args[2]) ? 1 : 0);
}

// The value keeps its own kind under the mark.
void ReplaceMarked(RValue& result, RValue* args, uint32_t mark) {
    CDS_Map* m = MapArg(args);
    if (!m) return;
    RValue value = args[2];
    value.kind |= mark;
    DsSetReal(result, m->Replace(&args[1], &value) ? 1 : 0);
}

DS_BUILTIN(F_MapReplaceList) {
    DsLock lock;
    DsSetReal(result, 0);
    if (!MapArg(args)) return;
    // Looser than F_MapAddList: whatever GetArgInt32 converts to a live list handle is accepted,
    // not just a value of kind 0.
    if (!Ds.lists.Get(GetArgInt32(args, 2))) {
        RaiseError("Invalid list index for value", false);
        return;
    }
    ReplaceMarked(result, args, DS_MARK_LIST);
}

DS_BUILTIN(F_MapReplaceMap) {
    DsLock lock;
    DsSetReal(result, 0);
    if (!MapArg(args)) return;
    const int32_t nested = GetArgInt32(args, 2);
    // The same rule against self-nesting as in F_MapAddMap, here tested on the converted handles
    // before the nested map is looked up.
    if (nested == GetArgInt32(args, 0)) {
        RaiseError("Unable to use same map for replace", false);
        return;
    }
    if (!Ds.maps.Get(nested)) {
        RaiseError("Invalid map index for value", false);
        return;
    }
    ReplaceMarked(result, args, DS_MARK_MAP);
}

DS_BUILTIN(F_MapDelete) {
    DsLock lock;
    if (CDS_Map* m = MapArg(args)) m->Delete(&args[1]);
}

DS_BUILTIN(F_MapExists) {
    DsLock lock;
    DsSetReal(result, 0);
    if (const CDS_Map* m = MapArg(args)) DsSetReal(result, m->Exists(&args[1]) ? 1 : 0);
}

DS_BUILTIN(F_MapFindValue) {
    DsLock lock;
    const CDS_Map* m = MapArg(args);
    // FindValue returns a pointer into the map, so the copy has to be made before the lock is
    // released. An unknown key leaves result as it was.
    if (const RValue* value = m ? m->FindValue(&args[1]) : nullptr) DsSetCopy(result, value);
}

// Shared end of the four walking built-ins. A null node, as past either end of the map, leaves
// result unchanged.
void SetKey(RValue& result, const DsMapNode* node) {
    if (node) DsSetCopy(result, &node->key);
}

DS_BUILTIN(F_MapFindPrevious) {
    DsLock lock;
    if (const CDS_Map* m = MapArg(args)) SetKey(result, m->FindPrevious(&args[1]));
}

// The walk is driven by keys: a script starts with F_MapFindFirst and passes each key it gets to
// this call. No position is kept between calls and the lock covers one call only, so another
// thread may change the map between two steps.
DS_BUILTIN(F_MapFindNext) {
    DsLock lock;
    if (const CDS_Map* m = MapArg(args)) SetKey(result, m->FindNext(&args[1]));
}

DS_BUILTIN(F_MapFindFirst) {
    DsLock lock;
    if (const CDS_Map* m = MapArg(args)) SetKey(result, m->First());
}

DS_BUILTIN(F_MapFindLast) {
    DsLock lock;
    if (const CDS_Map* m = MapArg(args)) SetKey(result, m->Last());
}

DS_BUILTIN(F_MapWrite) {
    DsLock lock;
    if (const CDS_Map* m = MapArg(args)) DsSetText(result, m->Write());
}

// A third argument is read and has no effect: both text forms are told
// apart by the text itself.
DS_BUILTIN(F_MapRead) {
    DsLock lock;
    CDS_Map* m = MapArg(args);
    if (!m) return;
    if (argc > 2) GetArgInt32(args, 2);
    std::string why;
    // Read fills why when it refuses the text, and DsTextRefused passes that reason on.
    if (!m->Read(GetArgString(args, 1), &why)) DsTextRefused("ds_map_read", "map", why);
}

}  // namespace

// The number is the declared argument count. F_MapCreate and F_MapRead also look at one argument
// beyond theirs, guarded by argc. The secure map built-ins are registered last, from their own
// file.
void RegisterDsMapFunctions() {
    AddBuiltinFunction("ds_map_create", F_MapCreate, 0, true);
    AddBuiltinFunction("ds_map_destroy", F_MapDestroy, 1, true);
    AddBuiltinFunction("ds_map_clear", F_MapClear, 1, true);
    AddBuiltinFunction("ds_map_copy", F_MapCopy, 2, true);
    AddBuiltinFunction("ds_map_size", F_MapSize, 1, true);
    AddBuiltinFunction("ds_map_empty", F_MapEmpty, 1, true);
    AddBuiltinFunction("ds_map_add", F_MapAdd, 3, true);
    AddBuiltinFunction("ds_map_set", F_MapSet, 3, true);
    AddBuiltinFunction("ds_map_set_pre", F_MapSetPre, 3, true);
    AddBuiltinFunction("ds_map_set_post", F_MapSetPost, 3, true);
    AddBuiltinFunction("ds_map_add_list", F_MapAddList, 3, true);
    AddBuiltinFunction("ds_map_add_map", F_MapAddMap, 3, true);
    AddBuiltinFunction("ds_map_replace", F_MapReplace, 3, true);
    AddBuiltinFunction("ds_map_replace_list", F_MapReplaceList, 3, true);
    AddBuiltinFunction("ds_map_replace_map", F_MapReplaceMap, 3, true);
    AddBuiltinFunction("ds_map_delete", F_MapDelete, 2, true);
    AddBuiltinFunction("ds_map_exists", F_MapExists, 2, true);
    AddBuiltinFunction("ds_map_find_value", F_MapFindValue, 2, true);
    AddBuiltinFunction("ds_map_find_previous", F_MapFindPrevious, 2, true);
    AddBuiltinFunction("ds_map_find_next", F_MapFindNext, 2, true);
    AddBuiltinFunction("ds_map_find_first", F_MapFindFirst, 1, true);
    AddBuiltinFunction("ds_map_find_last", F_MapFindLast, 1, true);
    AddBuiltinFunction("ds_map_write", F_MapWrite, 1, true);
    AddBuiltinFunction("ds_map_read", F_MapRead, 2, true);
    RegisterDsMapSecureFunctions();
}

// [services] ------------------------------------------------------------------

namespace {

RValue KeyArg(const char* key) {
    RValue v;
    MakeStringValue(&v, key);
    return v;
}

// Goes through F_MapAdd to get its lock and handle check. The result is dropped, so a caller is
// not told when the key was already present and the add did nothing.
void CallAdd(int32_t map, const char* key, const RValue& value) {
    RValue result;
    RValue args[3] = {RValue::Real(map), KeyArg(key), value};
    F_MapAdd(result, nullptr, nullptr, 3, args);
}

}  // namespace

int32_t DsMap_Create() {
    RValue result;
    F_MapCreate(result, nullptr, nullptr, 0, nullptr);
    // The handle comes back as a script real and is narrowed to the integer the other services
    // take.
    return static_cast<int32_t>(result.val);
}

void DsMap_Clear(int32_t map) {
    RValue result;
    RValue args[1] = {RValue::Real(map)};
    F_MapClear(result, nullptr, nullptr, 1, args);
}

void DsMap_Destroy(int32_t map) {
    RValue result;
    RValue args[1] = {RValue::Real(map)};
    F_MapDestroy(result, nullptr, nullptr, 1, args);
}

// The integer is stored as a real, the kind scripts use for ordinary numbers.
void DsMap_AddInt(int32_t map, const char* key, int32_t value) {
    CallAdd(map, key, RValue::Real(value));
}

void DsMap_AddReal(int32_t map, const char* key, double value) {
    CallAdd(map, key, RValue::Real(value));
}

// Keeps the int64 kind because a double is exact only up to 2^53: 9007199254740993 would become
// 9007199254740992.
void DsMap_AddInt64(int32_t map, const char* key, int64_t value) {
    CallAdd(map, key, RValue::Int64(value));
}

void DsMap_AddString(int32_t map, const char* key, const char* value) {
    RValue text;
    MakeStringValue(&text, value);
    CallAdd(map, key, text);
}

// The handle must be passed as a real, since PlainHandle refuses other kinds. Using DsMap_AddInt
// instead would store a bare number without the mark, and the map would not treat the list as
// nested.
void DsMap_AddList(int32_t map, const char* key, int32_t list) {
    RValue result;
    RValue args[3] = {RValue::Real(map), KeyArg(key), RValue::Real(list)};
    F_MapAddList(result, nullptr, nullptr, 3, args);
}
