// Code objects, the code table, the live list and RunCode.
#include "engine/script/code.h"

#include <string>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_link.h"
#include "engine/script/error_report.h"
#include "engine/script/vm/vm_frame.h"

namespace {

// The entry of a code index when it has a function to call.
const CompiledScriptEntry* CallableEntry(int32_t codeIndex) {
    const CompiledScriptEntry* entry = CompiledGame_Entry(codeIndex);
    // An entry without an event function counts as no entry, so a non-null m_pCompiledEntry can be
    // called without a further check, as RunCode does.
    return (entry && entry->event) ? entry : nullptr;
}

// The code module's state: the code table and the list of live code objects.
struct CodeState {
    CCode** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    CCode* liveHead = nullptr;
    int32_t liveCount = 0;
    bool compiledSwitch = true;
};
CodeState g_code;

}  // namespace

// Members initialise in their order in the class, where m_compiled stands ahead of
// m_pCompiledEntry; the choice made for the entry reads m_compiled and depends on that order.
CCode::CCode(int32_t codeIndex, int32_t kindFlag)
    : m_kind(kindFlag + 1),
      m_compiled(g_code.compiledSwitch),
      m_CodeIndex(codeIndex),
      m_pCompiledEntry(m_compiled ? CallableEntry(codeIndex) : nullptr) {
    m_value = RValue::Real(0.0);
    const CompiledScriptEntry* entry = CompiledGame_Entry(codeIndex);
    m_pName = entry ? entry->name : nullptr;
    // Runs after m_pName is set from the link table, so a name the hook stores in the object is
    // kept.
    if (!m_compiled && codeIndex >= 0 && CodeHooks.loadBytecode) CodeHooks.loadBytecode(this);
    if (codeIndex >= 0) {
        m_pNext = g_code.liveHead;
        if (m_pNext) m_pNext->m_pPrev = this;
        g_code.liveHead = this;
        ++g_code.liveCount;
    }
}

CCode::~CCode() {
    delete m_pVMBuffer;
    delete m_pVMDebug;
    // An object with a negative index was never linked and both its links are null: unlinking it
    // would put null in liveHead and lose the whole list. The buffers are deleted ahead of this
    // return because the object owns them whether it is listed or not.
    if (m_detached || m_CodeIndex < 0) return;
    (m_pPrev ? m_pPrev->m_pNext : g_code.liveHead) = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    --g_code.liveCount;
}

bool CCode::Prepare(const char* what) const {
    // Accepts the same three cases RunCode can run: a compiled entry, a constant, or a bytecode
    // buffer, even one of length 0.
    if (m_pCompiledEntry || m_kind == CODE_KIND_CONSTANT || m_pVMBuffer) return true;
    const std::string reason = m_compiled ? CompiledGame_OutOfStepText(m_CodeIndex)
                                          : "code index " + std::to_string(m_CodeIndex) + " has no bytecode entry";
    const std::string text = std::string(what ? what : "code") + ": " + reason + "\n";
    ShowErrorMessage(text.c_str(), true);
    return false;
}

bool RunCode(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t) {
    RuntimeErrors.flag = false;
    if (!code) return true;
    if (code->m_kind == CODE_KIND_CONSTANT) {
        if (result) *result = code->m_value;
        return true;
    }
    if (code->m_pCompiledEntry) {
        code->m_pCompiledEntry->event(self, other);
    } else if (code->m_pVMBuffer) {
        // An empty buffer is code that does nothing: no error is raised and result keeps its
        // value.
        if (code->m_pVMBuffer->m_length > 0) {
            ProfilerScope marker(PROFILE_CATEGORY_CODE, code->m_CodeIndex);
            VMExecute(code, self, other, result, nullptr, 0, nullptr);
        }
    } else {
        RuntimeError("Code index %d has no compiled function to run", code->m_CodeIndex);
    }
    return true;
}

int32_t AddCode(int32_t codeIndex, int32_t kindFlag) {
    CodeState& t = g_code;
    if (t.count >= t.capacity) {
        // With a code count of 100 the capacity goes 100, 150, 225.
        int32_t capacity = t.capacity == 0 ? Code_GetCount() : (3 * t.capacity + 1) / 2;
        // A code count of 0 would leave no room for the new entry; this raises the capacity to 1.
        if (capacity <= t.count) capacity = t.count + 1;
        auto* entries = static_cast<CCode**>(MemoryManager::Realloc(
            t.entries, sizeof(CCode*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        if (!entries) return 0;
        t.entries = entries;
        t.capacity = capacity;
    }
    // Index -1 still takes up a position, whose null entry RunCode treats as nothing to run.
    t.entries[t.count] = codeIndex == -1 ? nullptr : new CCode(codeIndex, kindFlag);
    return t.count++;
}

CCode* GetCode(int32_t position) {
    // The bound is count, not capacity: slots from count upwards have not been written yet.
    if (position < 0 || position >= g_code.count) return nullptr;
    return g_code.entries[position];
}

int32_t Code_TableCount() {
    return g_code.count;
}

int32_t Code_TableCapacity() {
    return g_code.capacity;
}

void Code_FreeTable() {
    // Each destructor takes its object off the live list, so liveHead and liveCount are not reset
    // here; deleting a null entry does nothing.
    for (int32_t i = 0; i < g_code.count; ++i) delete g_code.entries[i];
    MemoryManager::Free(g_code.entries);
    g_code.entries = nullptr;
    g_code.count = 0;
    g_code.capacity = 0;
}

void Code_SetCompiledSwitch(bool on) {
    g_code.compiledSwitch = on;
}

bool Code_CompiledSwitch() {
    return g_code.compiledSwitch;
}

CCodeHooks CodeHooks;

CCode* Code_LiveHead() {
    return g_code.liveHead;
}

int32_t Code_LiveCount() {
    return g_code.liveCount;
}

void* CodeAlloc(size_t size) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void* CodeRealloc(void* block, size_t size) {
    return MemoryManager::Realloc(block, size, __FILE__, __LINE__);
}

void CodeFree(void* block) {
    MemoryManager::Free(block);
}

CArgumentState ArgumentState;
