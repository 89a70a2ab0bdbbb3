#include "engine/script/global_object.h"

#include "engine/runtime/object_base.h"

ZKObjectBase* g_pGlobal = nullptr;

void GlobalObject_Create(int32_t slotCount) {
    GlobalObject_Release();
    g_pGlobal = ZKObjectBase::Alloc(slotCount, VALUE_UNSET, false);
    g_pGlobal->m_Prototype = nullptr;
}

void GlobalObject_Release() {
    if (!g_pGlobal) return;
    ZKObjectBase::Release(g_pGlobal);
    g_pGlobal = nullptr;
}
