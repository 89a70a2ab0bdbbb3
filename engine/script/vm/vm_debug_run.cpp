// Sections: [table and state] [places] [the run]
#include "engine/script/vm/vm_debug_run.h"

#include <cinttypes>
#include <cstdio>

#include "engine/script/code.h"
#include "engine/script/source_lines.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_dispatch.h"
#include "engine/script/vm/vm_frame.h"

CVMDebug VMDebug;
CVMDebugHooks VMDebugHooks;

namespace {

// [table and state] -----------------------------------------------------------

void Refresh() {
    const CVMDebug& d = VMDebug;
    VMDebug.on = d.attached && d.quiet == 0 && (!d.breakpoints.empty() || d.stepMode != VM_STEP_NONE);
}

// Whether an instruction of the prepared buffer starts at the byte offset:
// preparation's map gives operand words the index 0, which only the first
// instruction (at offset 0) has.
bool InstructionStart(VMBuffer* b, uint32_t offset) {
    if (!VMPrepareCode(b) || offset % 4 != 0 || offset >= static_cast<uint32_t>(b->m_length)) return false;
    return offset == 0 || b->m_pOffsetMap[offset / 4] != 0;
}

// [places] --------------------------------------------------------------------

// How deep the frame's running code lies in the machine: the runs nested
// through natives, and the script calls of this run and the runs outside it.
int64_t Depth(const VMFrame* f) {
    return static_cast<int64_t>(VMState.frameDepth) + f->recordBase + f->callDepth;
}

// Source lines are found through the statement entry of a position, and
// counted again only when the entry changes.
struct LineCache {
    const VMDebugEntry* entry = nullptr;
    int32_t line = -1;
};

int32_t LineAt(const CCode* code, int32_t offset, LineCache& cache) {
    const VMBuffer* d = code ? code->m_pVMDebug : nullptr;
    if (!d) return -1;
    const VMDebugEntry* entry = VM_FindDebugEntry(d->m_pCode, d->m_length, offset);
    if (!entry) return -1;
    if (entry != cache.entry) {
        cache.entry = entry;
        cache.line = VM_GetSourceLine(entry, code->m_pSource, nullptr);
    }
    return cache.line;
}

// Whether the step the tool asked for ends before the frame's next
// instruction.
bool StepEnds(const VMFrame* f, LineCache& cache) {
    const CVMDebug& d = VMDebug;
    if (d.stepMode == VM_STEP_NONE) return false;
    if (!d.stepPlaced) return true;
    const VMDebugPlace& from = d.stepFrom;
    const int64_t depth = Depth(f);
    if (depth < from.depth) return true;
    if (d.stepMode == VM_STEP_OUT) return false;
    if (depth > from.depth) return d.stepMode == VM_STEP_INTO;
    if (from.line < 0) return true;  // no source lines: by instruction
    return f->call->codeObject != from.code || LineAt(f->call->codeObject, f->pc, cache) != from.line;
}

bool BreakpointHolds(const VMFrame* f) {
    const CVMDebug& d = VMDebug;
    if (d.breakpoints.empty() || !f->call->codeObject) return false;
    const auto at = d.breakpoints.find(VMDebug_Address(f->call->codeObject->m_CodeIndex, f->pc));
    if (at == d.breakpoints.end()) return false;
    if (at->second.empty() || !VMDebugHooks.conditionHolds) return true;
    // The condition is code of the debugger's: it runs through and never
    // stops, even where it meets a breakpoint of its own.
    const std::string condition = at->second;  // the table may change meanwhile
    VMDebugQuiet quiet;
    return VMDebugHooks.conditionHolds(condition, f->call->self);
}

// [the run] -------------------------------------------------------------------

// Holds the game at the frame's next instruction until the tool goes on.
void Hold(const VMFrame* f, const char* why, LineCache& cache) {
    CVMDebug& d = VMDebug;
    d.heldAt.depth = Depth(f);
    d.heldAt.code = f->call->codeObject;
    d.heldAt.offset = f->pc;
    d.heldAt.line = LineAt(f->call->codeObject, f->pc, cache);
    const CCode* code = f->call->codeObject;
    char tag[256];
    std::snprintf(tag, sizeof tag, "%s 0x%016" PRIx64 " %s line %d", why,
                  VMDebug_Address(code ? code->m_CodeIndex : -1, f->pc),
                  code && code->m_pName ? code->m_pName : "<code>", d.heldAt.line);
    // The step that ended here is done; the tool may ask for the next.
    d.stepMode = VM_STEP_NONE;
    d.stepPlaced = false;
    d.held = true;
    {
        VMDebugQuiet quiet;
        if (VMDebugHooks.stopped) VMDebugHooks.stopped(tag);
        if (VMDebugHooks.waitWhilePaused) VMDebugHooks.waitWhilePaused();
    }
    d.held = false;
}

}  // namespace

VMBreakpointResult VMDebug_SetBreakpoint(uint64_t address, bool enabled, const std::string& condition) {
    CVMDebug& d = VMDebug;
    if (!enabled) {
        d.breakpoints.erase(address);
        Refresh();
        return VMBreakpointResult::Cleared;
    }
    const auto index = static_cast<int32_t>(address >> 32);
    if (index < 0) return VMBreakpointResult::NoSuchCode;
    // Code objects of one index share their bytecode: the first with any
    // says where its instructions start.
    for (CCode* c = Code_LiveHead(); c; c = c->m_pNext) {
        if (c->m_CodeIndex != index || !c->m_pVMBuffer) continue;
        if (!InstructionStart(c->m_pVMBuffer, static_cast<uint32_t>(address))) return VMBreakpointResult::NotAnInstruction;
        break;
    }
    if (d.breakpoints.size() >= VM_DEBUG_MAX_BREAKPOINTS && !d.breakpoints.count(address))
        return VMBreakpointResult::Full;
    d.breakpoints[address] = condition;
    Refresh();
    return VMBreakpointResult::Set;
}

void VMDebug_SetAttached(bool attached) {
    CVMDebug& d = VMDebug;
    d.attached = attached;
    if (!attached) {
        d.breakpoints.clear();
        VMDebug_ClearStep();
    }
    Refresh();
}

bool VMDebug_Step(int32_t mode) {
    if (mode < VM_STEP_INTO || mode > VM_STEP_OUT) return false;
    CVMDebug& d = VMDebug;
    d.stepMode = mode;
    d.stepPlaced = d.held;
    d.stepFrom = d.heldAt;
    Refresh();
    return true;
}

void VMDebug_ClearStep() {
    VMDebug.stepMode = VM_STEP_NONE;
    VMDebug.stepPlaced = false;
    Refresh();
}

void VMDebug_Reset() {
    // A quiet scope still open keeps counting: its end must not leave the
    // count below zero (which would switch stops off for good).
    const int32_t quiet = VMDebug.quiet;
    VMDebug = CVMDebug{};
    VMDebug.quiet = quiet;
}

VMDebugQuiet::VMDebugQuiet() {
    ++VMDebug.quiet;
    VMDebug.on = false;
}

VMDebugQuiet::~VMDebugQuiet() {
    --VMDebug.quiet;
    Refresh();
}

uint8_t* VMRunDebug(VMFrame* f, uint8_t* sp) {
    const int64_t base = static_cast<int64_t>(VMState.frameDepth) + f->recordBase;
    LineCache cache;
    // After a hold the instruction held at runs without a second look.
    bool goOn = false;
    for (;;) {
        if (!VMDebug.on) {
            sp = VM_Dispatch(f, sp);
            break;
        }
        if (f->pc >= f->call->buffer->m_length) {
            if (VM_RunOffEnd(f, sp)) break;
            continue;
        }
        if (!goOn) {
            VM_PublishArguments(f);
            const char* why = StepEnds(f, cache) ? "Step" : BreakpointHolds(f) ? "Breakpoint" : nullptr;
            if (why) {
                Hold(f, why, cache);
                goOn = true;
                continue;
            }
        }
        goOn = false;
        if (!VM_RunHandler(f, sp, f->pc, f->next)) break;
    }
    // A step begun in this run's code that the code left unfinished ends at
    // the next instruction the machine runs.
    CVMDebug& d = VMDebug;
    if (d.stepMode != VM_STEP_NONE && d.stepPlaced && d.stepFrom.depth >= base) d.stepPlaced = false;
    return sp;
}
