// Bytecode execution: the frame of one VMExecute, the record of every script
// call made inside it, and the entry points.
//
// A frame's stack is one block; it grows downwards from the block's top.
// Entries are 4, 8 or 16 bytes, so the stack pointer is only 4-byte aligned
// (entries are read and written with memcpy). The arguments of a script
// call are the 16-byte values on top of the caller's stack (argument 0
// lowest); they are moved down 4 bytes when they do not start on an 8-byte
// boundary, so that the argument built-ins can use them as values. The
// callee's stack starts right below them. Call records live beside the
// stack (never on it, so no stack instruction reaches their pointers and the
// calls' stack-trace frames in them survive the block's move to a larger
// one); the stack positions they hold move with the stack.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/script/stack_trace.h"
#include "engine/script/vm/vm_buffer.h"

class CCode;
class CInstance;
class CScript;
class ZKObjectBase;

// One open with-block, kept beside the stack (never on it, so no stack
// instruction can reach its pointers).
struct VMWithRecord {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;    // instances still to visit (null end mark first), or null
    CInstance** cursor;  // steps downwards to the end mark
    int32_t callDepth;   // the call whose code opened it
};

struct VMFrame;

// One open try block: where a thrown script exception resumes. Offsets are
// byte offsets into the code of the call that opened it (-1: none); the
// stack it resumes with is the one the try began with (a distance from the
// block's top) plus the thrown value.
struct VMTryRecord {
    int32_t catchOffset;
    int32_t finallyOffset;
    int32_t callDepth;      // the call whose code opened it
    int32_t stackDistance;  // from the block's top to the stack at the try
    int32_t withCount;      // with-blocks open at the try
};

// The state of one running code of a frame. The outermost code's is the
// frame's own (VMFrame derives from it); every script call made inside the
// frame runs in a record of its own, and the frame points at the running
// one: a call fills the callee's record and a return steps back to the
// caller's, whose state stayed in place. Records never move (readers of the
// stack-trace chain reach the calls' frames in them); their stack positions
// move with the stack when it moves to a larger block.
struct VMCallState {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    // The bottom of its stack, where its argumentCount arguments lie (the
    // outermost code's are a copy in the block): VM_Arguments.
    uint8_t* stackBottom = nullptr;
    int32_t argumentCount = 0;
    // 1 when its locals object came from its caller (or the code keeps
    // none) and is not released with it.
    int32_t localsSupplied = 0;
    // The running code; its bytes, handlers, offset map and fast forms are
    // read through it.
    VMBuffer* buffer = nullptr;
    CCode* codeObject = nullptr;
    // How many functions made while the code runs captured its locals
    // object as their closure scope: a captured locals object outlives the
    // call and is left to the collector.
    int32_t capturedScopes = 0;
    // Of a call: the caller's call instruction and where the caller goes on.
    int32_t callOffset = 0;
    int32_t returnOffset = 0;
    // Of a call: it pushed a profiler marker, which its return pops.
    bool profiled = false;
    // Of a call: the caller's stack without the arguments, and the caller's
    // locals object.
    uint8_t* callerStack = nullptr;
    ZKObjectBase* callerLocals = nullptr;
    // Of a call: the state its return goes back to.
    VMCallState* back = nullptr;
    // The record the next call from this state takes (the machine's next
    // record), once looked up.
    VMCallState* nextRecord = nullptr;
    // The code's stack-trace frame: the run's own state links it into the
    // chain; a call's stays unlinked, standing before its run's
    // (VM_InnermostCallFrame), and only its name and line are kept.
    StackTraceFrame trace{};
};

inline RValue* VM_Arguments(const VMCallState* c) {
    return reinterpret_cast<RValue*>(c->stackBottom);
}

struct VMFrame : VMCallState {
    VMFrame() = default;
    VMFrame(const VMFrame&) = delete;
    VMFrame& operator=(const VMFrame&) = delete;

    // The running code's state: the frame's own, or a call's record.
    VMCallState* call = this;
    VMFrame* callee = nullptr;
    VMFrame* caller = nullptr;
    uint8_t* block = nullptr;
    // The running code's locals object (null when it keeps none).
    ZKObjectBase* locals = nullptr;
    int32_t blockSize = 0;
    int32_t pc = 0;
    int32_t next = 0;
    int32_t callDepth = 0;
    int32_t current = 0;
    // This frame's call records are the machine's records from this index on
    // (record k of the frame, k = 1 .. callDepth, is recordBase + k - 1).
    int32_t recordBase = 0;
    // Open with-blocks of every call of this frame, innermost last.
    VMWithRecord* withs = nullptr;
    int32_t withCount = 0;
    int32_t withCapacity = 0;
    // Open try blocks of every call of this frame, innermost last.
    VMTryRecord* tries = nullptr;
    int32_t tryCount = 0;
    int32_t tryCapacity = 0;
    // Set when a thrown exception passes through the frame on its way to a
    // handler further out: the frame's code stops without an error report.
    bool leaving = false;
    // Set by an error the process survives (tests, suppressed errors, a
    // launched game): the frame's code stops, every call unwinds.
    bool stopped = false;
    int64_t steps = 0;
    // The block came from the machine's pool (a grown one from the memory manager).
    bool pooled = false;
    // What Return at the outermost call handed back; taken by VMExecute.
    RValue result;
    bool returned = false;
};


// The machine's record.
struct CVMState {
    VMFrame* current = nullptr;
    // Instructions one VMExecute may run before it stops with an error; 0 is
    // no limit (the runner sets none; fuzzing sets one).
    int64_t stepLimit = 0;
    // Steps counted by every run that has ended (counted only while a limit
    // is on): a caller measures the runs it starts by the difference.
    int64_t stepsCounted = 0;
    // The largest stack block a frame may grow to.
    int32_t maxBlockSize = 16 * 1024 * 1024;
    // The deepest script calls may nest inside the machine (over all frames),
    // and how many runs may nest through natives; deeper is a stack overflow.
    int32_t maxCallDepth = 100000;
    int32_t maxFrameDepth = 512;
    int32_t frameDepth = 0;
    // How many times a stack moved to a larger block (a statistic).
    int64_t stackMoves = 0;
    bool trace = false;  // -trace: "script = %s" lines
    // The bad-references switch (debug_event "VMBadRefsIgnore", cleared by
    // "VMBadRefsCrash"): member accesses of the object runtime on a
    // container that is unset or undefined, and calls of a value that is not
    // callable, give undefined instead of throwing.
    bool ignoreBadRefs = false;
    // A thrown script exception on its way to a try handler: the frame that
    // takes it (every frame inside it is left), the record in that frame's
    // try list, and the value the handler receives (owned by the thrower).
    bool unwinding = false;
    VMFrame* catchFrame = nullptr;
    VMTryRecord catchTry{};
    int32_t catchOffset = -1;
    const RValue* thrown = nullptr;
    // The id function objects keep their "length" under, looked up by name
    // once while the names' epoch (Variable_NamesEpoch) stays the same;
    // negative until the name has one.
    int32_t functionLengthId = -1;
    uint32_t functionLengthEpoch = 0;
};
extern CVMState VMState;

// Runs the code object's bytecode for self and other with argc arguments
// (copied; the caller keeps its own). result (may be null) receives the top
// value left on the stack; locals (may be null) is used instead of a new
// locals object and stays the caller's, unless releaseLocals asks for it to
// be released as one made here is: at the end, when no function made by the
// code captured it. While the object runtime is on, slot 0 of the locals
// object holds argumentsObject (may be null). False when the buffer was
// refused by preparation (the reason went to the error report) or the run
// ended by an error.
bool VMExecute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZKObjectBase* locals,
               int32_t argc, RValue* args, ZKObjectBase* argumentsObject = nullptr, bool releaseLocals = false);

// A script call from bytecode: the argc values on top of the stack are its
// arguments. Returns the new stack pointer. A given locals object is the
// caller's (while the object runtime is on its slot 0 receives
// argumentsObject); code whose flags say it keeps no locals runs without one.
uint8_t* VMCallScript(CScript* script, int32_t argc, uint8_t* sp, VMFrame* frame,
                      ZKObjectBase* locals, ZKObjectBase* argumentsObject);
// The same for a code object (a script function's body); name is the one
// messages give.
uint8_t* VM_CallCode(CCode* code, const char* name, int32_t argc, uint8_t* sp, VMFrame* frame,
                     ZKObjectBase* locals, ZKObjectBase* argumentsObject);
// A new locals object for a call of the code, whose scope parent is the
// closure scope given (may be null).
ZKObjectBase* VM_NewCallLocals(const CCode* code, ZKObjectBase* scopeParent);
// Ends the innermost script call of the frame; the stack without its record
// and arguments.
uint8_t* VMReturnFromCall(VMFrame* frame);

// A runtime error found by the machine: reported as compiled code's are,
// with the bytecode's source lines in the trace; the frame's code stops.
void VMRuntimeError(VMFrame* frame, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Try blocks of the current frame's running code. The hook takes the stack
// the try began with (the stack pointer before the hook's arguments).
void VM_TryHook(int32_t catchOffset, int32_t finallyOffset, const uint8_t* stackAtTry);
void VM_TryUnhook();
// Looks for the try handler of a thrown value from the current frame
// outwards. A handler's catch is used once (a throw inside the catch goes to
// its finally or further out); a finally takes the record off the list.
// True when one was found: the machine is then unwinding to it.
bool VM_FindTryHandler(const RValue* thrown);

// Resets the machine's state (start-up's "VM Init").
void VM_Init();
