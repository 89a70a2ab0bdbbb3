// For-in iteration: the keys of an object's own properties (variable-map
// order, then element indices in increasing order), then those of each
// prototype that no closer object shadows with another value. An iterator
// travels in a value of kind iterator whose payload is its record.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

struct ForInIterator;

// A new iterator over the object: a key is reported only when its property
// has one of the required attribute bits (0: any); names starting "[[" only
// with internal names on; prototypes only with the walk on.
ForInIterator* ForInIterator_New(ZKObjectBase* object, uint32_t requiredAttributes, bool walkPrototypes,
                                 bool includeInternal);
// The next key, false when the walk is done.
bool ForInIterator_Next(ForInIterator* iterator, std::string* key);
void ForInIterator_Free(ForInIterator* iterator);
// Frees the iterators of loops that never reached their end (game end, a
// new environment).
void JS_ForInFreeAll();

// The operator built-ins of a for-in loop.
void JS_OpForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
