// The errors of compiled variable access.
#include "engine/script/compiled_variables.h"

#include "engine/runtime/runtime_error.h"

void CompiledVar_ReportIndexError(const ZKObjectBase* object, const CompiledVariableRef& ref, uint32_t index) {
    // The target is named as a reference to the object would name it: the
    // global object -5, an instance by its id, any other object -1.
    int32_t target = -1;
    if (object && object == g_pGlobal) {
        target = -5;
    } else if (object && object->m_ObjectKind == OBJECT_KIND_INSTANCE) {
        target = static_cast<const CInstance*>(object)->i_id;
    }
    const ArrayErrorInfoRecord& e = ArrayErrorInfo;
    RuntimeError("Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", e.row,
                 e.column, e.rowCount, e.elementCount, target, ref.name ? ref.name : "", ref.id,
                 static_cast<int32_t>(index));
}
