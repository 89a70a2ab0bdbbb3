// VMBuffer: the bytecode of one code object and what preparation makes of it
// once: the handler of every instruction, the map from code word to
// instruction index, and the checks that make running it safe.
//
// Preparation walks the code twice. The first walk steps by instruction
// lengths from byte 0 and must land exactly on the length (no instruction
// runs past the end). The second follows every path from the entry offset
// and gives each instruction the stack depth (in bytes above the frame's
// stack bottom), the types of the entries on the stack and the number of open
// with-blocks it starts with; paths that meet must agree on all three. An
// entry that owns memory (a value or a string) is only ever read as what it
// is, so no handler takes plain bytes for a pointer. It refuses branches outside the code or into
// an instruction, operands that are missing, instructions whose operands the
// stack does not hold, variable ids outside their tables, calls of scripts
// or built-ins that do not exist and string constants outside the table.
// Code that passes can only read the stack it pushed and the operand words
// of its own instructions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCode;
class CScript;
class VMBuffer;
struct VMFrame;

// What a form with a record (vm_dispatch.h) takes from preparation instead
// of decoding its run's words each time it runs. 32 bytes: a record is
// found at the position times 8.
// A script call's record holds instead the callee the call found last (its
// code object and that object's buffer, both null until then): a call runs
// it after checking it against the script table, so that the callee's code
// is known without waiting on the table's chain of loads.
struct VMFastRecord {
    // A script call's record holds the code and buffer it found for its
    // callee; the record of its operand word (where no instruction starts)
    // holds the script they came from and the script table's epoch then
    // (0: none found).
    union {
        double constant = 0;  // the run's constant operand, as a real
        CCode* calleeCode;
        const CScript* calleeScript;
    };
    union {
        double limit = 0;  // the constant of the test the run ends with
        VMBuffer* calleeBuffer;
        uint64_t calleeEpoch;
    };
    int32_t taken = -1;   // byte offset the run's branch goes to (-1: it has none)
    int32_t passed = 0;   // byte offset where it goes on when the branch is not taken
    // The locals the run reads first and second and stores into, as their
    // cells' offsets in the locals' slot array in 8-byte units (twice the
    // slot; only locals the code declares).
    uint16_t slot = 0;
    uint16_t other = 0;
    uint16_t store = 0;
    uint8_t form = 0;  // the form of the run's first instruction without the record
    uint8_t op = 0;    // the run's arithmetic instruction index
};
static_assert(sizeof(VMFastRecord) == 32, "a record is found by a shift of the position");

// (instruction word, stack pointer, first operand byte, frame) -> new stack
// pointer. The stack grows downwards; the stack pointer is the address of
// the topmost entry.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// The deepest stack a prepared code may use, in bytes above its stack bottom:
// room for a call with the most arguments the count field holds (32,767
// values) and what lies below them. A script call moves the stack to a
// larger block when less than the callee's own deepest stack is left below
// the stack pointer, so one code's pushes never leave its block.
constexpr int32_t VM_MAX_CODE_STACK = 1 << 20;
// Room kept below the deepest entry a code pushes.
constexpr int32_t kVMStackSlack = 64;

class VMBuffer {
public:
    // code: length bytes (a multiple of 4), normally inside the loaded data
    // image; ownsCode: the buffer frees them (through the memory manager).
    // entryOffset: where execution starts (a child code entry starts inside
    // its parent's bytecode).
    VMBuffer(const uint8_t* code, int32_t length, int32_t localsCount, int32_t argumentsWord,
             int32_t entryOffset = 0, bool ownsCode = false);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    bool IsPrepared() const { return m_pHandlers != nullptr; }

    int32_t m_length;
    int32_t m_localsCount;
    int32_t m_argumentsWord;
    const uint8_t* m_pCode;
    // One entry per instruction plus a null one; null until prepared.
    VMHandler* m_pHandlers = nullptr;
    // Per code word plus one: the index of the instruction starting there
    // (operand words hold 0; the end holds the instruction count).
    int32_t* m_pOffsetMap = nullptr;
    int32_t m_entryOffset;
    // The deepest the stack gets above the stack bottom, in bytes, and the
    // room a call of the code needs below its stack bottom (with the slack).
    int32_t m_maxStack = 0;
    intptr_t m_stackRoom = kVMStackSlack;
    int32_t m_instructionCount = 0;
    bool m_ownsCode;
    // The types of the stack's entries where each instruction starts (index
    // m_instructionCount: where the code runs off its end), as a node of a
    // shared tree: each node is one entry and links to the entry below it.
    // VM_NO_ENTRY is the empty stack; VM_UNREACHED marks code no path reaches.
    std::vector<int32_t> m_entryState;
    std::vector<uint8_t> m_nodeType;
    std::vector<int32_t> m_nodeBelow;
    std::vector<int32_t> m_nodeDepth;  // bytes from the stack bottom to the top of the entry
    // The fast form (VMFastOp, vm_dispatch.h) of the instruction at each
    // code byte, by byte offset (bytes where no instruction starts hold 0),
    // and the end form at the code's end: the operand layout the bytecode
    // fixes, run inside the dispatch loop while the operands are of the
    // kinds it expects; 0 runs the handler. The loop finds a form from its
    // position in the code alone.
    std::vector<uint8_t> m_fastOps;
    // The records of the forms that have one, by the word offset of the
    // form (other words' records are unused): found from the position
    // alone, so that no load stands between a form and the next position.
    // Calls fill their records as they run.
    mutable std::vector<VMFastRecord> m_fastRecords;
    // Set when preparation refused the code: it never runs.
    bool m_rejected = false;
    std::string m_error;
};

constexpr int32_t VM_NO_ENTRY = -1;
constexpr int32_t VM_UNREACHED = -2;

// Prepares the buffer once (later calls return the first outcome). False,
// with the reason in buffer->m_error, for code that fails the checks.
bool VMPrepareCode(VMBuffer* buffer);

// The tables bytecode operands index that live above this module: the data
// file's string constants. Filled in by the data module when installed; a
// buffer that pushes a string constant is refused without it.
struct CVMTables {
    int32_t (*stringCount)() = nullptr;
    const char* (*stringText)(int32_t index) = nullptr;
};
extern CVMTables VMTables;

// A growable bytecode writer (capacity doubling); the buffer owns its bytes.
class VMWriteBuffer : public VMBuffer {
public:
    VMWriteBuffer();
    ~VMWriteBuffer() override = default;
    void WriteWord(uint32_t word);
    void WriteDouble(double value);
    void WriteInt64(int64_t value);
    void WriteByte(uint8_t value);
    // Overwrites the word at a byte offset already written.
    void PatchWord(int32_t offset, uint32_t word);
    void SetLocals(int32_t localsCount, int32_t argumentsWord) {
        m_localsCount = localsCount;
        m_argumentsWord = argumentsWord;
    }

private:
    void Reserve(int32_t bytes);
    int32_t m_capacity = 0;
};
