// Stack-trace frames of compiled code.
//
// Every compiled function fills a local StackTraceFrame on entry (previous =
// the current top, its name, line 0), makes it the top, stores each
// statement's line in it, and restores the previous top on every way out.
// Error reports and the call-stack built-in walk the chain from the top.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

struct StackTraceFrame {
    StackTraceFrame* previous;
    const char* name;
    int32_t line;  // negative: the frame has no line
};

// The stack trace's record: where the innermost frame is kept. It lives in
// the compiled game's data; until the link record points it there, the
// runner's own variable serves.
struct CStackTrace {
    StackTraceFrame* own = nullptr;
    StackTraceFrame** top = &own;
};
extern CStackTrace StackTrace;
// Null restores the runner's own variable.
void StackTrace_SetTopAddress(StackTraceFrame** top);
inline StackTraceFrame* StackTrace_Top() {
    return *StackTrace.top;
}

inline void StackTrace_Push(StackTraceFrame* frame, const char* name) {
    frame->previous = *StackTrace.top;
    frame->name = name;
    frame->line = 0;
    *StackTrace.top = frame;
}
inline void StackTrace_Pop(StackTraceFrame* frame) {
    *StackTrace.top = frame->previous;
}

// Pushes on construction and pops on every way out of the scope.
class StackTraceScope {
public:
    explicit StackTraceScope(const char* name) { StackTrace_Push(&m_frame, name); }
    ~StackTraceScope() { StackTrace_Pop(&m_frame); }
    StackTraceScope(const StackTraceScope&) = delete;
    StackTraceScope& operator=(const StackTraceScope&) = delete;
    void SetLine(int32_t line) { m_frame.line = line; }

private:
    StackTraceFrame m_frame;
};

// debug_get_callstack(): one row of n + 1 elements for n frames, innermost
// first: "name:line+1" (just the name for a negative line), then the number 0.
void debug_get_callstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The text stored in new objects for debugging: always empty.
const char* DebugCallStackText();
