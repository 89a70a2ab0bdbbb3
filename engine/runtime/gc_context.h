// The collector's state that values and objects touch: the reference hook,
// the stack of objects that are receiving values, the collector epoch and the
// release-dispose switch. The collector itself is engine/script/gc_collector.h.
//
// The reference hook does nothing: the collector marks from roots and never
// needs individual references. The GC context stack only fills while the
// script object runtime is on.
#pragma once

#include <cstdint>

class ZKObjectBase;

// Called whenever an object reference is copied into a value.
inline void GC_RecordReference(ZKObjectBase* /*context*/, ZKObjectBase* /*object*/) {}

// Pushes only while the script object runtime is on; capacity doubles from 1.
void GCContext_Push(ZKObjectBase* object);
void GCContext_Pop();
ZKObjectBase* GCContext_Top();
int32_t GCContext_Count();

// Raised by one at each collection; new objects record it.
uint32_t GC_Epoch();
void GC_AdvanceEpoch();
// Plain objects run their "dispose" method on release while this is on (it is
// off only while every object is freed at game end).
bool GC_ReleaseDisposeOn();
void GC_SetReleaseDispose(bool on);
