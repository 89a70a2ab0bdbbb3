// A built-in under a function of its own: a family whose names answer alike
// without being aliases registers each through OWN, so the table's shared
// functions are exactly the aliases its Part names. Each use of OWN makes
// another function.
#pragma once

#include "engine/script/builtin_functions.h"

template <BuiltinFunction F, int>
void OwnBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F(result, self, other, argc, args);
}
#define OWN(F) OwnBuiltin<F, __COUNTER__>
