// Stack-trace frames of compiled code.
//
// Every compiled function fills a local StackTraceFrame on entry (previous =
// the current top, its name, line 0), makes it the top, stores each
// statement's line in it, and restores the previous top on every way out.
// A bytecode run links one frame of its own; the frames of the script calls
// made inside the run stay unlinked in its call records (a call links
// nothing), and a reader of the chain finds them through the machine's hook
// (StackTraceHooks). Error reports and the call-stack built-in read the
// chain from the top with StackTraceReader.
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

// Frames that stand in the chain without being linked: those standing right
// before a linked frame, innermost first. The bytecode machine fills the
// hooks once, as its code is loaded: innermost(linked) gives the first of
// them (null: none), outer(frame) the one after it (null after the last,
// which the linked frame follows).
struct CStackTraceHooks {
    const StackTraceFrame* (*innermost)(const StackTraceFrame* linked) = nullptr;
    const StackTraceFrame* (*outer)(const StackTraceFrame* frame) = nullptr;
};
extern CStackTraceHooks StackTraceHooks;

// Reads the chain from the innermost frame outwards, every frame standing
// before a linked frame (StackTraceHooks) in its place.
class StackTraceReader {
public:
    StackTraceReader();
    // The next frame outwards, or null after the outermost.
    const StackTraceFrame* Next();

private:
    const StackTraceFrame* m_linked;    // the next linked frame
    const StackTraceFrame* m_unlinked;  // the next frame standing before it
};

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
