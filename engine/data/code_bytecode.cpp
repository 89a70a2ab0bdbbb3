// Code objects that run bytecode: their buffers made from the code entries.
//
// "DBGI" in the debug companion: a word count of code entries, then that many
// companion offsets (by code index), each of {u32 word count, words}; the
// words are {code offset, source position} pairs (error_report.h reads them).
#include <cstring>

#include "engine/data/code_chunks.h"
#include "engine/data/data_image.h"
#include "engine/data/debug_companion.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/code.h"
#include "engine/script/vm/vm_buffer.h"

namespace {

// The code's debug words as a buffer of their own (the companion can be freed
// before the code objects), or null.
VMBuffer* LoadDebugEntry(int32_t codeIndex) {
    const size_t table = DebugCompanion_DebugInfo();
    if (table == 0 || !DebugCompanion_Image()) return nullptr;
    CDataView v(DebugCompanion_Image(), DebugCompanion_Size());
    const uint32_t count = v.U32(table - 4, "debug entry count");
    if (v.Failed() || codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= count) return nullptr;
    const uint32_t entry = v.U32(table + 4 * static_cast<size_t>(codeIndex), "debug entry");
    const uint32_t words = entry ? v.U32(entry, "debug word count") : 0;
    if (v.Failed() || words == 0 || words > (1u << 26)) return nullptr;
    const uint8_t* bytes = v.Bytes(size_t{entry} + 4, 4 * size_t{words}, "debug words");
    if (!bytes) return nullptr;
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(4 * size_t{words}, __FILE__, __LINE__, false));
    std::memcpy(copy, bytes, 4 * size_t{words});
    return new VMBuffer(copy, static_cast<int32_t>(4 * words), 0, 0, 0, true);
}

}  // namespace

bool Code_LoadBytecode(CCode* code) {
    const uint32_t entry = Code_EntryOffset(code->m_CodeIndex);
    if (entry == 0 || !DataImage_Start()) return false;
    CDataView v(DataImage_Start(), DataImage_Size());
    const int32_t length = v.I32(size_t{entry} + 4, "bytecode length");
    int64_t blob = int64_t{entry} + 8;
    uint16_t locals = 0;
    uint16_t argumentsWord = 0;
    uint32_t start = 0;
    if (Header_IsBytecodeFormat()) {
        locals = v.U16(size_t{entry} + 8, "locals count");
        argumentsWord = v.U16(size_t{entry} + 10, "arguments word");
        blob = int64_t{entry} + 12 + v.I32(size_t{entry} + 12, "bytecode position");
        start = v.U32(size_t{entry} + 16, "parent offset");
    }
    if (v.Failed() || length < 0 || blob < 0 || start > static_cast<uint32_t>(length) ||
        !v.InImage(static_cast<size_t>(blob), static_cast<size_t>(length)))
        return false;
    delete code->m_pVMBuffer;
    delete code->m_pVMDebug;
    code->m_pVMBuffer = new VMBuffer(DataImage_Start() + blob, length, locals, argumentsWord,
                                     static_cast<int32_t>(start));
    code->m_pVMDebug = LoadDebugEntry(code->m_CodeIndex);
    code->m_pName = Code_EntryName(code->m_CodeIndex);
    code->m_offset = static_cast<int32_t>(start);
    code->m_localsCount = locals;
    code->m_argsCount = argumentsWord & 0x1fff;
    code->m_argFlags = argumentsWord >> 13;
    return true;
}
