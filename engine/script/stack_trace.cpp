// The call-stack built-in and the debug text of new objects.
#include "engine/script/stack_trace.h"

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_builder.h"
#include "engine/runtime/string_values.h"

CStackTrace StackTrace;
CStackTraceHooks StackTraceHooks;

namespace {
// The hook stays null until the bytecode machine fills it. Until then the reader yields linked
// frames only.
const StackTraceFrame* UnlinkedBefore(const StackTraceFrame* linked) {
    return linked && StackTraceHooks.innermost ? StackTraceHooks.innermost(linked) : nullptr;
}
}  // namespace

// The second initializer reads m_linked, so m_linked must stay declared before m_unlinked in the
// class.
StackTraceReader::StackTraceReader() : m_linked(StackTrace_Top()), m_unlinked(UnlinkedBefore(m_linked)) {}

const StackTraceFrame* StackTraceReader::Next() {
    if (m_unlinked) {
        const StackTraceFrame* const f = m_unlinked;
        // Called without a null test: m_unlinked can only be set once innermost is filled, so both
        // hooks must be filled together.
        m_unlinked = StackTraceHooks.outer(f);
        return f;
    }
    const StackTraceFrame* const f = m_linked;
    if (f) {
        m_linked = f->previous;
        // Fetched as soon as the linked frame is stepped over, so that the next call returns these
        // frames before the linked one they precede.
        m_unlinked = UnlinkedBefore(m_linked);
    }
    return f;
}

void StackTrace_SetTopAddress(StackTraceFrame** top) {
    // Only the address changes. Frames already linked through the previous variable are not
    // carried over.
    StackTrace.top = top ? top : &StackTrace.own;
}

namespace {
// A chain longer than this is taken as damaged and not followed further.
constexpr int32_t kMaxFrames = 100000;
}  // namespace

void debug_get_callstack(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A first walk counts the frames so that the row can be allocated in one piece. The second
    // walk uses each frame without a null test, so the chain must not change in between.
    int32_t n = 0;
    for (StackTraceReader frames; n < kMaxFrames && frames.Next();) ++n;

    result.ReleaseAndClear();
    result.kind = VALUE_ARRAY;
    RefArray* a = result.pArray = CreateArray(&result);
    a->m_Rows =
        static_cast<ArrayRow*>(MemoryManager::Alloc(sizeof(ArrayRow), __FILE__, __LINE__, true));
    a->m_RowCount = 1;
    // The loop below fills the first n elements only; the extra one is the closing number.
    a->m_Rows[0].m_Length = n + 1;
    a->m_Rows[0].m_Elements = static_cast<RValue*>(MemoryManager::Alloc(
        sizeof(RValue) * static_cast<size_t>(n + 1), __FILE__, __LINE__, true));

    StackTraceReader frames;
    for (int32_t k = 0; k < n; ++k) {
        const StackTraceFrame* const f = frames.Next();
        StringBuilder text;
        text.Append(f->name ? f->name : "");
        if (f->line >= 0) {
            text.Append(":");
            text.AppendInt(static_cast<int64_t>(f->line) + 1);
        }
        SetStringValue(&a->m_Rows[0].m_Elements[k], text.Text());
    }
}

const char* DebugCallStackText() {
    return "";
}
