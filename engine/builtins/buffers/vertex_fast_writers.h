// Internal header of the vertex buffer built-ins: the fast writer forms
// (vertex_fast_writers.cpp) that the release-mode switch binds in place of
// the validating ones.
#pragma once

#include "engine/runtime/rvalue.h"

class CInstance;

namespace vertex_fast {

#define VERTEX_FAST_WRITER(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

VERTEX_FAST_WRITER(F_Float1Fast);
VERTEX_FAST_WRITER(F_Float2Fast);
VERTEX_FAST_WRITER(F_Float3Fast);
VERTEX_FAST_WRITER(F_Float4Fast);
VERTEX_FAST_WRITER(F_ColourFast);
VERTEX_FAST_WRITER(F_ArgbFast);
VERTEX_FAST_WRITER(F_Ubyte4Fast);

}  // namespace vertex_fast
