// The game-structure packet: what a debugging tool needs to name the game's
// code, objects, scripts, built-ins, variables, rooms and timelines. Each
// section starts with its tag, the four-character code read as a
// big-endian number (written little-endian like every word). A code
// address is the code index in the high word and a byte offset into its
// bytecode in the low word (engine/script/vm/vm_debug_run.h), the form
// breakpoints take: the runner hands out no memory addresses.
#include <algorithm>
#include <cstdint>

#include "engine/data/timeline.h"
#include "engine/net/debug_reads.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/runtime/console.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_debug_run.h"

namespace {

constexpr uint32_t Tag(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

uint32_t Count(int32_t n) {
    return static_cast<uint32_t>(std::max(n, 0));
}

// Where the code's bytecode starts (compiled code: 0).
int32_t EntryOffset(const CCode* code) {
    return code->m_pVMBuffer ? code->m_pVMBuffer->m_entryOffset : 0;
}

// A code reference: u32 code index and u64 address of its first
// instruction; no code is index -1 with every address bit set.
void CodeRef(CDebugWriter& w, const CCode* code) {
    w.S32(code ? code->m_CodeIndex : -1);
    w.U64(code ? VMDebug_Address(code->m_CodeIndex, EntryOffset(code)) : UINT64_MAX);
}

void CodeSection(CDebugWriter& w) {
    w.U32(Tag("CODE"));
    const int32_t n = Code_TableCount();
    w.U32(Count(n));
    int32_t buffers = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CCode* c = GetCode(i);
        w.U32(static_cast<uint32_t>(i));
        w.String(c ? c->m_pName : nullptr);
        const VMBuffer* b = c && !c->m_pCompiledEntry ? c->m_pVMBuffer : nullptr;
        if (!b || b->m_length <= 0 || !b->m_pCode) {
            w.U32(0);  // compiled code: no bytecode
            continue;
        }
        // Bytecode lengths are whole words, so no padding is needed.
        w.U32(static_cast<uint32_t>(b->m_length));
        w.Bytes(b->m_pCode, static_cast<size_t>(b->m_length));
        ++buffers;
    }
    ReleaseConsole.Output("%d code buffers added (%d)\n", buffers, n);
}

void ObjectSection(CDebugWriter& w) {
    w.U32(Tag("OBJ_"));
    const int32_t n = Object_Count();
    w.U32(Count(n));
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
                w.U32(static_cast<uint32_t>(s));
                CodeRef(w, e->Code());
                w.String(e->Code() ? e->Code()->m_pName : nullptr);
            }
        }
    }
}

void ScriptSection(CDebugWriter& w) {
    w.U32(Tag("SCRT"));
    const int32_t n = Script_Count();
    w.U32(Count(n));
    for (int32_t i = 0; i < n; ++i) {
        const CScript* s = Script_Get(i);
        const CCode* code = s ? s->GetCode() : nullptr;
        const int32_t index = code ? code->m_CodeIndex : -1;
        w.S32(index);
        if (index >= 0) {
            // The code's range: its first instruction and the end of its
            // bytecode (compiled code: an empty range).
            const int32_t end = code->m_pVMBuffer ? code->m_pVMBuffer->m_length : 0;
            w.U64(VMDebug_Address(index, EntryOffset(code)));
            w.U64(VMDebug_Address(index, std::max(end, EntryOffset(code))));
        }
        w.String(Script_GetName(i));
    }
}

void FunctionSection(CDebugWriter& w) {
    w.U32(Tag("FUNC"));
    const int32_t n = BuiltinFunctionCount();
    w.U32(Count(n));
    for (int32_t i = 0; i < n; ++i) {
        const char* name = nullptr;
        GetBuiltinFunctionInfo(i, &name, nullptr, nullptr, nullptr);
        w.String(name);
    }
    // The built-in variables (ids from 0), then the variables of instances
    // and of the global object (ids from 100000): the ids watches use.
    const int32_t builtins = BuiltinVariableCount();
    w.U32(Count(builtins));
    for (int32_t id = 0; id < builtins; ++id) {
        w.S32(id);
        w.String(GetBuiltinVariableName(id));
    }
    const int32_t instances = Variable_InstanceNameCount();
    const int32_t globals = Variable_GlobalNameCount();
    const int32_t slots = std::max(instances, globals);
    w.U32(Count(slots));
    for (int32_t slot = 0; slot < slots; ++slot) {
        const char* name = slot < instances ? Variable_InstanceSlotName(slot) : nullptr;
        if (!name) name = GetVariableName(nullptr, VARIABLE_SCOPE_GLOBAL, VARIABLE_ID_USER_BASE + slot);
        w.S32(VARIABLE_ID_USER_BASE + slot);
        w.String(name);
    }
    // Compiled scripts keep their locals in native variables: none by id.
    w.U32(Count(Script_Count()));
    for (int32_t i = 0; i < Script_Count(); ++i) {
        w.String(Script_GetName(i));
        w.U32(0);
    }
}

void RoomSection(CDebugWriter& w) {
    w.U32(Tag("CCOD"));
    const int32_t n = Room_Count();
    w.U32(Count(n));
    for (int32_t i = 0; i < n; ++i) {
        const CRoom* room = Room_Data(i);
        w.String(Room_GetName(i));
        if (room && room->m_pCreationCode) {
            CodeRef(w, room->m_pCreationCode);
        } else {
            w.U32(0xFFFFFFFFu);
        }
        const std::vector<RoomInstanceEntry>* entries = room ? room->m_pInstanceEntries.get() : nullptr;
        std::vector<const RoomInstanceEntry*> coded;
        if (entries)
            for (const RoomInstanceEntry& e : *entries)
                if (GetCode(e.creationCode)) coded.push_back(&e);
        w.U32(static_cast<uint32_t>(coded.size()));
        for (const RoomInstanceEntry* e : coded) {
            const CCode* code = GetCode(e->creationCode);
            CodeRef(w, code);
            w.String(code->m_pName);
            w.S32(e->id);
        }
    }
}

void TimelineSection(CDebugWriter& w) {
    w.U32(Tag("TMLN"));
    const int32_t n = TimeLine_Count();
    w.U32(Count(n));
    for (int32_t i = 0; i < n; ++i) {
        const CTimeLine* t = TimeLine_Data(i);
        w.String(TimeLine_GetName(i));
        const int32_t moments = t ? t->GetCount() : 0;
        w.U32(Count(moments));
        for (int32_t k = 0; k < moments; ++k) {
            w.S32(t->GetStep(k));
            // A moment that runs a script names no code object.
            const CEvent* e = t->GetEvent(k);
            CodeRef(w, e ? e->Code() : nullptr);
        }
    }
}

}  // namespace

void Debug_WriteGameStructure(CDebugWriter& w) {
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
