// Internal header of the bytecode machine: reading and writing stack
// entries, which are only 4-byte aligned and so are always moved with memcpy
// (a value is never used in place on the stack).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/runtime/gc_context.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_frame.h"

template <typename T>
inline T VM_Get(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
template <typename T>
inline void VM_Set(uint8_t* at, const T& v) {
    std::memcpy(at, &v, sizeof v);
}

// Moves the value entry at `at` into out (out's old content is not released);
// the entry no longer owns anything. The entry is read as its two 8-byte
// halves, as the dispatch loop writes them: one 16-byte read of two 8-byte
// writes would wait for both to reach the cache instead of taking them from
// the processor's store buffer. The empty statement holds each half in a
// register of its own, so that the compiler does not join the two reads.
inline void VM_TakeValue(const uint8_t* at, RValue* out) {
    auto payload = VM_Get<uint64_t>(at);
    auto tail = VM_Get<uint64_t>(at + 8);
    __asm__("" : "+r"(payload), "+r"(tail));
    std::memcpy(reinterpret_cast<uint8_t*>(out), &payload, sizeof payload);
    std::memcpy(reinterpret_cast<uint8_t*>(out) + 8, &tail, sizeof tail);
}
// Moves value onto the stack entry; value is left cleared.
inline void VM_PutValue(uint8_t* at, RValue* value) {
    std::memcpy(at, static_cast<const void*>(value), sizeof(RValue));
    value->SetCleared();
}
inline uint8_t* VM_PushValue(uint8_t* sp, RValue* value) {
    sp -= sizeof(RValue);
    VM_PutValue(sp, value);
    return sp;
}
// Releases what a value entry owns.
inline void VM_DropValue(const uint8_t* at) {
    RValue v;
    VM_TakeValue(at, &v);
}
// Releases what an entry of the type owns (a string entry holds one
// reference to its text).
inline void VM_DropEntry(const uint8_t* at, uint32_t type) {
    if (type == VM_TYPE_VALUE) {
        VM_DropValue(at);
    } else if (type == VM_TYPE_STRING || type == VM_TYPE_DEBUGSTRING) {
        if (RefString* s = VM_Get<RefString*>(at)) s->Release();
    }
}

// Releases what the entries between sp and the running code's stack bottom
// own, reading their types from what preparation recorded for the code
// offset (the code's length: where it runs off its end). Without trim the
// entries must be exactly those recorded there; with it the live stack may
// also be the bottom part of them. False (nothing released) when the live
// bytes fit neither: leaking is safe, guessing a pointer is not.
// Entries lying at or below `keep` bytes from the stack bottom stay.
bool VM_ReleaseEntries(const VMFrame* f, int32_t offset, const uint8_t* sp, bool trim, int32_t keep = 0);

// The object receiving values (null: an empty entry, values that no object
// receives) on the collector's context stack for the scope, while the object
// runtime is on; otherwise one flag test.
class VMContextScope {
public:
    explicit VMContextScope(ZKObjectBase* object, bool wanted = true) : m_pushed(wanted && ScriptObjects.on) {
        if (m_pushed) GCContext_Push(object);
    }
    ~VMContextScope() {
        if (m_pushed) GCContext_Pop();
    }
    VMContextScope(const VMContextScope&) = delete;
    VMContextScope& operator=(const VMContextScope&) = delete;

private:
    bool m_pushed;
};

// A new string entry's text: one reference, owned by the entry.
RefString* VM_NewString(const char* text);
// A string value taking the entry's reference (null gives a string with no text).
void VM_StringValue(RValue* out, RefString* s);

// The entry of the type at `at` as a value, taking what it owns (a type
// without an entry, such as a short, gives undefined).
inline void VM_TakeAsValue(const uint8_t* at, uint32_t type, RValue* out) {
    switch (type) {
        case VM_TYPE_DOUBLE: *out = RValue::Real(VM_Get<double>(at)); break;
        case VM_TYPE_FLOAT: *out = RValue::Real(VM_Get<float>(at)); break;
        case VM_TYPE_INT32: *out = RValue::Int32(VM_Get<int32_t>(at)); break;
        case VM_TYPE_INT64: *out = RValue::Int64(VM_Get<int64_t>(at)); break;
        case VM_TYPE_BOOL: *out = RValue::Bool(VM_Get<int32_t>(at) != 0); break;
        case VM_TYPE_VALUE: VM_TakeValue(at, out); break;
        case VM_TYPE_STRING:
        case VM_TYPE_DEBUGSTRING: VM_StringValue(out, VM_Get<RefString*>(at)); break;
        default: out->SetCleared(); break;
    }
}

// The outermost code ends at the offset (the code's length: it ran off its
// end) with the stack at sp: the top entry, typed by what preparation
// recorded there, becomes the frame's result and the entries below it are
// released. An empty stack leaves the result as it was.
void VM_KeepTopAsResult(VMFrame* f, int32_t offset, const uint8_t* sp);

// Jumps to a byte offset of the running code.
inline void VM_Goto(VMFrame* f, int32_t offset) {
    f->pc = offset;
    f->next = f->call->buffer->m_pOffsetMap[offset / 4];
}

// Makes sure `need` bytes lie below sp, moving the stack to a larger block
// when they do not. The new stack pointer, or null (with the error raised)
// when the stack would outgrow its limit.
uint8_t* VM_EnsureRoom(VMFrame* f, uint8_t* sp, int32_t need);
