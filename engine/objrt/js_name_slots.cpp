// Kept slots of the property names the runtime uses on every object of a
// kind.
#include "engine/objrt/js_name_slots.h"

#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"

namespace {

bool StillKept(const JSNameSlot* n) {
    return n->kept && n->epoch == Variable_NamesEpoch();
}

void Keep(JSNameSlot* n, int32_t slot) {
    n->slot = slot;
    n->epoch = Variable_NamesEpoch();
    n->kept = slot >= 0;
}

}  // namespace

bool JS_NameSlotsServe(const ZKObjectBase* o) {
    return o->m_ObjectKind == OBJECT_KIND_PLAIN && !o->m_Slots && o != g_pGlobal;
}

int32_t JS_NameSlot(JSNameSlot* n, ZKObjectBase* o) {
    if (!StillKept(n)) Keep(n, Object_FindOrAddSlot(o, n->name));
    return n->slot;
}

int32_t JS_FoundNameSlot(JSNameSlot* n, ZKObjectBase* o) {
    // A name no object can hold yet is looked up again next time.
    if (!StillKept(n)) Keep(n, Object_FindSlot(o, n->name));
    return n->slot;
}

void JS_AddOwnBySlot(ZKObjectBase* o, JSNameSlot* n, const RValue* value, uint32_t attributes) {
    if (!JS_NameSlotsServe(o)) {
        o->AddValue(n->name, value, attributes);
        return;
    }
    if (!o->IsExtensible()) return;
    GCContext_Push(o);
    const RValueBits held = RValue::TakeCopy(*value);
    if (RValue* cell = o->LocateSlot(JS_NameSlot(n, o))) {
        cell->ReleaseAndClear();
        cell->PlaceCopy(held);
        cell->flags = attributes;
    } else {
        RValue::DropCopy(held);
    }
    GCContext_Pop();
}
