// Array.prototype's members. The generic ones reach elements only through
// properties named by the decimal index, so they work on any object with a
// "length"; the store members read the element store of an Array directly.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

#define JS_ARRAY_MEMBER(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Generic members.
JS_ARRAY_MEMBER(JS_ArrayToString);
JS_ARRAY_MEMBER(JS_ArrayToLocaleString);
JS_ARRAY_MEMBER(JS_ArrayConcat);
JS_ARRAY_MEMBER(JS_ArrayJoin);
JS_ARRAY_MEMBER(JS_ArrayPop);
JS_ARRAY_MEMBER(JS_ArrayPush);
JS_ARRAY_MEMBER(JS_ArrayReverse);
JS_ARRAY_MEMBER(JS_ArrayShift);
JS_ARRAY_MEMBER(JS_ArraySlice);
JS_ARRAY_MEMBER(JS_ArraySplice);
// Store members.
JS_ARRAY_MEMBER(JS_ArrayUnshift);
JS_ARRAY_MEMBER(JS_ArraySort);
JS_ARRAY_MEMBER(JS_ArrayIndexOf);
JS_ARRAY_MEMBER(JS_ArrayLastIndexOf);
JS_ARRAY_MEMBER(JS_ArrayEvery);
JS_ARRAY_MEMBER(JS_ArraySome);
JS_ARRAY_MEMBER(JS_ArrayForEach);
JS_ARRAY_MEMBER(JS_ArrayMap);
JS_ARRAY_MEMBER(JS_ArrayFilter);
JS_ARRAY_MEMBER(JS_ArrayReduce);
JS_ARRAY_MEMBER(JS_ArrayReduceRight);

#undef JS_ARRAY_MEMBER

// Adds the members to Array.prototype in their table order.
void JS_InitArrayLibrary(ZKObjectBase* arrayPrototype);
