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
// stack-trace chain through them survives the block's move to a larger one);
// saved stack positions are distances from the block's top.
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

struct VMCallRecord {
    int32_t callOffset;  // the caller's call instruction
    int32_t returnOffset;
    int32_t argumentCount;     // the caller's current-argument count
    int32_t savedStackBottom;  // distance from the block's top
    int32_t savedArguments;    // distance from the block's top to the caller's arguments
    int32_t callerStack;       // distance from the block's top to the caller's stack without the arguments
    int32_t calleeArguments;   // the callee's argument count
    bool profiled;             // the call pushed a profiler marker, which its return pops
    CInstance* self;
    CInstance* other;
    VMBuffer* buffer;
    CCode* code;
    int32_t localsSupplied;
    ZKObjectBase* locals;
    int32_t capturedScopes;  // the caller's count
    // The called code's place in the stack-trace chain.
    StackTraceFrame trace;
};

struct VMFrame {
    VMFrame* callee = nullptr;
    VMFrame* caller = nullptr;
    uint8_t* block = nullptr;
    int32_t localsSupplied = 0;
    ZKObjectBase* locals = nullptr;
    // How many functions made while the running call's code runs captured
    // its locals object as their closure scope: a captured locals object
    // outlives the call and is left to the collector.
    int32_t capturedScopes = 0;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    // The current arguments (the outermost code's are a copy in the block).
    RValue* arguments = nullptr;
    int32_t argumentCount = 0;
    uint8_t* stackBottom = nullptr;
    // The running code; its bytes, handlers, offset map and fast forms are
    // read through it.
    VMBuffer* buffer = nullptr;
    CCode* codeObject = nullptr;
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
    // The outermost code's place in the stack-trace chain.
    StackTraceFrame trace{};
};

// The record of call depth k (1-based) of the frame.
VMCallRecord* VM_CallRecord(VMFrame* frame, int32_t depth);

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
