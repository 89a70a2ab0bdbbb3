// A prop's world matrix kept in its instance variable my_matrix. The
// matrix_build result is copied in element by element, so the instance's
// cell owns its array outright: a built-in's result array is owned by the
// temporary that received it and must not be shared past its lifetime.
#pragma once

#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "game/game_names.h"

class CInstance;

inline void PropMatrix_Store(CInstance* self, RValue& matrix) {
    constexpr int kElements = 16;
    for (int i = kElements - 1; i >= 0; --i) {
        RValue element;
        GetArrayElement(&element, &matrix, i);
        Var(self, uv::my_matrix, i) = element;
    }
}

// matrix_set(matrix_world, my_matrix), passing the instance's own array.
inline void PropMatrix_SetWorld(CInstance* self, CInstance* other) {
    constexpr double kMatrixWorld = 2;
    RValue r;
    const RValue matrix = GetVar(self, uv::my_matrix);
    CallBuiltin(bf::matrix_set, self, other, r, RValue::Real(kMatrixWorld), matrix);
}
