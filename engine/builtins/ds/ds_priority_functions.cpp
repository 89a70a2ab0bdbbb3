// Priority queue built-ins (main thread only, no lock).
#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/support/ds_priority.h"

namespace {

// Exposes the priority queues of the shared Ds.priorities table to scripts. Each built-in except
// creation resolves its handle through this helper, and a null skips the queue operation, leaving
// result as the caller set it. Find calls copy a value out and leave the queue alone, while the
// delete-min and delete-max calls let the queue write result as it removes the entry. A queue
// lives in the table from creation until the destroy built-in takes it out and deletes it.
CDS_Priority* Arg(RValue* args) {
    return DsCheck(Ds.priorities, args, 0);
}

DS_BUILTIN(F_Create) {
    DsSetReal(result, Ds.priorities.Store(new CDS_Priority()));
}

DS_BUILTIN(F_Destroy) {
    // Take hands the pointer over for deletion and is reached only once the handle has been found
    // good.
    if (Arg(args)) delete Ds.priorities.Take(GetArgInt32(args, 0));
}

DS_BUILTIN(F_Clear) {
    if (CDS_Priority* p = Arg(args)) p->Clear();
}

DS_BUILTIN(F_Copy) {
    CDS_Priority* target = Arg(args);
    if (!target) return;
    // Both handles must resolve before Copy runs, so a bad source leaves the target as it was.
    if (const CDS_Priority* source = DsCheck(Ds.priorities, args, 1)) target->Copy(source);
}

DS_BUILTIN(F_Size) {
    if (const CDS_Priority* p = Arg(args)) DsSetReal(result, p->Size());
}

DS_BUILTIN(F_Empty) {
    if (const CDS_Priority* p = Arg(args)) DsSetReal(result, p->Empty() ? 1 : 0);
}

DS_BUILTIN(F_Add) {
    // The value comes first and its priority second, the same order F_ChangePriority uses.
    if (CDS_Priority* p = Arg(args)) p->Add(&args[1], &args[2]);
}

DS_BUILTIN(F_ChangePriority) {
    if (CDS_Priority* p = Arg(args)) p->ChangePriority(&args[1], &args[2]);
}

DS_BUILTIN(F_FindPriority) {
    const CDS_Priority* p = Arg(args);
    // The pointer refers to the queue's own entry, so it is copied at once and not kept. A value
    // that is not found leaves result unchanged.
    if (const RValue* v = p ? p->FindPriority(&args[1]) : nullptr) result = *v;
}

DS_BUILTIN(F_DeleteValue) {
    if (CDS_Priority* p = Arg(args)) p->DeleteValue(&args[1]);
}

DS_BUILTIN(F_DeleteMin) {
    if (CDS_Priority* p = Arg(args)) p->DeleteMin(&result);
}

DS_BUILTIN(F_FindMin) {
    const CDS_Priority* p = Arg(args);
    // A null from FindMin means there is nothing to return, and result is left alone.
    if (const RValue* v = p ? p->FindMin() : nullptr) result = *v;
}

DS_BUILTIN(F_DeleteMax) {
    if (CDS_Priority* p = Arg(args)) p->DeleteMax(&result);
}

DS_BUILTIN(F_FindMax) {
    const CDS_Priority* p = Arg(args);
    if (const RValue* v = p ? p->FindMax() : nullptr) result = *v;
}

DS_BUILTIN(F_Write) {
    if (const CDS_Priority* p = Arg(args)) DsSetText(result, p->Write());
}

DS_BUILTIN(F_Read) {
    CDS_Priority* p = Arg(args);
    std::string why;
    // The third argument is optional; argc is tested first so that args[2] is not read when it is
    // absent, and the flag is then false.
    const bool legacy = argc > 2 && GetArgBool(args, 2);
    // The null test short-circuits, so a bad handle never gets as far as the text or the refusal
    // report.
    if (p && !p->Read(GetArgString(args, 1), legacy, &why))
        DsTextRefused("ds_priority_read", "priority queue", why);
}

}  // namespace

// F_Read is declared with two arguments, although it also honours the optional legacy flag after
// them.
void RegisterDsPriorityFunctions() {
    AddBuiltinFunction("ds_priority_create", F_Create, 0, true);
    AddBuiltinFunction("ds_priority_destroy", F_Destroy, 1, true);
    AddBuiltinFunction("ds_priority_clear", F_Clear, 1, true);
    AddBuiltinFunction("ds_priority_copy", F_Copy, 2, true);
    AddBuiltinFunction("ds_priority_size", F_Size, 1, true);
    AddBuiltinFunction("ds_priority_empty", F_Empty, 1, true);
    AddBuiltinFunction("ds_priority_add", F_Add, 3, true);
    AddBuiltinFunction("ds_priority_change_priority", F_ChangePriority, 3, true);
    AddBuiltinFunction("ds_priority_find_priority", F_FindPriority, 2, true);
    AddBuiltinFunction("ds_priority_delete_value", F_DeleteValue, 2, true);
    AddBuiltinFunction("ds_priority_delete_min", F_DeleteMin, 1, true);
    AddBuiltinFunction("ds_priority_find_min", F_FindMin, 1, true);
    AddBuiltinFunction("ds_priority_delete_max", F_DeleteMax, 1, true);
    AddBuiltinFunction("ds_priority_find_max", F_FindMax, 1, true);
    AddBuiltinFunction("ds_priority_write", F_Write, 1, true);
    AddBuiltinFunction("ds_priority_read", F_Read, 2, true);
}
