// The garbage collector: mark and sweep over the object slot table, run only
// while the script object runtime is on (objects of that runtime refer to one
// another freely, so reference counts cannot free them).
//
// Roots, marked in this order: the global object; every instance a room keeps
// (the current room's lists and every kept persistent room) and the layer
// script instance; the camera script object; then, under DS_Lock, every value
// of every ds structure. A marked object marks its prototype and the objects
// of its variables; a script reference marks the objects of its two held
// values. Instances are never released by the collector: rooms and the
// instance code own them.
#pragma once

#include <cstdint>

class ZKObjectBase;
struct RValue;

// Roots held by modules above the collector; each fills in its marker when
// it is installed at start-up (an empty entry marks nothing).
struct CGCRoots {
    // Every instance a room keeps: the current room's lists, the kept
    // persistent rooms and the templates.
    void (*markRooms)(uint32_t* bitmap, int32_t bitCount) = nullptr;
    // The objects the script object runtime shares between objects it makes
    // (they must outlive every object that refers to them, and the next).
    void (*markRuntimeObjects)(uint32_t* bitmap, int32_t bitCount) = nullptr;
    // GC_FreeAll released every object: the script object runtime forgets
    // the ones it names (prototypes, its global environment).
    void (*forgetRuntimeObjects)() = nullptr;
};
extern CGCRoots GCRoots;

// One collection. With an object, only tells whether it is unreachable
// (true) and frees nothing. False when the runtime is off.
bool GC_Collect(ZKObjectBase* object);
// The marker: stamps the object with the current epoch, sets its bit (when
// its slot table index is below bitCount) and marks what it refers to.
void GC_MarkObject(ZKObjectBase* object, uint32_t* bitmap, int32_t bitCount);
// Marks the object of a value of kind object or accessor.
void GC_MarkValue(const RValue* value, uint32_t* bitmap, int32_t bitCount);
// Game end: releases every object that is not an instance, with dispose
// methods off, and forgets the global object.
void GC_FreeAll();
