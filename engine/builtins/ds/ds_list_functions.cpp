// List built-ins and the list services of engine code.
#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/support/ds_list.h"

namespace {

// Gives scripts their list operations and engine code a few list services built on the same
// functions. A built-in finds its CDS_List through the handle in argument 0, and the
// missing-structure error ends the call when there is none. Elements can carry marks saying that a
// number names a nested list or map; they are set on the stored element and stripped from the
// plain copies scripts read. The services at the end pack their C++ values into RValue arguments
// and call the built-ins directly.
DS_BUILTIN(F_ListCreate) {
    DsSetReal(result, Ds.lists.Store(new CDS_List()));
}

// A handle in range whose list is already gone is silently ignored.
DS_BUILTIN(F_ListDestroy) {
    const int32_t handle = GetArgInt32(args, 0);
    // Tests the range instead of looking the list up, so destroying the same list twice is quiet
    // the second time, while a number outside the table raises the error.
    if (!Ds.lists.InRange(handle)) {
        DsMissing();
        return;
    }
    DS_DestroyList(handle);
}

DS_BUILTIN(F_ListClear) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Clear();
}

DS_BUILTIN(F_ListCopy) {
    CDS_List* target = DsCheck(Ds.lists, args, 0);
    if (!target) return;
    if (const CDS_List* source = DsCheck(Ds.lists, args, 1)) target->Copy(source);
}

DS_BUILTIN(F_ListSize) {
    if (const CDS_List* l = DsCheck(Ds.lists, args, 0)) DsSetReal(result, l->Size());
}

DS_BUILTIN(F_ListEmpty) {
    if (const CDS_List* l = DsCheck(Ds.lists, args, 0)) DsSetReal(result, l->Empty() ? 1 : 0);
}

DS_BUILTIN(F_ListAdd) {
    // The built-in is registered with an open argument count, so it has to check for itself that a
    // handle and at least one value are present before reading args.
    if (argc < 2) {
        DsMissing();
        return;
    }
    CDS_List* l = DsCheck(Ds.lists, args, 0);
    // Values are appended in call order: with a handle, 5 and 7, argc is 3 and args[1] then
    // args[2] are added. Testing l in the condition skips the loop for a missing list.
    for (int i = 1; l && i < argc; ++i) l->Add(&args[i]);
}

DS_BUILTIN(F_ListInsert) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Insert(GetArgInt32(args, 1), &args[2]);
}

DS_BUILTIN(F_ListReplace) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Replace(GetArgInt32(args, 1), &args[2]);
}

DS_BUILTIN(F_ListDelete) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Delete(GetArgInt32(args, 1));
}

DS_BUILTIN(F_ListFindIndex) {
    if (const CDS_List* l = DsCheck(Ds.lists, args, 0)) DsSetReal(result, l->FindIndex(&args[1]));
}

DS_BUILTIN(F_ListFindValue) {
    const CDS_List* l = DsCheck(Ds.lists, args, 0);
    // A position with no element gives null and leaves result unassigned, without a message.
    if (const RValue* v = l ? l->GetItem(GetArgInt32(args, 1)) : nullptr) DsSetCopy(result, v);
}

void MarkElement(RValue& result, RValue* args, uint32_t mark) {
    const CDS_List* l = DsCheck(Ds.lists, args, 0);
    RValue* v = l ? l->GetItem(GetArgInt32(args, 1)) : nullptr;
    if (!v) return;
    // Changes the element inside the list, not a copy. The mark is or-ed in so that the value's
    // type bits survive.
    v->kind |= mark;
    // The script gets the value without the mark just set, so it sees an ordinary number.
    DsSetCopy(result, v);
}

DS_BUILTIN(F_ListMarkAsList) {
    MarkElement(result, args, DS_MARK_LIST);
}

DS_BUILTIN(F_ListMarkAsMap) {
    MarkElement(result, args, DS_MARK_MAP);
}

DS_BUILTIN(F_ListSort) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Sort(GetArgBool(args, 1));
}

DS_BUILTIN(F_ListShuffle) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Shuffle();
}

DS_BUILTIN(F_ListWrite) {
    if (const CDS_List* l = DsCheck(Ds.lists, args, 0)) DsSetText(result, l->Write());
}

DS_BUILTIN(F_ListRead) {
    CDS_List* l = DsCheck(Ds.lists, args, 0);
    const char* text = l ? GetArgString(args, 1) : nullptr;
    std::string why;
    // A missing list leaves text null, which skips the read and its refusal message after the
    // handle error.
    if (text && !l->Read(text, DsLegacyFlag(argc, args), &why))
        DsTextRefused("ds_list_read", "list", why);
}

DS_BUILTIN(F_ListSet) {
    if (CDS_List* l = DsCheck(Ds.lists, args, 0)) l->Set(GetArgInt32(args, 1), &args[2]);
}

// The element that was there, marks and all: a nested structure it named
// goes with it to whatever keeps the result.
DS_BUILTIN(F_ListSetPost) {
    CDS_List* l = DsCheck(Ds.lists, args, 0);
    if (!l) return;
    l->Set(GetArgInt32(args, 1), &args[2], &result);
}

DS_BUILTIN(F_ListSetPre) {
    CDS_List* l = DsCheck(Ds.lists, args, 0);
    if (!l) return;
    l->Set(GetArgInt32(args, 1), &args[2]);
    // Answers the value passed in rather than reading the element back, so it is the same whether
    // or not Set accepted the position.
    result = args[2];
}

}  // namespace

void RegisterDsListFunctions() {
    AddBuiltinFunction("ds_list_create", F_ListCreate, 0, true);
    AddBuiltinFunction("ds_list_destroy", F_ListDestroy, 1, true);
    AddBuiltinFunction("ds_list_clear", F_ListClear, 1, true);
    AddBuiltinFunction("ds_list_copy", F_ListCopy, 2, true);
    AddBuiltinFunction("ds_list_size", F_ListSize, 1, true);
    AddBuiltinFunction("ds_list_empty", F_ListEmpty, 1, true);
    // -1 goes with the variable number of values F_ListAdd loops over; the other list entries
    // state a fixed count.
    AddBuiltinFunction("ds_list_add", F_ListAdd, -1, true);
    AddBuiltinFunction("ds_list_insert", F_ListInsert, 3, true);
    AddBuiltinFunction("ds_list_replace", F_ListReplace, 3, true);
    AddBuiltinFunction("ds_list_delete", F_ListDelete, 2, true);
    AddBuiltinFunction("ds_list_find_index", F_ListFindIndex, 2, true);
    AddBuiltinFunction("ds_list_find_value", F_ListFindValue, 2, true);
    AddBuiltinFunction("ds_list_mark_as_list", F_ListMarkAsList, 2, true);
    AddBuiltinFunction("ds_list_mark_as_map", F_ListMarkAsMap, 2, true);
    AddBuiltinFunction("ds_list_sort", F_ListSort, 2, true);
    AddBuiltinFunction("ds_list_shuffle", F_ListShuffle, 1, true);
    AddBuiltinFunction("ds_list_write", F_ListWrite, 1, true);
    AddBuiltinFunction("ds_list_read", F_ListRead, 2, true);
    AddBuiltinFunction("ds_list_set", F_ListSet, 3, true);
    AddBuiltinFunction("ds_list_set_post", F_ListSetPost, 3, true);
    AddBuiltinFunction("ds_list_set_pre", F_ListSetPre, 3, true);
}

// [services] ------------------------------------------------------------------

int32_t DsList_Create() {
    RValue result;
    // F_ListCreate reads neither its arguments nor the instances, so nulls are fine here; the
    // handle comes back as a real and is narrowed below.
    F_ListCreate(result, nullptr, nullptr, 0, nullptr);
    return static_cast<int32_t>(result.val);
}

void DsList_Clear(int32_t list) {
    RValue result;
    RValue args[1] = {RValue::Real(list)};
    F_ListClear(result, nullptr, nullptr, 1, args);
}

void DsList_AddInt64(int32_t list, int64_t value) {
    RValue result;
    // The value stays an Int64 because a double holds whole numbers exactly only up to 2^53; the
    // handle is small enough to travel as a real.
    RValue args[2] = {RValue::Real(list), RValue::Int64(value)};
    F_ListAdd(result, nullptr, nullptr, 2, args);
}

void DsList_AddMap(int32_t list, int32_t map) {
    RValue result;
    RValue args[2] = {RValue::Real(list), RValue::Real(map)};
    F_ListAdd(result, nullptr, nullptr, 2, args);
    const CDS_List* l = Ds.lists.Get(list);
    // If the list was missing, F_ListAdd has already raised the error; leaving here avoids raising
    // it again through the marking call.
    if (!l || l->Empty()) return;
    // The map was appended last, so its position is the size minus 1: a list that had 3 elements
    // now has 4, and position 3 is marked. args[0] still holds the list handle.
    args[1] = RValue::Real(l->Size() - 1);
    F_ListMarkAsMap(result, nullptr, nullptr, 2, args);
}
