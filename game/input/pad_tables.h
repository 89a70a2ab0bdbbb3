// The per-slot gamepad button tables (gp_face1_2, gp_start_2 ...): the code
// a slot's table holds. Callers poll slots 0 to gamepad_devices, one past the
// highest connected pad; a table the remapping has not filled that far (or
// not at all) gives code 0, which every pad query answers with 0, instead of
// stopping the game on an index past its end.
#pragma once

#include "engine/runtime/ref_array.h"
#include "engine/script/compiled_variables.h"

inline RValue PadTableCode(const CompiledVariableRef& table, int32_t slot) {
    const RValue whole = GlobalVar(table);
    if (!whole.IsArray()) return RValue::Real(0);
    const ArrayRow* row = ArrayRowAt(whole.pArray, 0);
    if (!row || !row->m_Elements || slot < 0 || slot >= row->m_Length) return RValue::Real(0);
    return row->m_Elements[slot];
}
