// Internal header of the DS family: handle checks, result helpers and the
// registration of each group, shared by the family's files.
#pragma once

#include <string>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_text.h"
#include "engine/support/ds_values.h"

class CInstance;

#define DS_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

inline void DsMissing() {
    RaiseError("Data structure with index does not exist.", false);
}

// The structure named by argument n, or null after the missing-structure
// error.
template <class T>
T* DsCheck(const CDsTable<T>& table, RValue* args, int n) {
    T* s = table.Get(GetArgInt32(args, n));
    if (!s) DsMissing();
    return s;
}

inline void DsSetReal(RValue& result, double d) {
    result = RValue::Real(d);
}
// A stored value handed to a script: a copy without its marks.
inline void DsSetCopy(RValue& result, const RValue* stored) {
    result = *stored;
    DsStripMarks(&result);
}
// Takes a text block from a Write and makes it the string result.
inline void DsSetText(RValue& result, char* text) {
    SetStringValue(&result, text ? text : "");
    MemoryManager::Free(text);
}
// The optional legacy flag of the read built-ins: a third argument whose
// integer value is above 0.
inline bool DsLegacyFlag(int argc, RValue* args) {
    return argc > 2 && GetArgInt32(args, 2) > 0;
}

// Groups of the family, registered in this order.
void RegisterDsStackQueueFunctions();
void RegisterDsListFunctions();
void RegisterDsMapFunctions();
void RegisterDsMapSecureFunctions();
void RegisterDsPriorityFunctions();
void RegisterDsGridFunctions();
