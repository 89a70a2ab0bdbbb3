/*
 * Turns assembler text into code objects for tests in two layers: the plain builder assembles and
 * hands over the bytecode, and the lined one calls it, then attaches statement entries. Failures
 * are reported through EXPECT_TRUE, which does not stop the test, so a code object comes back
 * either way.
 */
#include "tests/common/assembled_code.h"

#include <gtest/gtest.h>

#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "tests/common/vm_assembler.h"

std::unique_ptr<CCode> AssembledCode(const std::string& text, const char* name, int32_t locals,
                                     int32_t codeIndex) {
    std::string error;
    std::unique_ptr<VMWriteBuffer> buffer = VM_Assemble(text, &error, locals);
    EXPECT_TRUE(buffer) << name << ": " << error << "\n" << text;
    auto code = std::make_unique<CCode>(codeIndex, 0);
    code->m_pName = name;
    code->m_pVMBuffer = buffer.release();
    return code;
}

std::unique_ptr<CCode> AssembledLinedCode(const std::string& text, const char* name,
                                          const std::vector<int32_t>& lines, int32_t locals,
                                          int32_t codeIndex) {
    std::unique_ptr<CCode> code = AssembledCode(text, name, locals, codeIndex);
    const VMBuffer* buffer = code->m_pVMBuffer;
    // Assembly failed and was already reported; the steps below read through the buffer.
    if (!buffer) return code;
    std::vector<int32_t> each = lines;
    if (each.empty()) {
        // Steps by each instruction's own length, so three instructions give 1, 2, 3 whatever
        // their sizes.
        for (int32_t at = 0; at < buffer->m_length;
             at += VM_InstructionLength(VM_ReadWord(buffer->m_pCode + at)))
            each.push_back(static_cast<int32_t>(each.size()) + 1);
    }
    std::unique_ptr<VMWriteBuffer> debug = VM_StatementEntries(*buffer, each);
    EXPECT_TRUE(debug) << name << ": the lines do not cover the instructions";
    code->m_pSource = VM_LINED_SOURCE;
    code->m_pVMDebug = debug.release();
    return code;
}
