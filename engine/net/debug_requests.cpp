// Sections: [reply framing] [state] [reads] [dispatch]
#include "engine/net/debug_requests.h"

#include <algorithm>
#include <string>

#include "engine/net/debug_reads.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/packet_format.h"
#include "engine/run/profiler.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/vm/vm_debug_run.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"

namespace {

// [reply framing] -------------------------------------------------------------

void BeginReply(CDebugWriter& w, uint32_t command) {
    w.Clear();
    w.U32(kDebuggerMagic);
    w.U32(0);  // total size, written last
    w.U32(command);
}

void EndReply(CDebugWriter& w) {
    // Offset 4 is the second header word, the zero BeginReply left there. The total counts the 12
    // header bytes too, so a ping's reply says 12 + 4 = 16. Anything written after this call would
    // be missing from the total.
    w.PatchU32(4, static_cast<uint32_t>(w.Size()));
}

// A reply that outgrows the bound is refused as a whole.
bool ReplyFits(CDebugReader& r, const CDebugWriter& w) {
    // Exactly 4194304 bytes still pass. The failure goes to the reader because that is where
    // Debug_HandleRequest looks: a handler only has to return, and the whole reply is dropped.
    if (w.Size() <= kDebugMaxReply) return true;
    r.Fail("reply larger than " + std::to_string(kDebugMaxReply) + " bytes");
    return false;
}

// [state] ---------------------------------------------------------------------

// Frame state: request {u32 word, s32 flags}.
void FrameState(CDebugReader& r, CDebugWriter& w) {
    uint32_t word = 0;
    int32_t flags = 0;
    // Both words are read before anything is written or cleared, so a request cut short leaves the
    // collected tags, times and output for the next one.
    if (!r.U32(&word) || !r.S32(&flags)) return;
    CDebuggerState& d = Debugger;
    w.U32(d.paused ? 1 : 0);
    w.U32(word);
    w.U32(static_cast<uint32_t>(d.frameTimes.size()));
    // The times are in seconds: 0.016 and 0.018 sum to 0.034, sent below as an average of about
    // 17000. With no frames the average is sent as 0, which avoids dividing by zero.
    float sum = 0.0f;
    for (float t : d.frameTimes) {
        w.F32(t);
        sum += t;
    }
    // The average frame time in microseconds.
    w.S32(d.frameTimes.empty() ? 0 : static_cast<int32_t>(sum * 1e6f / static_cast<float>(d.frameTimes.size())));
    // Clamped to the range of the 32-bit word: a use above 4 GiB reads as 4294967295 instead of
    // wrapping round to a small number.
    w.U32(static_cast<uint32_t>(std::clamp<int64_t>(MemoryManager::BytesInUse(), 0, UINT32_MAX)));
    w.U64(0);
    // The count travels as 16 bits, and the loop uses the same limited number, so the count sent
    // matches the entries that follow it.
    const size_t tags = std::min<size_t>(d.tags.size(), UINT16_MAX);
    w.U16(static_cast<uint16_t>(tags));
    for (size_t i = 0; i < tags; ++i) {
        w.U16(static_cast<uint16_t>(d.tags[i].kind));
        w.String(d.tags[i].text.c_str());
    }
    w.String(d.capturedOutput.c_str());
    // Set before the profiler data is written, so the reply already reflects the new setting. Bit
    // 0 turns the profiler on; bit 1 works the other way round, clearing toolFlag when set. Flags
    // of 1 therefore give an active profiler and a true toolFlag.
    Profiler_SetActive((flags & 1) != 0);
    d.toolFlag = (flags & 2) == 0;
    Debug_WriteProfilerData(w);
    // Cleared only once written, so each frame state carries what was gathered since the one
    // before.
    d.tags.clear();
    d.tagLimitWarned = false;
    d.frameTimes.clear();
    d.capturedOutput.clear();
}

// [reads] ---------------------------------------------------------------------

void Instances(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Debug_ReadCount(r, 4, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t id = 0;
        // The size is tested before each entry because a 4-byte id can bring back a long list of
        // variables. An id sent twice is looked up and answered twice.
        if (!ReplyFits(r, w) || !r.S32(&id)) return;
        w.S32(id);
        CInstance* i = Instance_FindById(id);
        // After a 0 no variable list follows, and the next entry's id comes directly.
        w.U32(i ? 1 : 0);
        if (i) Debug_WriteVariables(w, i);
    }
}

void Objects(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Debug_ReadCount(r, 8, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t handle = 0;
        if (!ReplyFits(r, w) || !r.U64(&handle)) return;
        w.U64(handle);
        ZKObjectBase* o = Debug_ObjectOfHandle(handle);
        w.U32(o ? 1 : 0);
        if (o) Debug_WriteVariables(w, o);
    }
}

// Per entry u64 code address, u32 enabled, u32 condition length and the
// condition (Debug_ConditionIsWellFormed). A breakpoint the machine cannot
// keep is refused alone and the others are kept; one line counts the
// refused ones and says why the first was.
void Breakpoints(CDebugReader& r) {
    uint32_t n = 0;
    // 16 is the smallest entry, one with an empty condition: 8 bytes of address, 4 of enabled and
    // 4 of length.
    if (!Debug_ReadCount(r, 16, &n)) return;
    uint32_t refused = 0;
    uint64_t firstAddress = 0;
    const char* firstWhy = nullptr;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t address = 0;
        uint32_t enabled = 0;
        uint32_t length = 0;
        const uint8_t* bytes = nullptr;
        // Leaves the loop rather than the function, so refusals counted so far still get their
        // line. Breakpoints set by earlier entries stay set; the failed reader is reported by
        // Debug_HandleRequest.
        if (!r.U64(&address) || !r.U32(&enabled) || !r.U32(&length) || !r.Bytes(length, &bytes)) break;
        const std::string condition(reinterpret_cast<const char*>(bytes), length);
        const char* why = nullptr;
        // The condition is checked only when enabling; an entry that disables a breakpoint goes
        // through whatever its condition holds.
        if (enabled && !Debug_ConditionIsWellFormed(condition)) {
            why = "a malformed condition";
        } else {
            switch (VMDebug_SetBreakpoint(address, enabled != 0, condition)) {
                case VMBreakpointResult::NoSuchCode: why = "no such code"; break;
                case VMBreakpointResult::NotAnInstruction: why = "no instruction starts there"; break;
                case VMBreakpointResult::Full: why = "the breakpoint table is full"; break;
                default: break;
            }
        }
        // The old count is compared, so each refusal is counted but only the first stores its
        // address and reason. A count above 0 therefore means firstWhy is set when the line below
        // prints it.
        if (why && refused++ == 0) {
            firstAddress = address;
            firstWhy = why;
        }
    }
    if (refused > 0)
        ReleaseConsole.Output("%u breakpoint(s) refused, the first at 0x%016llx: %s\n", refused,
                              static_cast<unsigned long long>(firstAddress), firstWhy);
}

void VmState(CDebugWriter& w) {
    w.U32(static_cast<uint32_t>(std::clamp<int64_t>(MemoryManager::BytesInUse(), 0, UINT32_MAX)));
    // Sent without being cleared, unlike in FrameState. In a batch, a VM state placed after a
    // frame state finds this text already emptied.
    w.String(Debugger.capturedOutput.c_str());
    w.String(Debugger.errorText.c_str());
    std::vector<int32_t> ids;
    InstanceIdMap().ForEach([&ids](int32_t id, CInstance*) { ids.push_back(id); });
    // Sorted so that the list does not depend on the order in which the map is walked.
    std::sort(ids.begin(), ids.end());
    w.U32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) w.S32(id);
}

void Buffers(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Debug_ReadCount(r, 8, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t id = 0, block = 0;
        if (!ReplyFits(r, w) || !r.S32(&id) || !r.S32(&block)) return;
        w.S32(id);
        const IBuffer* b = GetBuffer(id);
        if (!b || !b->m_pData || b->m_Size < 0) {
            // A missing buffer is answered by its id and this word alone, with none of the fields
            // below.
            w.U32(0xFFFFFFFFu);
            continue;
        }
        const int64_t size = b->m_Size;
        w.U32(static_cast<uint32_t>(size));
        w.S32(b->m_Type);
        w.S32(b->m_Alignment);
        w.S32(b->m_Position);
        // A block number out of range is moved to the nearest block. For 2500 bytes the last block
        // is 2499 / 1024 = 2, so block 9 becomes 2, with offset 2048 and 452 bytes. Subtracting 1
        // first keeps a size of exactly 2048 ending at the full block 1 instead of an empty block
        // 2. An empty buffer gives offset 0 and count 0.
        const int64_t lastBlock = size > 0 ? (size - 1) / 1024 : 0;
        const int64_t chosen = std::clamp<int64_t>(block, 0, lastBlock);
        const int64_t offset = chosen * 1024;
        const int64_t count = std::min<int64_t>(1024, size - offset);
        // The offset actually used is sent, since it may not be the block asked for.
        w.U32(static_cast<uint32_t>(offset));
        w.U32(static_cast<uint32_t>(std::max<int64_t>(count, 0)));
        if (count > 0) w.Bytes(b->m_pData + offset, static_cast<size_t>(count));
    }
}

// [dispatch] ------------------------------------------------------------------

bool IsReadCommand(uint32_t c) {
    // The ranges are 10 to 13 and 15 to 18, which leaves out restart (14). Batch (19) is outside
    // as well, so a batch cannot hold another. A command added here also needs a case in
    // ReadCommand.
    return c == DEBUG_CMD_FRAME_STATE || c == DEBUG_CMD_INSTANCES || c == DEBUG_CMD_OBJECTS ||
           (c >= DEBUG_CMD_WATCHES && c <= DEBUG_CMD_STRUCTURES) ||
           (c >= DEBUG_CMD_PING && c <= DEBUG_CMD_TEXTURES);
}

// The data of one read command into the reply; false for a command that is
// not one.
bool ReadCommand(uint32_t command, CDebugReader& r, CDebugWriter& w, CDebugWork& work, bool inBatch) {
    if (!IsReadCommand(command)) {
        ReleaseConsole.Output(inBatch ? "Debug_ReadCommand: unknown command %d\n"
                                      : "ProcessDebugPacket called with unknown command %d\n",
                              static_cast<int>(command));
        return false;
    }
    // True means only that the command was recognised. A handler that ran into bad data has marked
    // the reader failed, which callers must check themselves.
    switch (command) {
        case DEBUG_CMD_FRAME_STATE: FrameState(r, w); return true;
        case DEBUG_CMD_INSTANCES: Instances(r, w); return true;
        case DEBUG_CMD_OBJECTS: Objects(r, w); return true;
        case DEBUG_CMD_WATCHES: Debug_EvaluateWatches(r, w, work); return true;
        case DEBUG_CMD_VM_STATE: VmState(w); return true;
        case DEBUG_CMD_ARRAYS: Debug_ReadArrays(r, w); return true;
        case DEBUG_CMD_STRUCTURES: Debug_ReadStructures(r, w); return true;
        case DEBUG_CMD_PING: w.U32(0xFFFFFFFFu); return true;
        case DEBUG_CMD_BUFFERS: Buffers(r, w); return true;
        case DEBUG_CMD_SET_VALUE: Debug_SetValue(r, w); return true;
        case DEBUG_CMD_TEXTURES: Debug_ReadTextures(r, w); return true;
        default:
            return false;
    }
}

// The batch's commands share one request's work.
void Batch(CDebugReader& r, CDebugWriter& w, CDebugWork& work) {
    int32_t n = 0;
    if (!r.S32(&n)) return;
    if (n < 0 || n > kDebugMaxBatch) {
        r.Fail("batch count " + std::to_string(n) + " outside 0 .. " + std::to_string(kDebugMaxBatch));
        return;
    }
    // A handler that failed part way has left the reader at an unknown place, so the next word
    // could not be taken as a command.
    for (int32_t k = 0; k < n && !r.Failed(); ++k) {
        uint32_t command = 0;
        if (!r.U32(&command)) return;
        w.U32(command);
        // The batch holds read commands only; after anything else the rest
        // has no framing, so the batch stops there.
        if (!ReadCommand(command, r, w, work, true)) {
            r.Fail("command " + std::to_string(command) + " in a batch");
            return;
        }
        if (!ReplyFits(r, w)) return;
    }
}

}  // namespace

bool Debug_ReadCount(CDebugReader& r, size_t entryBytes, uint32_t* count) {
    if (!r.U32(count)) return false;
    // Multiplied in 64 bits: a count of 0x40000000 with 4-byte entries would wrap to 0 in 32 bits
    // and pass. Three 16-byte entries need 48 bytes, so they are refused when 40 are left.
    if (static_cast<uint64_t>(*count) * entryBytes > r.Left()) {
        r.Fail("count " + std::to_string(*count) + " larger than the request");
        return false;
    }
    return true;
}

bool Debug_HandleRequest(const uint8_t* packet, size_t size, CDebugWriter* reply) {
    reply->Clear();
    if (size < kDebugHeaderSize) return false;
    // Game code a request runs (watches, value writes) never stops at a
    // breakpoint or a step: the game may be held already, and the request's
    // reply is owed before anything else is read.
    VMDebugQuiet quiet;
    const uint32_t command = ReadWordLE(packet + 12);
    CDebugReader r(packet + kDebugHeaderSize, size - kDebugHeaderSize);
    CDebugWriter& w = *reply;
    CDebugWork work;
    // A case either returns with its outcome settled or breaks to the shared end, which discards
    // the reply of a failed reader and fills in the size of a good one.
    switch (command) {
        case DEBUG_CMD_PAUSE:
            Profiler_SetPaused(true);
            Debugger.paused = true;
            VMDebug_ClearStep();
            return false;
        case DEBUG_CMD_RESUME:
            Profiler_SetPaused(false);
            Debugger.paused = false;
            VMDebug_ClearStep();
            return false;
        case DEBUG_CMD_STEP: {
            // The mode (0 into, 1 over, 2 out) notes the place the machine
            // is held at, with its source line and depth.
            int32_t mode = -1;
            if (!r.S32(&mode)) break;
            if (!VMDebug_Step(mode)) {
                r.Fail("step mode " + std::to_string(mode) + " outside 0 .. 2");
                break;
            }
            // Reached only when the step was accepted, so a bad mode leaves the paused state as it
            // was.
            Debugger.paused = false;
            return false;
        }
        case DEBUG_CMD_BREAKPOINTS:
            Breakpoints(r);
            break;
        case DEBUG_CMD_RESTART:
            Debugger.restartPending = true;
            return false;
        case DEBUG_CMD_QUIT:
            ReleaseConsole.Output("Got Debugger quit command\n");
            Debugger.quit = true;
            return false;
        case DEBUG_CMD_GAME_STRUCTURE:
            BeginReply(w, command);
            Debug_WriteGameStructure(w);
            EndReply(w);
            ReleaseConsole.Output("Debug_SendGameStructure: packet size %d\n", static_cast<int>(w.Size()));
            return true;
        case DEBUG_CMD_DEBUG_FILE:
            // No debug companion file: the reply is its header and a zero word.
            w.U32(kDebuggerMagic);
            // The size is known beforehand, three words of 4 bytes, so this reply does without
            // BeginReply and EndReply.
            w.U32(12);
            w.U32(0);
            ReleaseConsole.Output("Debug_SendZKDebug: packet size %d\n", static_cast<int>(w.Size()));
            return true;
        case DEBUG_CMD_BATCH:
            BeginReply(w, command);
            Batch(r, w, work);
            break;
        default:
            BeginReply(w, command);
            if (!ReadCommand(command, r, w, work, false)) {
                // BeginReply has already written a header, and a false return promises an empty
                // reply.
                w.Clear();
                return false;
            }
            break;
    }
    if (r.Failed()) {
        ReleaseConsole.Output("Debugger request %u refused: %s\n", command, r.Error().c_str());
        // Only the reply is withdrawn; what earlier commands of a batch changed, such as a value
        // set, remains.
        w.Clear();
        return false;
    }
    // Breakpoints arrive here with nothing written, having no reply. This must precede EndReply,
    // which patches a header that would not exist.
    if (w.Size() == 0) return false;
    EndReply(w);
    return true;
}
