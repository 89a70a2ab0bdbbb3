// Sections: [reply framing] [state] [game structure] [reads] [dispatch]
#include "engine/net/debug_requests.h"

#include <algorithm>
#include <string>

#include "engine/data/timeline.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/packet_format.h"
#include "engine/room/room_table.h"
#include "engine/run/profiler.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"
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
    w.PatchU32(4, static_cast<uint32_t>(w.Size()));
}

// A count read from a request, refused when the entries it announces cannot
// fit in the bytes left (each at least entryBytes long).
bool Count(CDebugReader& r, size_t entryBytes, uint32_t* count) {
    if (!r.U32(count)) return false;
    if (static_cast<uint64_t>(*count) * entryBytes > r.Left()) {
        r.Fail("count " + std::to_string(*count) + " larger than the request");
        return false;
    }
    return true;
}

// A reply that outgrows the bound is refused as a whole.
bool ReplyFits(CDebugReader& r, const CDebugWriter& w) {
    if (w.Size() <= kDebugMaxReply) return true;
    r.Fail("reply larger than " + std::to_string(kDebugMaxReply) + " bytes");
    return false;
}

constexpr uint32_t Tag(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// [state] ---------------------------------------------------------------------

void ClearStep() {
    Debugger.stepMode = -1;
    Debugger.stepLine = 0;
    Debugger.stepDepth = 0;
}

// Frame state: request {u32 word, s32 flags}.
void FrameState(CDebugReader& r, CDebugWriter& w) {
    uint32_t word = 0;
    int32_t flags = 0;
    if (!r.U32(&word) || !r.S32(&flags)) return;
    CDebuggerState& d = Debugger;
    w.U32(d.paused ? 1 : 0);
    w.U32(word);
    w.U32(static_cast<uint32_t>(d.frameTimes.size()));
    float sum = 0.0f;
    for (float t : d.frameTimes) {
        w.F32(t);
        sum += t;
    }
    // The average frame time in microseconds.
    w.S32(d.frameTimes.empty() ? 0 : static_cast<int32_t>(sum * 1e6f / static_cast<float>(d.frameTimes.size())));
    w.U32(static_cast<uint32_t>(std::clamp<int64_t>(MemoryManager::BytesInUse(), 0, UINT32_MAX)));
    w.U64(0);
    const size_t tags = std::min<size_t>(d.tags.size(), UINT16_MAX);
    w.U16(static_cast<uint16_t>(tags));
    for (size_t i = 0; i < tags; ++i) {
        w.U16(static_cast<uint16_t>(d.tags[i].kind));
        w.String(d.tags[i].text.c_str());
    }
    w.String(d.capturedOutput.c_str());
    Profiler_SetActive((flags & 1) != 0);
    // No profiler data follow: the count of its entries is 0.
    w.U32(0);
    d.tags.clear();
    d.tagLimitWarned = false;
    d.frameTimes.clear();
    d.capturedOutput.clear();
}

// [game structure] ------------------------------------------------------------

void CodeSection(CDebugWriter& w) {
    w.U32(Tag("CODE"));
    const int32_t n = Code_TableCount();
    w.U32(static_cast<uint32_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const CCode* c = GetCode(i);
        w.U32(static_cast<uint32_t>(i));
        w.String(c ? c->m_pName : nullptr);
        w.U32(0);  // compiled code: no bytecode
    }
    ReleaseConsole.Output("%d code buffers added (%d)\n", 0, n);
}

int32_t CodeIndexOf(const CEvent* e) {
    return e && e->Code() ? e->Code()->m_CodeIndex : -1;
}

void ObjectSection(CDebugWriter& w) {
    w.U32(Tag("OBJ_"));
    const int32_t n = Object_Count();
    w.U32(static_cast<uint32_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const CObject* o = Object_Data(i);
        w.U32(static_cast<uint32_t>(i));
        w.S32(o ? o->m_Flags : 0);
        w.S32(o ? o->m_SpriteIndex : -1);
        w.S32(o ? o->m_Depth : 0);
        w.S32(o ? o->m_ParentIndex : -1);
        w.S32(o ? o->m_MaskIndex : -1);
        w.String(o ? o->m_pName : nullptr);
        for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
            const ObjectEventTable* t = o ? &o->m_Events[type] : nullptr;
            uint32_t defined = 0;
            for (int32_t s = 0; t && s < t->count; ++s) defined += t->events[s] && t->events[s]->HasCode();
            w.U32(defined);
            for (int32_t s = 0; t && s < t->count; ++s) {
                const CEvent* e = t->events[s];
                if (!e || !e->HasCode()) continue;
                const int32_t code = CodeIndexOf(e);
                w.U32(static_cast<uint32_t>(s));
                w.S32(code);
                w.U64(static_cast<uint64_t>(static_cast<int64_t>(code)));
                w.String(e->Code() ? e->Code()->m_pName : nullptr);
            }
        }
    }
}

void ScriptSection(CDebugWriter& w) {
    w.U32(Tag("SCRT"));
    const int32_t n = Script_Count();
    w.U32(static_cast<uint32_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        // Compiled scripts have no code object: no code index and no range.
        w.S32(-1);
        w.String(Script_GetName(i));
    }
}

void FunctionSection(CDebugWriter& w) {
    w.U32(Tag("FUNC"));
    const int32_t n = BuiltinFunctionCount();
    w.U32(static_cast<uint32_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const char* name = nullptr;
        GetBuiltinFunctionInfo(i, &name, nullptr, nullptr, nullptr);
        w.String(name);
    }
    // The variable tables and the scripts' locals: compiled code reaches its
    // variables by id, and this system gives the debugger none by name.
    w.U32(0);
    w.U32(0);
    w.U32(static_cast<uint32_t>(std::max(Script_Count(), 0)));
    for (int32_t i = 0; i < Script_Count(); ++i) {
        w.String(Script_GetName(i));
        w.U32(0);
    }
}

void RoomSection(CDebugWriter& w) {
    w.U32(Tag("CCOD"));
    const int32_t n = Room_Count();
    w.U32(static_cast<uint32_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        w.String(Room_GetName(i));
        w.U32(0xFFFFFFFFu);  // creation code: compiled, given by name in CODE
        w.U32(0);
    }
}

void TimelineSection(CDebugWriter& w) {
    w.U32(Tag("TMLN"));
    const int32_t n = TimeLine_Count();
    w.U32(static_cast<uint32_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        w.String(TimeLine_GetName(i));
        w.U32(0);  // moments: compiled, given by name in CODE
    }
}

void GameStructure(CDebugWriter& w) {
    w.U32(Tag("VER_"));
    w.U32(9);
    w.U32(6);  // the operating system: Linux
    CodeSection(w);
    ObjectSection(w);
    ScriptSection(w);
    FunctionSection(w);
    RoomSection(w);
    TimelineSection(w);
}

// [reads] ---------------------------------------------------------------------

// An instance's variables: a count and per variable its name and value.
void InstanceDump(CDebugWriter& w, const CInstance& i) {
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"object_index", static_cast<double>(i.i_objindex)},
        {"x", static_cast<double>(i.i_x)},
        {"y", static_cast<double>(i.i_y)},
        {"depth", static_cast<double>(i.i_depth)},
        {"visible", i.i_visible ? 1.0 : 0.0},
    };
    w.U32(static_cast<uint32_t>(std::size(fields)));
    for (const auto& f : fields) {
        w.String(f.name);
        w.F64(f.value);
    }
}

void Instances(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 4, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t id = 0;
        if (!r.S32(&id)) return;
        w.S32(id);
        const CInstance* i = Instance_FindById(id);
        w.U32(i ? 1 : 0);
        if (i) InstanceDump(w, *i);
    }
}

// Handles are instance ids; nothing else is looked up.
void Objects(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 8, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t handle = 0;
        if (!r.U64(&handle)) return;
        w.U64(handle);
        const CInstance* i =
            handle <= static_cast<uint64_t>(INT32_MAX) ? Instance_FindById(static_cast<int32_t>(handle)) : nullptr;
        w.U32(i ? 1 : 0);
        if (i) InstanceDump(w, *i);
    }
}

void Breakpoints(CDebugReader& r) {
    uint32_t n = 0;
    if (!Count(r, 16, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t code = 0;
        uint32_t enabled = 0;
        std::string condition;
        uint32_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!r.U64(&code) || !r.U32(&enabled) || !r.U32(&length) || !r.Bytes(length, &bytes)) return;
        condition.assign(reinterpret_cast<const char*>(bytes), length);
        auto& list = Debugger.breakpoints;
        const auto at = std::find_if(list.begin(), list.end(),
                                     [code](const DebugBreakpoint& b) { return b.code == code; });
        if (!enabled) {
            if (at != list.end()) list.erase(at);
        } else if (at != list.end()) {
            at->condition = std::move(condition);
        } else if (list.size() < kDebugMaxBreakpoints) {
            list.push_back({code, std::move(condition)});
        } else {
            r.Fail("more than " + std::to_string(kDebugMaxBreakpoints) + " breakpoints");
            return;
        }
    }
}

// Watches arrive as compiled watch code, which this runner cannot run.
void Watches(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 4, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t length = 0;
        const uint8_t* code = nullptr;
        if (!r.U32(&length) || !r.Bytes(length, &code)) return;
        w.String("Unable to evaluate");
    }
}

void VmState(CDebugWriter& w) {
    w.U32(static_cast<uint32_t>(std::clamp<int64_t>(MemoryManager::BytesInUse(), 0, UINT32_MAX)));
    w.String(Debugger.capturedOutput.c_str());
    w.String(Debugger.errorText.c_str());
    std::vector<int32_t> ids;
    InstanceIdMap().ForEach([&ids](int32_t id, CInstance*) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    w.U32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) w.S32(id);
}

// Arrays are named by a raw address, which is never followed: every one
// reads as unknown (no rows).
void Arrays(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 12, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t handle = 0;
        int32_t row = 0;
        if (!r.U64(&handle) || !r.S32(&row)) return;
        w.U64(handle);
        w.S32(-1);
    }
}

void Structures(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 12, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t kind = 0, index = 0, start = 0;
        if (!r.S32(&kind) || !r.S32(&index) || !r.S32(&start)) return;
        if (kind < 0 || kind > 5) {
            r.Fail("data-structure kind " + std::to_string(kind) + " outside 0 .. 5");
            return;
        }
        w.S32(kind);
        w.S32(index);
        w.S32(-1);  // contents are not sent
    }
}

void Buffers(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 8, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t id = 0, block = 0;
        if (!ReplyFits(r, w) || !r.S32(&id) || !r.S32(&block)) return;
        w.S32(id);
        const IBuffer* b = GetBuffer(id);
        if (!b || !b->m_pData || b->m_Size < 0) {
            w.U32(0xFFFFFFFFu);
            continue;
        }
        const int64_t size = b->m_Size;
        w.U32(static_cast<uint32_t>(size));
        w.S32(b->m_Type);
        w.S32(b->m_Alignment);
        w.S32(b->m_Position);
        const int64_t lastBlock = size > 0 ? (size - 1) / 1024 : 0;
        const int64_t chosen = std::clamp<int64_t>(block, 0, lastBlock);
        const int64_t offset = chosen * 1024;
        const int64_t count = std::min<int64_t>(1024, size - offset);
        w.U32(static_cast<uint32_t>(offset));
        w.U32(static_cast<uint32_t>(std::max<int64_t>(count, 0)));
        if (count > 0) w.Bytes(b->m_pData + offset, static_cast<size_t>(count));
    }
}

// Values are not set from outside: the answer is "not done".
void SetValue(CDebugReader& r, CDebugWriter& w) {
    uint32_t kind = 0, valueKind = 0;
    int32_t a = 0, b = 0, c = 0;
    if (!r.U32(&kind) || !r.S32(&a) || !r.S32(&b) || !r.S32(&c) || !r.U32(&valueKind)) return;
    if (kind > 5) {
        r.Fail("value kind " + std::to_string(kind) + " outside 0 .. 5");
        return;
    }
    std::string text;
    double number = 0;
    if (valueKind == 0 ? !r.F64(&number) : !r.String(&text)) return;
    w.U32(0);
}

// Pixels are not read back for the debugger: every entry reads as missing.
void Textures(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    if (!Count(r, 8, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        int32_t id = 0;
        uint32_t surface = 0;
        if (!r.S32(&id) || !r.U32(&surface)) return;
        w.S32(id);
        w.S32(-1);
    }
}

// [dispatch] ------------------------------------------------------------------

bool IsReadCommand(uint32_t c) {
    return c == DEBUG_CMD_FRAME_STATE || c == DEBUG_CMD_INSTANCES || c == DEBUG_CMD_OBJECTS ||
           (c >= DEBUG_CMD_WATCHES && c <= DEBUG_CMD_STRUCTURES) ||
           (c >= DEBUG_CMD_PING && c <= DEBUG_CMD_TEXTURES);
}

// The data of one read command into the reply; false for a command that is
// not one.
bool ReadCommand(uint32_t command, CDebugReader& r, CDebugWriter& w, bool inBatch) {
    if (!IsReadCommand(command)) {
        ReleaseConsole.Output(inBatch ? "Debug_ReadCommand: unknown command %d\n"
                                      : "ProcessDebugPacket called with unknown command %d\n",
                              static_cast<int>(command));
        return false;
    }
    switch (command) {
        case DEBUG_CMD_FRAME_STATE: FrameState(r, w); return true;
        case DEBUG_CMD_INSTANCES: Instances(r, w); return true;
        case DEBUG_CMD_OBJECTS: Objects(r, w); return true;
        case DEBUG_CMD_WATCHES: Watches(r, w); return true;
        case DEBUG_CMD_VM_STATE: VmState(w); return true;
        case DEBUG_CMD_ARRAYS: Arrays(r, w); return true;
        case DEBUG_CMD_STRUCTURES: Structures(r, w); return true;
        case DEBUG_CMD_PING: w.U32(0xFFFFFFFFu); return true;
        case DEBUG_CMD_BUFFERS: Buffers(r, w); return true;
        case DEBUG_CMD_SET_VALUE: SetValue(r, w); return true;
        case DEBUG_CMD_TEXTURES: Textures(r, w); return true;
        default:
            return false;
    }
}

void Batch(CDebugReader& r, CDebugWriter& w) {
    int32_t n = 0;
    if (!r.S32(&n)) return;
    if (n < 0 || n > kDebugMaxBatch) {
        r.Fail("batch count " + std::to_string(n) + " outside 0 .. " + std::to_string(kDebugMaxBatch));
        return;
    }
    for (int32_t k = 0; k < n && !r.Failed(); ++k) {
        uint32_t command = 0;
        if (!r.U32(&command)) return;
        w.U32(command);
        // The batch holds read commands only; after anything else the rest
        // has no framing, so the batch stops there.
        if (!ReadCommand(command, r, w, true)) {
            r.Fail("command " + std::to_string(command) + " in a batch");
            return;
        }
        if (!ReplyFits(r, w)) return;
    }
}

}  // namespace

bool Debug_HandleRequest(const uint8_t* packet, size_t size, CDebugWriter* reply) {
    reply->Clear();
    if (size < kDebugHeaderSize) return false;
    const uint32_t command = ReadWordLE(packet + 12);
    CDebugReader r(packet + kDebugHeaderSize, size - kDebugHeaderSize);
    CDebugWriter& w = *reply;
    switch (command) {
        case DEBUG_CMD_PAUSE:
            Profiler_SetActive(false);
            Debugger.paused = true;
            ClearStep();
            return false;
        case DEBUG_CMD_RESUME:
            Debugger.paused = false;
            ClearStep();
            return false;
        case DEBUG_CMD_STEP: {
            int32_t mode = -1;
            if (!r.S32(&mode)) break;
            Debugger.stepMode = mode;
            Debugger.stepLine = 0;  // compiled code has no source lines
            Debugger.stepDepth = 0;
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
            GameStructure(w);
            EndReply(w);
            ReleaseConsole.Output("Debug_SendGameStructure: packet size %d\n", static_cast<int>(w.Size()));
            return true;
        case DEBUG_CMD_DEBUG_FILE:
            // No debug companion file: the reply is its header and a zero word.
            w.U32(kDebuggerMagic);
            w.U32(12);
            w.U32(0);
            ReleaseConsole.Output("Debug_SendZKDebug: packet size %d\n", static_cast<int>(w.Size()));
            return true;
        case DEBUG_CMD_BATCH:
            BeginReply(w, command);
            Batch(r, w);
            break;
        default:
            BeginReply(w, command);
            if (!ReadCommand(command, r, w, false)) {
                w.Clear();
                return false;
            }
            break;
    }
    if (r.Failed()) {
        ReleaseConsole.Output("Debugger request %u refused: %s\n", command, r.Error().c_str());
        w.Clear();
        return false;
    }
    if (w.Size() == 0) return false;
    EndReply(w);
    return true;
}
