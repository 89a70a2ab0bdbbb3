/*
 * Checks the disassembler against the assembler: text is assembled to bytes, the bytes are listed
 * as text, and that text has to assemble to the same bytes again. A second test cuts the code off
 * inside an operand and expects the listing to end there with a note.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/vm/vm_code.h"
#include "tests/common/vm_assembler.h"

namespace {

// Copies the assembled bytes out of the buffer. Text that fails to assemble fails the test and
// gives an empty vector.
std::vector<uint8_t> AssembledBytes(const std::string& text) {
    std::string error;
    auto buffer = VM_Assemble(text, &error);
    EXPECT_TRUE(buffer) << error << "\n" << text;
    if (!buffer) return {};
    return std::vector<uint8_t>(buffer->m_pCode, buffer->m_pCode + buffer->m_length);
}

// Code of every instruction group, with the operand forms and word fields
// the text must keep.
constexpr const char* kProgram = R"(
    push.d 2.5
    push.f 0.25
    push.l -5000000000
    push.e #-7
    push.s 3
    push.b 1
    push.v v:-1:100000
    push.v v:s:100001[]
    push.v v:100004:12
    pushlocal.v 100002
    pushglobal.v 100003
    pushbuiltin.v 7
    pop.v.d v:-5:100000
    pop.v.v #3
    dup.i #-30720
    conv.i.v
    add.d.i
    shr.i.i #0x8000
    compare.v.v ge
top: branchtrue @top
    branchfalse @end
    pushwith.i @end
    popwith.e @top
    call.i 100002 #2
    popnull.v
    break.e #-1
    raw 0x40080000
end: exit.i
)";

TEST(VMDisassemble, TextAssemblesBackToTheSameBytes) {
    const std::vector<uint8_t> code = AssembledBytes(kProgram);
    ASSERT_FALSE(code.empty());
    const std::string text = VM_Disassemble(code.data(), static_cast<int32_t>(code.size()));
    // Bytes are compared, not text, because spellings may differ: the label top becomes an L name
    // with its offset, and #0x8000 comes back as |0x8000.
    EXPECT_EQ(AssembledBytes(text), code) << text;
    for (const char* line : {"L0: push.d 2.5\n", "push.e #-7\n", "push.v v:-1:100000\n",
                             "push.v v:s:100001[]\n", "push.v v:100004:12\n", "pop.v.v #3\n",
                             "compare.v.v ge\n", "call.i 100002 #2\n", "shr.i.i |0x8000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // Branches name their targets' offsets.
    const size_t top = text.find(": branchtrue");
    // The label is what stands between the start of this line and the colon. The branchtrue in
    // kProgram targets itself, so its operand must repeat that label.
    ASSERT_NE(top, std::string::npos);
    const std::string label = text.substr(text.rfind('\n', top) + 1, top - text.rfind('\n', top) - 1);
    EXPECT_NE(text.find("branchtrue @" + label + "\n"), std::string::npos) << text;
}

TEST(VMDisassemble, AnInstructionCutShortEndsTheListing) {
    std::vector<uint8_t> code = AssembledBytes("push.i 1\npush.d 2");
    // push.i takes 8 bytes and push.d 12; without the last 4, the push.d at byte 8 keeps its word
    // but only half of its operand.
    code.resize(code.size() - 4);
    const std::string text = VM_Disassemble(code.data(), static_cast<int32_t>(code.size()));
    EXPECT_EQ(text, "L0: push.i 1\nL8: (0x40000000: operand past the end)\n");
    std::string line;
    // Two bytes cannot hold the 4-byte instruction word, so no length is returned.
    EXPECT_EQ(VM_DisassembleInstruction(code.data(), 2, 0, &line), 0);
}

}  // namespace
