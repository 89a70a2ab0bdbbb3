// Bytecode encoding: the instruction word's fields, the type codes and the
// instruction numbering, and the lengths every part of the machine steps by.
//
// An instruction is one little-endian 32-bit word followed by 0, 1 or 2
// operand words. Word fields:
//   bits 0-15   signed immediate (instance target, short value, argument
//               count, Dup count and mode, Break sub-code)
//   bits 0-22   signed branch offset in words, relative to the branch itself
//   bits 8-11   comparison kind (Compare) or object-runtime flag
//   bits 16-19  first type (the topmost entry, the operand words)
//   bits 20-23  second type (the entry below; Conv's target; Pop's value)
//   bits 24-28  instruction index; bit 30: operand words follow;
//               the whole byte 0xFF is Break
// The length of an instruction is 4 plus, with bit 30, the operand bytes of
// its first type; no instruction has a length of its own.
//
// Try blocks. A try is opened by a call of the built-in "@@try_hook@@" whose
// two arguments are constant pushes right in front of it:
//     push.i FINALLY ; conv.i.v ; push.i CATCH ; conv.i.v ;
//     call.i @@try_hook@@ #2 ; popnull.v
// (byte offsets in the same code, -1 for a missing block). Preparation
// takes both offsets as entry points whose stack is the one before the
// pushes plus one value: the thrown value. The try body ends with a call of
// "@@try_unhook@@". A catch block starts with the thrown value on the
// stack and ends with "@@finish_catch@@" and "@@try_unhook@@" (the try
// stays open for its finally while the catch runs); a finally block starts
// with one value on the stack (the thrown value, or one the normal path
// pushes before it jumps there) and ends with "@@finish_finally@@", which
// sends a still-raised exception further out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

enum VMInstruction : uint32_t {
    VM_OP_PUSH = 0,
    VM_OP_PUSHLOCAL = 1,
    VM_OP_PUSHGLOBAL = 2,
    VM_OP_PUSHBUILTIN = 3,
    VM_OP_PUSHSHORT = 4,
    VM_OP_POP = 5,
    VM_OP_DUP = 6,
    VM_OP_CONV = 7,
    VM_OP_MUL = 8,
    VM_OP_DIV = 9,
    VM_OP_REM = 10,
    VM_OP_MOD = 11,
    VM_OP_ADD = 12,
    VM_OP_SUB = 13,
    VM_OP_AND = 14,
    VM_OP_OR = 15,
    VM_OP_XOR = 16,
    VM_OP_NEG = 17,
    VM_OP_NOT = 18,
    VM_OP_SHL = 19,
    VM_OP_SHR = 20,
    VM_OP_COMPARE = 21,
    VM_OP_BRANCH = 22,
    VM_OP_BRANCHTRUE = 23,
    VM_OP_BRANCHFALSE = 24,
    VM_OP_CALL = 25,
    VM_OP_PUSHWITH = 26,
    VM_OP_POPWITH = 27,
    VM_OP_RETURN = 28,
    VM_OP_EXIT = 29,
    VM_OP_POPNULL = 30,
    VM_OP_BREAK = 31,
    VM_OP_COUNT = 32,
};

enum VMType : uint32_t {
    VM_TYPE_DOUBLE = 0,
    VM_TYPE_FLOAT = 1,
    VM_TYPE_INT32 = 2,
    VM_TYPE_INT64 = 3,
    VM_TYPE_BOOL = 4,
    VM_TYPE_VALUE = 5,
    VM_TYPE_STRING = 6,
    VM_TYPE_DEBUGSTRING = 7,
    VM_TYPE_DELETE = 8,   // Pop's second type: a delete request
    VM_TYPE_DECLARE = 9,  // Pop's second type: a declaration
    VM_TYPE_SHORT = 15,
};

// Comparison kinds of Compare (bits 8-11).
enum : int32_t {
    VM_CMP_LT = 1,
    VM_CMP_LE = 2,
    VM_CMP_EQ = 3,
    VM_CMP_NE = 4,
    VM_CMP_GE = 5,
    VM_CMP_GT = 6,
};

// Variable reference word (operand of Push with type value, and of Pop).
constexpr uint32_t VM_REF_ID_MASK = 0x0fffffffu;
constexpr uint32_t VM_REF_CLEAR_FLAG = 1u << 28;  // Pop: clear bit 1 of the value's flags
constexpr uint32_t VM_REF_TARGET_IMMEDIATE = 1u << 29;
constexpr uint32_t VM_REF_TARGET_INSTANCE = 1u << 30;  // add 100000 to the target
constexpr uint32_t VM_REF_NO_INDEX = 1u << 31;

constexpr uint32_t VM_WORD_HAS_OPERAND = 1u << 30;

// Special function indices of Call.
constexpr int32_t VM_CALL_SCRIPT_EXECUTE = 499999;  // FUNCTION_INDEX_SCRIPT_EXECUTE

inline uint32_t VM_Index(uint32_t word) {
    return (word >> 24) & 0x1f;
}
inline bool VM_IsBreak(uint32_t word) {
    return (word >> 24) == 0xff;
}
inline uint32_t VM_Type1(uint32_t word) {
    return (word >> 16) & 0xf;
}
inline uint32_t VM_Type2(uint32_t word) {
    return (word >> 20) & 0xf;
}
inline uint32_t VM_TypeByte(uint32_t word) {
    return (word >> 16) & 0xff;
}
inline int32_t VM_Immediate(uint32_t word) {
    return static_cast<int16_t>(word & 0xffff);
}
// Compare's kind, or the object-runtime flag of the other instructions.
inline int32_t VM_Kind(uint32_t word) {
    return static_cast<int32_t>((word >> 8) & 0xf);
}
inline int32_t VM_BranchOffset(uint32_t word) {
    return static_cast<int32_t>(word << 9) >> 9;
}
inline bool VM_HasOperand(uint32_t word) {
    return (word & VM_WORD_HAS_OPERAND) != 0;
}

// Whether the word is an instruction form of the script object runtime:
// Compare kinds 7-15, or a flag in bits 8-11 of the arithmetic, logic and
// conversion instructions (Rem has no such form).
inline bool VM_IsObjectForm(uint32_t word) {
    if (VM_IsBreak(word)) return false;
    switch (VM_Index(word)) {
        case VM_OP_COMPARE:
            return VM_Kind(word) >= 7;
        case VM_OP_CONV:
        case VM_OP_MUL:
        case VM_OP_DIV:
        case VM_OP_MOD:
        case VM_OP_ADD:
        case VM_OP_SUB:
        case VM_OP_AND:
        case VM_OP_OR:
        case VM_OP_XOR:
        case VM_OP_NEG:
        case VM_OP_NOT:
        case VM_OP_SHL:
        case VM_OP_SHR:
            return VM_Kind(word) != 0;
        default:
            return false;
    }
}
// The entry such a form leaves: a 4-byte bool for comparisons, logical not
// (Not with flag 1) and conversion to bool (Conv with flag 1), else a value.
inline uint32_t VM_ObjectFormResult(uint32_t word) {
    const uint32_t index = VM_Index(word);
    if (index == VM_OP_COMPARE) return VM_TYPE_BOOL;
    if ((index == VM_OP_NOT || index == VM_OP_CONV) && VM_Kind(word) == 1) return VM_TYPE_BOOL;
    return VM_TYPE_VALUE;
}
// Whether the form takes one operand.
inline bool VM_IsUnaryObjectForm(uint32_t word) {
    const uint32_t index = VM_Index(word);
    return index == VM_OP_NEG || index == VM_OP_NOT || index == VM_OP_CONV;
}

// Operand bytes that follow a word with bit 30, by its first type.
inline int32_t VM_OperandBytes(uint32_t type) {
    constexpr int8_t kBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kBytes[type & 0xf];
}
inline int32_t VM_InstructionLength(uint32_t word) {
    return 4 + (VM_HasOperand(word) ? VM_OperandBytes(VM_Type1(word)) : 0);
}
// Bytes a stack entry of the type occupies (0 for types without an entry;
// a short is pushed as an int32).
inline int32_t VM_StackBytes(uint32_t type) {
    constexpr int8_t kBytes[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};
    return kBytes[type & 0xf];
}

inline uint32_t VM_ReadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The names messages and the disassembler use, by instruction index.
const char* VM_InstructionName(uint32_t index);
// Index of a name (case-insensitive), or -1.
int32_t VM_FindInstruction(const char* name);

// One instruction as text in the test assembler's syntax ("push.d 2.5",
// "pop.v.i v:-1:100003", "branchfalse @L24", "compare.d.d lt", "call.i 100002 #1"),
// branch targets as labels "L<byte offset>". Bits no field accounts for are
// written as "|0x..". Returns the instruction's length, or 0 (with the text
// saying so) when it runs past the end of the code.
int32_t VM_DisassembleInstruction(const uint8_t* code, int32_t length, int32_t offset, std::string* text);
// Every instruction from offset 0 on, one a line: indent, "L<offset>: ", the
// instruction; stops at the first one that runs past the end.
std::string VM_Disassemble(const uint8_t* code, int32_t length, const char* indent = "");
