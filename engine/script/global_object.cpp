/*
 * Holds the one global object and a generation count that moves with each create and release, so
 * that code keeping a cell pointer can tell when it is stale.
 */
#include "engine/script/global_object.h"

#include "engine/runtime/object_base.h"
#include "engine/script/variable_names.h"

ZKObjectBase* g_pGlobal = nullptr;
uint32_t g_globalGeneration = 0;

void GlobalObject_Create(int32_t slotCount) {
    // Replacing a live object therefore moves the generation twice, a first create once.
    GlobalObject_Release();
    ++g_globalGeneration;
    g_pGlobal = ZKObjectBase::Alloc(slotCount, VALUE_UNSET, false);
    g_pGlobal->m_Prototype = nullptr;
}

void GlobalObject_Release() {
    if (!g_pGlobal) return;
    ZKObjectBase::Release(g_pGlobal);
    g_pGlobal = nullptr;
    ++g_globalGeneration;
}

RValue* GlobalObject_Cell(int32_t id) {
    // Id 100005 passes the test and finds slot 5.
    if (!g_pGlobal || g_pGlobal->m_SlotCount == 0 || id < VARIABLE_ID_USER_BASE) return nullptr;
    return g_pGlobal->LocateSlot(id - VARIABLE_ID_USER_BASE);
}
