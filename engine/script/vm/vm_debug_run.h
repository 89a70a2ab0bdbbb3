// The bytecode machine under a debugging tool: the breakpoint table, the
// step the tool asked for, and the run that stops at them.
//
// A code address is a code index in the high word and the byte offset of an
// instruction in that code's bytecode in the low word. Breakpoints stay in
// this table, which the run consults before each instruction; the bytecode
// is never patched, so code that several code objects share (or that lies in
// the read-only data image) is never changed.
//
// VMExecute chooses this run instead of the dispatch loop with one test per
// run (VMDebug.on): true only while a tool is attached and holds breakpoints
// or has asked for a step, and never while the debugger runs code of its own
// (a watch, a breakpoint's condition, anything a request runs): such code
// never stops itself. The run executes one instruction at a time through the
// handlers the loop uses, and hands the rest of the code to the loop as soon
// as the flag clears.
//
// Steps, from the place the run was held at (depth counts the machine's
// nested runs and the script calls inside them):
//   into  the next instruction on another source line, or at another depth
//   over  the next instruction on another line at the same depth, or any
//         instruction after the depth fell below it
//   out   the next instruction after the depth fell below it
// Code without source lines steps by instruction. A step asked for while
// nothing is held, or whose code ended before the step did, ends at the next
// instruction the machine runs. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class CCode;
class CInstance;
struct VMFrame;

enum VMStepMode : int32_t {
    VM_STEP_NONE = -1,
    VM_STEP_INTO = 0,
    VM_STEP_OVER = 1,
    VM_STEP_OUT = 2,
};

constexpr size_t VM_DEBUG_MAX_BREAKPOINTS = 4096;

// Where the run stopped or a step began.
struct VMDebugPlace {
    int64_t depth = 0;
    const CCode* code = nullptr;
    int32_t offset = 0;
    int32_t line = -1;  // -1: the code has no source line there
};

struct CVMDebug {
    // The run's entry test; kept by every change below.
    bool on = false;
    bool attached = false;
    // Above 0 while the debugger runs code of its own or holds the game.
    int32_t quiet = 0;
    // Address -> condition (empty: always stops).
    std::unordered_map<uint64_t, std::string> breakpoints;
    int32_t stepMode = VM_STEP_NONE;
    bool stepPlaced = false;  // false: the step ends at the next instruction
    VMDebugPlace stepFrom;
    bool held = false;
    VMDebugPlace heldAt;
};
extern CVMDebug VMDebug;

// Filled in by the debugger's module when installed; the run stops at
// nothing it cannot report.
struct CVMDebugHooks {
    // A stop: its tag, "Breakpoint 0x<address> <code> line <n>" or
    // "Step ...".
    void (*stopped)(const char* tag) = nullptr;
    // Holds the game until the tool steps (true) or resumes, goes away or
    // the game ends (false).
    bool (*waitWhilePaused)() = nullptr;
    // Whether a breakpoint's condition holds for self; a condition that
    // cannot be evaluated holds.
    bool (*conditionHolds)(const std::string& condition, CInstance* self) = nullptr;
};
extern CVMDebugHooks VMDebugHooks;

inline uint64_t VMDebug_Address(int32_t codeIndex, int32_t offset) {
    return static_cast<uint64_t>(static_cast<uint32_t>(codeIndex)) << 32 | static_cast<uint32_t>(offset);
}

enum class VMBreakpointResult {
    Set,
    Cleared,
    NoSuchCode,        // a negative code index
    NotAnInstruction,  // the code's bytecode has no instruction starting there
    Full,              // VM_DEBUG_MAX_BREAKPOINTS kept already
};

// Sets (enabled) or clears the breakpoint at the address. An address in a
// code that has no bytecode is kept (it never stops compiled code).
VMBreakpointResult VMDebug_SetBreakpoint(uint64_t address, bool enabled, const std::string& condition);
// A tool attached or gone; one that goes takes its breakpoints and step with
// it (else the game would stay held with no tool to resume it).
void VMDebug_SetAttached(bool attached);
// A step of the mode from the place held at (or from nowhere); false for a
// mode outside VMStepMode.
bool VMDebug_Step(int32_t mode);
void VMDebug_ClearStep();
void VMDebug_Reset();

// While one lives, the debugger runs code of its own: nothing stops.
class VMDebugQuiet {
public:
    VMDebugQuiet();
    ~VMDebugQuiet();
    VMDebugQuiet(const VMDebugQuiet&) = delete;
    VMDebugQuiet& operator=(const VMDebugQuiet&) = delete;
};

// Runs the frame's code from its program counter as VM_Dispatch does,
// stopping at breakpoints and at a step's end.
uint8_t* VMRunDebug(VMFrame* f, uint8_t* sp);
