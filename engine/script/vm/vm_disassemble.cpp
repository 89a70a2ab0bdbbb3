// Bytecode as text, in the syntax the test assembler reads back.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/vm/vm_code.h"

namespace {

std::string TypeName(uint32_t type) {
    static const char* const kLetters[16] = {"d", "f", "i", "l", "b", "v", "s", "x",
                                             "8", "9", "10", "11", "12", "13", "14", "e"};
    return kLetters[type & 0xf];
}

__attribute__((format(printf, 1, 2))) std::string Format(const char* fmt, ...) {
    char text[96];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// "v:T:ID" (target from the immediate, "s" for one from the stack), "[]" when
// an index comes from the stack too.
std::string Reference(uint32_t ref, int32_t immediate) {
    std::string target = "s";
    if (ref & VM_REF_TARGET_IMMEDIATE)
        target = std::to_string(immediate + ((ref & VM_REF_TARGET_INSTANCE) ? 100000 : 0));
    std::string text = "v:" + target + ":" + std::to_string(ref & VM_REF_ID_MASK);
    if (!(ref & VM_REF_NO_INDEX)) text += "[]";
    return text;
}

}  // namespace

int32_t VM_DisassembleInstruction(const uint8_t* code, int32_t length, int32_t offset, std::string* text) {
    if (offset < 0 || length - offset < 4) {
        *text = "(no instruction word)";
        return 0;
    }
    const uint32_t w = VM_ReadWord(code + offset);
    const int32_t size = VM_InstructionLength(w);
    if (length - offset < size) {
        *text = Format("(0x%08x: operand past the end)", w);
        return 0;
    }
    const uint32_t index = VM_IsBreak(w) ? static_cast<uint32_t>(VM_OP_BREAK) : VM_Index(w);
    const uint32_t t1 = VM_Type1(w), t2 = VM_Type2(w);
    std::string out = VM_InstructionName(index);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The first type always, except on branches that carry none; the second
    // where the instruction has two operands or it is set.
    const bool branch = index >= VM_OP_BRANCH && index <= VM_OP_BRANCHFALSE;
    const bool flow = branch || index == VM_OP_PUSHWITH || index == VM_OP_POPWITH;
    const bool binary = (index >= VM_OP_MUL && index <= VM_OP_SHR && index != VM_OP_NEG && index != VM_OP_NOT) ||
                        index == VM_OP_CONV || index == VM_OP_COMPARE || index == VM_OP_POP;
    // Appended piece by piece here and in add: GCC 12 reads a literal put
    // before a temporary string (an insert at 0) as a copy that may overlap
    // (-Wrestrict).
    if (!flow || t1 || t2) (out += '.') += TypeName(t1);
    if (binary || t2) (out += '.') += TypeName(t2);
    // Bits of the word the text below accounts for.
    const bool hasOperand = VM_HasOperand(w) && size > 4;
    uint32_t shown = (index == VM_OP_BREAK ? 0xff000000u : (0x1fu << 24)) | (0xffu << 16) |
                     (hasOperand ? VM_WORD_HAS_OPERAND : 0);
    std::string comment;
    const uint8_t* operand = code + offset + 4;
    const int32_t immediate = VM_Immediate(w);
    auto add = [&out](const std::string& s, const char* prefix = "") {
        ((out += ' ') += prefix) += s;
    };
    switch (index) {
        case VM_OP_BRANCH:
        case VM_OP_BRANCHTRUE:
        case VM_OP_BRANCHFALSE:
        case VM_OP_PUSHWITH:
        case VM_OP_POPWITH:
            add(std::to_string(offset + 4 * static_cast<int64_t>(VM_BranchOffset(w))), "@L");
            shown |= 0x7fffffu;
            break;
        case VM_OP_COMPARE:
            if (VM_Kind(w) >= VM_CMP_LT && VM_Kind(w) <= VM_CMP_GT) {
                static const char* const kKinds[] = {"", "lt", "le", "eq", "ne", "ge", "gt"};
                add(kKinds[VM_Kind(w)]);
                shown |= 0xf00u;
            }
            break;
        case VM_OP_PUSH:
        case VM_OP_POP:
        case VM_OP_PUSHLOCAL:
        case VM_OP_PUSHGLOBAL:
        case VM_OP_PUSHBUILTIN:
        case VM_OP_CALL:
        case VM_OP_BREAK:
            if (hasOperand && (index == VM_OP_POP || (index == VM_OP_PUSH && t1 == VM_TYPE_VALUE))) {
                const uint32_t ref = VM_ReadWord(operand);
                add(Reference(ref, immediate));
                if (ref & VM_REF_TARGET_IMMEDIATE) shown |= 0xffffu;
                // Flag bits the reference syntax has no letter for.
                const uint32_t known = VM_REF_ID_MASK | VM_REF_TARGET_IMMEDIATE | VM_REF_NO_INDEX |
                                       ((ref & VM_REF_TARGET_IMMEDIATE) ? VM_REF_TARGET_INSTANCE : 0);
                if (ref & ~known) comment = Format(" ; reference flags 0x%08x", ref & ~known);
            } else if (hasOperand) {
                switch (t1) {
                    case VM_TYPE_DOUBLE: {
                        double d;
                        std::memcpy(&d, operand, 8);
                        add(Format("%.17g", d));
                        break;
                    }
                    case VM_TYPE_FLOAT: {
                        float f;
                        std::memcpy(&f, operand, 4);
                        add(Format("%.9g", static_cast<double>(f)));
                        break;
                    }
                    case VM_TYPE_INT64: {
                        int64_t l;
                        std::memcpy(&l, operand, 8);
                        add(Format("%" PRId64, l));
                        break;
                    }
                    default:
                        add(std::to_string(static_cast<int32_t>(VM_ReadWord(operand))));
                        break;
                }
            }
            break;
        default:
            break;
    }
    // The immediate of instructions that use it as a number.
    if (!(shown & 0xffffu) && (w & 0xffffu) &&
        (index == VM_OP_CALL || index == VM_OP_DUP || index == VM_OP_BREAK ||
         (index == VM_OP_PUSH && t1 == VM_TYPE_SHORT) || index == VM_OP_POP)) {
        add(std::to_string(immediate), "#");
        shown |= 0xffffu;
    }
    if (const uint32_t rest = w & ~shown; rest) add(Format("|0x%x", rest));
    *text = out + comment;
    return size;
}

std::string VM_Disassemble(const uint8_t* code, int32_t length, const char* indent) {
    std::string out;
    for (int32_t offset = 0; offset < length;) {
        std::string line;
        const int32_t size = VM_DisassembleInstruction(code, length, offset, &line);
        out += std::string(indent) + "L" + std::to_string(offset) + ": " + line + "\n";
        if (size == 0) break;
        offset += size;
    }
    return out;
}
