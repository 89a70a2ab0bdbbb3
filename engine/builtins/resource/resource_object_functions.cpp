// The Resource family's object-definition members. A definition is shared by
// all its instances, so a change is seen at once by them (sprite, depth,
// flags) and by the event dispatcher (parent).
#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/options.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"

namespace {

using Args = RValue*;

// Reads and edits object definitions in place through the pointer that Object_Data returns for the
// index in argument 0. Most plain fields and flags go through small templates, so a built-in for
// one is a single table row. The parent link has its own setter because an index and a pointer
// must change together and event handling must be told. Deletion reports the change of names
// first. Registration is split into three tables because the depth built-ins depend on the data
// file's generation.
CObject* ObjectArg(Args args) {
    return Object_Data(GetArgInt32(args, 0));
}

// --- Queries -----------------------------------------------------------------

void ObjectExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Object_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void ObjectName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Object_GetName(GetArgInt32(args, 0)));
}
// Indices and depth of a missing object answer -1.
template <int32_t CObject::*Field>
void ObjectIntQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CObject* o = ObjectArg(args);
    // Since -1 is also the stored parent index of an object without a parent, object_get_parent
    // gives the same answer for a parentless object and for a missing one.
    result = RValue::Real(o ? o->*Field : -1);
}
// Flags of a missing object answer 0.
template <int32_t Bit>
void ObjectFlagQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CObject* o = ObjectArg(args);
    // Tests one bit of the shared flag word. With flags 0101 in binary and a Bit of 0100 the
    // answer is 1; with a Bit of 0010 it is 0.
    result = RValue::Real(o && (o->m_Flags & Bit) != 0 ? 1 : 0);
}
void ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CObject* o = ObjectArg(args);
    result = RValue::Real(o && o->m_Physics.uses ? 1 : 0);
}
// On the parent chain, the object itself not counted.
void ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CObject* o = ObjectArg(args);
    // Both a missing object and an unrelated one answer 0. The second index goes to the chain
    // search without an existence test of its own.
    result = RValue::Real(o && Object_InheritsFrom(o, GetArgInt32(args, 1)) ? 1 : 0);
}

// --- Setters -----------------------------------------------------------------

template <int32_t CObject::*Field>
void ObjectSetInt(RValue&, CInstance*, CInstance*, int, Args args) {
    // The value is stored as given, with no range test, and it is read only when the object
    // exists.
    if (CObject* o = ObjectArg(args)) o->*Field = GetArgInt32(args, 1);
}
template <int32_t Bit>
void ObjectSetFlag(RValue&, CInstance*, CInstance*, int, Args args) {
    CObject* o = ObjectArg(args);
    if (!o) return;
    // Just the one bit changes, since the word holds the other flags too. From 0101 in binary,
    // setting 0010 gives 0111, and clearing it again gives 0101.
    if (GetArgBool(args, 1))
        o->m_Flags |= Bit;
    else
        o->m_Flags &= ~Bit;
}

// A link that would close a loop in the parent relation is refused, so every
// parent chain stays finite.
void ObjectSetParent(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0), parent = GetArgInt32(args, 1);
    CObject* o = Object_Data(index);
    // An object named as its own parent must be caught here, because the ancestor search further
    // down does not count the object itself. This case and a missing object end without an error.
    if (index == parent || !o) return;
    // Any negative parent means no parent and is stored as -1, so -5 reads back as -1. The index
    // and the pointer are reset together, as code may follow either of them.
    if (parent < 0) {
        o->m_ParentIndex = -1;
        o->m_pParent = nullptr;
        Object_HandlersChanged();
        return;
    }
    // Looked up before anything is written, so a refused parent leaves the old link whole.
    CObject* p = Object_Data(parent);
    if (!p) {
        RaiseError("Setting a non-existing parent.", false);
        return;
    }
    // The search starts at the new parent and climbs. If object 3 already has parent 5, making 3
    // the parent of 5 finds 5 above 3 and is refused; without this test a walk up the chain from
    // either would not end.
    if (Object_InheritsFrom(p, index)) {
        RaiseError("Creating a cycle in the parent relation.", false);
        return;
    }
    // From here on the link is accepted. Index and pointer are written before the two calls below,
    // so both work from the new parent.
    o->m_ParentIndex = parent;
    o->m_pParent = p;
    Object_HandlersChanged();
    Object_BuildEventLists(Options_TreeFindsPairs());
}

// --- The registry ------------------------------------------------------------

void ObjectAdd(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(Object_Add());
}
void ObjectDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!Object_Exists(index)) {
        RaiseError("Trying to delete non-existing object.", false);
        return;
    }
    // Reached only for an object that exists, and called before the deletion, so the look-ups are
    // told even if Object_Delete then answers false.
    ResourceNames_Changed();
    result = RValue::Real(Object_Delete(index) ? 1 : 0);
}
// The handler stays (removing it is not part of this built-in); the lists
// are rebuilt when the object has its own handler for the event.
void ObjectEventClear(RValue&, CInstance*, CInstance*, int, Args args) {
    const CObject* o = ObjectArg(args);
    if (!o) return;
    if (o->GetEvent(GetArgInt32(args, 1), GetArgInt32(args, 2)))
        Object_BuildEventLists(Options_TreeFindsPairs());
}
// Reads no argument and changes no definition; it writes one console line and leaves the result
// unset.
void ObjectEventAdd(RValue&, CInstance*, CInstance*, int, Args) {
    ReleaseConsole.Output("object_event_add :: deprecated function\n");
}

}  // namespace

void RegisterObjectResourceFunctions() {
    static const ResourceRow kQueries[] = {
        {"object_name", ObjectName, 1},
        {"object_exists", ObjectExists, 1},
        {"object_get_name", ObjectName, 1},
        {"object_get_sprite", ObjectIntQuery<&CObject::m_SpriteIndex>, 1},
        {"object_get_solid", ObjectFlagQuery<OBJECT_DEF_SOLID>, 1},
        {"object_get_visible", ObjectFlagQuery<OBJECT_DEF_VISIBLE>, 1},
    };
    AddResourceRows(kQueries);
    // The depth pair is registered only outside the second generation, and at this point so that
    // it keeps its place in the table order between the visibility and persistence queries. Moving
    // it to the end would change the order of the names after it.
    if (!Header_IsSecondGeneration()) {
        static const ResourceRow kDepths[] = {
            {"object_get_depth", ObjectIntQuery<&CObject::m_Depth>, 1},
            {"object_set_depth", ObjectSetInt<&CObject::m_Depth>, 2},
        };
        AddResourceRows(kDepths);
    }
    // One flag template serves four setters that differ only in the bit given here, and the same
    // holds for the sprite and mask indices. A flag's query and setter must name the same bit, or
    // a script would not read back what it set.
    static const ResourceRow kRest[] = {
        {"object_get_persistent", ObjectFlagQuery<OBJECT_DEF_PERSISTENT>, 1},
        {"object_get_mask", ObjectIntQuery<&CObject::m_MaskIndex>, 1},
        {"object_get_parent", ObjectIntQuery<&CObject::m_ParentIndex>, 1},
        {"object_get_physics", ObjectGetPhysics, 1},
        {"object_is_ancestor", ObjectIsAncestor, 2},
        {"object_set_sprite", ObjectSetInt<&CObject::m_SpriteIndex>, 2},
        {"object_set_solid", ObjectSetFlag<OBJECT_DEF_SOLID>, 2},
        {"object_set_visible", ObjectSetFlag<OBJECT_DEF_VISIBLE>, 2},
        {"object_set_persistent", ObjectSetFlag<OBJECT_DEF_PERSISTENT>, 2},
        {"object_set_mask", ObjectSetInt<&CObject::m_MaskIndex>, 2},
        {"object_set_parent", ObjectSetParent, 2},
        {"object_set_collisions", ObjectSetFlag<OBJECT_DEF_IN_COLLISION_TREE>, 2},
        {"object_add", ObjectAdd, 0},
        {"object_delete", ObjectDelete, 1},
        {"object_event_clear", ObjectEventClear, 3},
        {"object_event_add", ObjectEventAdd, 4},
    };
    AddResourceRows(kRest);
}
