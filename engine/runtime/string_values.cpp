#include "engine/runtime/string_values.h"

#include <bit>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"

char* DuplicateString(const char* text) {
    if (!text) return nullptr;
    MemoryManager::PushContext("string copy");
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    MemoryManager::PopContext();
    return copy;
}

char* ConcatStrings(const char* first, const char* second) {
    if (!first) return DuplicateString(second);
    if (!second) return DuplicateString(first);
    const size_t a = std::strlen(first);
    const size_t b = std::strlen(second);
    auto* text = static_cast<char*>(MemoryManager::Alloc(a + b + 1, __FILE__, __LINE__, false));
    std::memcpy(text, first, a);
    std::memcpy(text + a, second, b + 1);
    return text;
}

void MakeStringValue(RValue* value, const char* text) {
    auto* s =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    s->m_Text = DuplicateString(text);
    s->m_RefCount = 1;
    s->m_Length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    value->pString = s;
    value->kind = VALUE_STRING;
}

void SetStringValue(RValue* value, const char* text) {
    // The text may belong to the value's own string: copy it first.
    RValue made;
    MakeStringValue(&made, text);
    value->ReleaseAndClear();
    value->pString = made.pString;
    value->kind = VALUE_STRING;
    made.SetCleared();
}

void SetStringValueTaking(RValue* value, char* text, int32_t length) {
    auto* s =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    s->m_Text = text;
    s->m_RefCount = 1;
    s->m_Length = length;
    value->ReleaseAndClear();
    value->pString = s;
    value->kind = VALUE_STRING;
}

bool StringValueFitsInPlace(const RValue* value, int32_t n) {
    if (value->Kind() != VALUE_STRING || !value->pString) return false;
    RefString* own = value->pString;
    return own->m_RefCount == 1 && own->m_Text == own->InlineText() && own->m_Length >= n;
}

void SetStringValueBytes(RValue* value, const char* bytes, int32_t n) {
    // The largest request the small pools serve (memory_manager.h).
    constexpr size_t kLargestSmallBlock = 256;
    const size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    // A value that alone holds an inline text at least this long already has
    // a block big enough (its record was sized for its own text): the new
    // text is written over the old one, with no free and no allocation. No
    // other value can see the change, as the count is 1.
    if (StringValueFitsInPlace(value, n)) {
        RefString* own = value->pString;
        if (length > 0) std::memmove(own->m_Text, bytes, length);
        own->m_Text[length] = '\0';
        own->m_Length = static_cast<int32_t>(length);
        value->flags = 0;
        value->kind = VALUE_STRING;
        return;
    }
    RefString* s = nullptr;
    // The record, the byte that keeps the text at an odd address, the text.
    const size_t inlineBytes = sizeof(RefString) + 1 + length + 1;
    if (inlineBytes <= kLargestSmallBlock) {
        s = static_cast<RefString*>(MemoryManager::Alloc(inlineBytes, __FILE__, __LINE__, false));
        if (s) s->m_Text = s->InlineText();
    } else {
        s = static_cast<RefString*>(
            MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
        if (s)
            s->m_Text =
                static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    }
    if (!s) return;
    s->m_RefCount = 1;
    s->m_Length = s->m_Text ? static_cast<int32_t>(length) : 0;
    if (s->m_Text) {
        if (length > 0) std::memcpy(s->m_Text, bytes, length);
        s->m_Text[length] = '\0';
    }
    value->ReleaseAndClear();
    value->pString = s;
    value->kind = VALUE_STRING;
}

void MakeStringValueFromRef(RValue* value, RefString* stored) {
    if (stored) ++stored->m_RefCount;
    value->ReleaseAndClear();
    value->pString = stored;
    value->kind = VALUE_STRING;
}

RValue RValue::Text(const char* text) {
    RValue v;
    MakeStringValue(&v, text);
    return v;
}

RValue& RValue::operator=(const char* text) {
    SetStringValue(this, text);
    return *this;
}

void MakeObjectValue(RValue* value) {
    value->pObj = ZKObjectBase::Alloc(Object_NewSlotCount(), VALUE_UNSET, false);
    value->kind = VALUE_OBJECT;
}

void MakeScriptRefValue(RValue* value) {
    value->pObj = new CScriptRef(Object_NewSlotCount(), VALUE_UNSET);
    value->kind = VALUE_OBJECT;
}

ZKObjectBase* CreateLocalsObject(int32_t slotCount) {
    // Locals are read and written by slot on every access: a slot array
    // reaches them without the variable map's lookup.
    ZKObjectBase* o = ZKObjectBase::Alloc(slotCount, VALUE_UNSET, slotCount > 0);
    o->m_ClassName = "Locals";
    o->m_Prototype = nullptr;
    return o;
}

void VMFree(void* block) {
    MemoryManager::Free(block);
}

size_t BoundedTextLength(const char* bytes, size_t n) {
    // Short texts (names, keys, words read from buffers) end within a few
    // bytes: eight bytes at a time (a zero byte is one whose high bit
    // survives (v - 0x01..) & ~v; the lowest such byte is the first NUL on a
    // little-endian machine) finds the NUL before a library call would start.
    const size_t head = n < 32 ? n : 32;
    size_t i = 0;
    for (; i + 8 <= head; i += 8) {
        uint64_t v;
        std::memcpy(&v, bytes + i, 8);
        const uint64_t zero = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
        if (zero) return i + static_cast<size_t>(std::countr_zero(zero) / 8);
    }
    for (; i < head; ++i)
        if (bytes[i] == '\0') return i;
    if (head == n) return n;
    bytes += head;
    n -= head;
    const void* nul = std::memchr(bytes, 0, n);
    return head + (nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : n);
}

int GetOperandSize(int typeCode) {
    switch (typeCode & 0xF) {
        case 0:
        case 3:
            return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}
