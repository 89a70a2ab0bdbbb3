// Internal header of preparation: the types of the stack's entries along a
// path through the code.
//
// Entry types are tracked, not only bytes, because a value entry (16
// bytes) and a string entry (8 bytes) own what their pointers reach: an
// instruction may read such an entry only as the type it was pushed as, and
// no instruction may read plain bytes as one. Plain entries (double, float,
// int32, int64, bool) of the same size are interchangeable. A stack is a node
// of a tree shared by the whole code (one node per entry, linked to the entry
// below it); equal stacks are the same node, so paths that meet compare one
// number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"

class VMEntryTypes {
public:
    explicit VMEntryTypes(VMBuffer* buffer) : m_b(buffer) {}
    // Applies the instruction at the offset to the stack; false, with *error
    // set, when it would read an entry as a type it is not.
    bool Apply(int32_t offset, int32_t* stack, std::string* error);
    // The stack with a value entry pushed on it.
    int32_t PushValue(int32_t stack) { return Push(stack, VM_TYPE_VALUE); }
    // The stack without its top entry.
    int32_t Below(int32_t stack) const { return stack < 0 ? stack : m_b->m_nodeBelow[static_cast<size_t>(stack)]; }
    int32_t Depth(int32_t stack) const { return stack < 0 ? 0 : m_b->m_nodeDepth[static_cast<size_t>(stack)]; }

private:
    int32_t Push(int32_t stack, uint32_t type);
    // Takes the top entry as the type (a short is an int32, a debugger string
    // a string).
    bool Take(int32_t* stack, uint32_t type);
    // Takes the top entries of exactly the bytes; *types receives them, top first.
    bool TakeBytes(int32_t* stack, int32_t bytes, uint8_t* types, int32_t* count, int32_t capacity);
    bool TakeReference(uint32_t word, const uint8_t* operand, int32_t* stack);
    bool Binary(uint32_t word, int32_t* stack);

    VMBuffer* m_b;
    std::map<std::pair<int32_t, uint8_t>, int32_t> m_nodes;
    std::string m_error;
};
