// The script table, script preparation and script calls.
#include "engine/script/scripts.h"

#include <cstring>
#include <string>

#include "engine/runtime/data_view.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/code.h"
#include "engine/script/error_report.h"
#include "engine/script/global_init.h"
#include "engine/script/global_object.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"

namespace {

// Arguments passed without a heap block up to this count.
constexpr int32_t kInlineArguments = 16;

// Installing and clearing the table both go through here so that the epoch grows; the right-hand
// side reads the old epoch before the assignment replaces it. A caller that kept a script at epoch
// 4 sees 5 and must look it up again.
void SetSlots(CScript** scripts, int32_t count) {
    ScriptSlots = {scripts, count, ScriptSlots.epoch + 1};
}

struct ScriptTable {
    CScript** scripts = nullptr;
    char** names = nullptr;
    int32_t count = 0;

    ~ScriptTable() { Free(); }
    // Each script is deleted before the name it points to. ScriptSlots is emptied as well,
    // otherwise Script_Get would read the freed array.
    void Free() {
        for (int32_t i = 0; i < count; ++i) {
            delete scripts[i];
            MemoryManager::Free(names[i]);
        }
        MemoryManager::Free(scripts);
        MemoryManager::Free(names);
        scripts = nullptr;
        names = nullptr;
        count = 0;
        SetSlots(nullptr, 0);
    }
};

// The scripts module: the script table and the text of the last preparation
// failure.
struct ScriptsState {
    ScriptTable table;
    std::string lastCompileError;
};
ScriptsState g_scripts;

}  // namespace

ScriptArguments ScriptCurrentArguments = {nullptr, 0};
CScriptSlots ScriptSlots;

namespace {

// Runs one global initialiser through a temporary code object, with the
// global object as self and other.
void RunGlobalInitialiser(int32_t codeIndex) {
    auto* global = reinterpret_cast<CInstance*>(g_pGlobal);
    CCode code(codeIndex, 0);
    RValue result;
    RunCode(global, global, &code, &result);
}

}  // namespace

// The name is borrowed from the table, whose copy must outlive the script. The script has nothing
// to run until Prepare has set m_pCompiled or m_pCode.
void CScript::LoadFromChunk(const char* name, int32_t codeIndex) {
    m_pName = name;
    m_CodeIndex = codeIndex;
    m_pCompiled = nullptr;
}

char* CScript::GetText() const {
    return DuplicateString("");
}

CScript::~CScript() {
    delete m_pOwnedCode;
}

bool CScript::Prepare() {
    if (!Code_CompiledSwitch()) {
        m_pCompiled = nullptr;
        // On a repeated call m_pCode still points at the object deleted next, so it is cleared
        // first.
        if (m_pCode == m_pOwnedCode) m_pCode = nullptr;
        delete m_pOwnedCode;
        m_pOwnedCode = new CCode(m_CodeIndex, 0);
        m_pCode = m_pOwnedCode;
        // Without a bytecode buffer the code object stays in place, but Script_Perform tests the
        // buffer and will not run it.
        if (m_pOwnedCode->m_pVMBuffer) return true;
        g_scripts.lastCompileError = "code index " + std::to_string(m_CodeIndex) + " has no bytecode entry";
        return false;
    }
    m_pCompiled = CompiledGame_Entry(m_CodeIndex);
    if (m_pCompiled) return true;
    g_scripts.lastCompileError = CompiledGame_OutOfStepText(m_CodeIndex);
    return false;
}

bool Script_Load(CDataView& view) {
    Script_FreeAll();
    const size_t begin = view.ChunkBegin();
    if (!view.CheckList(begin, 1, 4, "script count")) return false;
    const int32_t count = view.I32(begin, "script count");
    if (!view.CheckList(begin + 4, count, 4, "script offsets")) return false;

    ScriptTable& t = g_scripts.table;
    // A count of 0 still allocates one element, so neither request is for zero bytes.
    const size_t n = static_cast<size_t>(count > 0 ? count : 1);
    t.scripts = static_cast<CScript**>(
        MemoryManager::Alloc(sizeof(CScript*) * n, __FILE__, __LINE__, true));
    t.names =
        static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * n, __FILE__, __LINE__, true));
    // Set before any slot is filled, so that Script_FreeAll after a bad entry releases the scripts
    // and names made so far. The slots not reached depend on both arrays starting out null.
    t.count = count;
    SetSlots(t.scripts, count);
    for (int32_t i = 0; i < count; ++i) {
        const size_t entry = view.U32(begin + 4 + 4 * static_cast<size_t>(i), "script offset");
        if (entry == 0) continue;
        const uint32_t nameOffset = view.U32(entry, "script name");
        const int32_t codeIndex = view.I32(static_cast<size_t>(entry) + 4, "script code index");
        const char* name = view.String(nameOffset, "script name");
        // One test covers the three reads of the entry and comes before anything is allocated for
        // the slot.
        if (view.Failed()) break;
        t.names[i] = DuplicateString(name ? name : "");
        t.scripts[i] = new CScript();
        t.scripts[i]->LoadFromChunk(t.names[i], codeIndex);
    }
    if (view.Failed()) {
        Script_FreeAll();
        return false;
    }
    return true;
}

bool Script_Prepare() {
    for (int32_t i = 0; i < g_scripts.table.count; ++i) {
        CScript* s = g_scripts.table.scripts[i];
        // The first failure ends preparation: later scripts stay unprepared and no global
        // initialiser runs.
        if (!s || s->Prepare()) continue;
        std::string text = "COMPILATION ERROR in Script: ";
        text += Script_GetName(i);
        text += "\n";
        text += g_scripts.lastCompileError;
        ShowErrorMessage(text.c_str(), true);
        return false;
    }
    // Runs only after the whole table is prepared, since an initialiser may call any script.
    for (int32_t i = 0; i < GlobalInit_Count(); ++i) RunGlobalInitialiser(GlobalInit_Code(i));
    // The object runtime's scripts define their functions when their code
    // runs: each block's owner runs once, in index order. Compiled scripts
    // have no code object and are skipped.
    if (ScriptObjects.on) {
        auto* global = reinterpret_cast<CInstance*>(g_pGlobal);
        for (int32_t i = 0; i < g_scripts.table.count; ++i) {
            const CScript* s = g_scripts.table.scripts[i];
            const CCode* code = s ? s->m_pCode : nullptr;
            // A code with an offset other than 0 is a child inside another code's block and is not
            // run by itself.
            if (!code || !code->m_pVMBuffer || code->m_offset != 0) continue;
            RValue result;
            Script_Perform(i, global, global, 0, &result, nullptr);
            result.ReleaseAndClear();
        }
    }
    return true;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                    RValue* args) {
    if (!Script_Exists(index)) return false;
    const CScript* s = g_scripts.table.scripts[index];
    // Without an array the count is treated as 0, so neither loop below touches args.
    if (!args || argc < 0) argc = 0;

    // Calls nest through this save and restore: while a script with 3 arguments calls one with 1,
    // the count is 1, and after the return it is 3 again.
    const ScriptArguments saved = ScriptCurrentArguments;
    ScriptCurrentArguments = {args, argc};

    if (s->m_pCompiled && s->m_pCompiled->script) {
        RValue* inlinePointers[kInlineArguments];
        RValue** pointers = inlinePointers;
        // 16 arguments fit in the array on the stack; 17 take a heap block, which is freed after
        // the call.
        if (argc > kInlineArguments) {
            pointers = static_cast<RValue**>(MemoryManager::Alloc(
                sizeof(RValue*) * static_cast<size_t>(argc), __FILE__, __LINE__, false));
        }
        // The compiled function gets pointers to the caller's values, not copies, so what it
        // writes to an argument lands in args.
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        RValue scratch;
        s->m_pCompiled->script(self, other, result ? result : &scratch, argc, pointers);
        if (pointers != inlinePointers) MemoryManager::Free(pointers);
    } else if (s->m_pCode && s->m_pCode->m_pVMBuffer) {
        // The arguments are copied onto the machine's stack; they are released here.
        RValue scratch;
        VMExecute(s->m_pCode, self, other, result ? result : &scratch, nullptr, argc, args);
    } else {
        RuntimeError("Script %s has no compiled function", Script_GetName(index));
    }

    // All three branches above lead here, also when RuntimeError returns, so the arguments are
    // consumed and the outer ones restored in each case.
    for (int32_t i = 0; i < argc; ++i) args[i].ReleaseAndClear();
    ScriptCurrentArguments = saved;
    return true;
}

int32_t Script_Count() {
    return g_scripts.table.count;
}

bool Script_Exists(int32_t index) {
    return Script_Get(index) != nullptr;
}

const char* Script_GetName(int32_t index) {
    // A non-empty slot has a name, since Script_Load stores the name before the script.
    return Script_Exists(index) ? g_scripts.table.names[index] : "<undefined>";
}

int32_t Script_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = g_scripts.table.count - 1; i >= 0; --i) {
        if (g_scripts.table.scripts[i] && std::strcmp(g_scripts.table.names[i], name) == 0)
            return i;
    }
    return -1;
}

namespace {

// The highest index of a non-empty slot whose script or code has the name.
int32_t FindByScriptOrCodeName(const char* name) {
    for (int32_t i = g_scripts.table.count - 1; i >= 0; --i) {
        const CScript* s = g_scripts.table.scripts[i];
        if (!s) continue;
        // Both names are tried slot by slot, so a match on the code's name at index 7 wins over a
        // match on the script's name at index 3.
        if (std::strcmp(g_scripts.table.names[i], name) == 0) return i;
        if (s->m_pCode && s->m_pCode->m_pName && std::strcmp(s->m_pCode->m_pName, name) == 0) return i;
    }
    return -1;
}

}  // namespace

int32_t Script_FindBytecodeOwner(const char* name) {
    if (!name) return -1;
    const int32_t named = FindByScriptOrCodeName(name);
    // A name that was not found arrives as -1, which Script_Get sees as 4294967295 and answers
    // with null.
    const CScript* s = Script_Get(named);
    if (!s || !s->m_pCode || !s->m_pCode->m_pVMBuffer) return -1;
    // Codes of one block share its first byte: a child starts inside it.
    const uint8_t* block = s->m_pCode->m_pVMBuffer->m_pCode;
    for (int32_t i = g_scripts.table.count - 1; i >= 0; --i) {
        const CScript* owner = g_scripts.table.scripts[i];
        const CCode* code = owner ? owner->m_pCode : nullptr;
        if (code && code->m_offset == 0 && code->m_pVMBuffer && code->m_pVMBuffer->m_pCode == block) return i;
    }
    return -1;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex) {
    for (int32_t i = 0; i < g_scripts.table.count; ++i) {
        CScript* s = g_scripts.table.scripts[i];
        if (s && s->m_pCode && s->m_pCode->m_CodeIndex == codeIndex) return s;
    }
    return nullptr;
}

// Success does not clear the text, so an earlier failure can still show. The pointer is good only
// until the next failure changes the string.
const char* Script_LastCompileError() {
    return g_scripts.lastCompileError.c_str();
}

void Script_FreeAll() {
    g_scripts.table.Free();
}

RValue* Script_ArgumentForWrite(int32_t i) {
    // With 2 arguments, i = 2 is refused; while the count is 0, every index is.
    if (i >= 0 && i < ScriptCurrentArguments.count && ScriptCurrentArguments.values) {
        return &ScriptCurrentArguments.values[i];
    }
    RuntimeError("illegal write of argument, argument %d is not provided to script", i);
    return nullptr;
}
