// RValue: the 16-byte script value, and the reference-counted records that
// string and array values point to.
//
// Layout: 8-byte payload, 32-bit flags, 32-bit kind word (low 24 bits = kind).
// Kinds 1-4 (string, array, ptr, vec3) own memory: a value of those kinds is
// released before it is overwritten or discarded. The cleared state is kind
// undefined, flags 0, payload 0. An all-zero record is the number 0.
//
// Copy rule (copy constructor, assignment, element stores): kind and flags
// are copied; number, ptr, int64, bool and iterator copy the payload; int32
// copies its four bytes; strings and arrays gain a reference, and an array
// with no owner takes the copy as its owner; objects copy the pointer and
// report it to the collector hook; every other kind copies nothing (payload 0).
// A copied ptr never carries the owned bit: only the value that was given the
// object deletes it.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/runtime/gc_context.h"

class ZKObjectBase;

enum : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00ffffff,
};
constexpr uint32_t VALUE_KIND_MASK = 0x00ffffffu;
// Flags bit 3: a ptr payload that the value owns and deletes on release.
constexpr uint32_t VALUE_FLAG_OWNED = 8u;

// Flat array index: row = i / 32000, column = i % 32000 (truncating, so the
// column takes the sign of i). The most negative int32 means "no index".
constexpr int32_t ARRAY_INDEX_ROW_LENGTH = 32000;
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

// The values module's record: the tolerance of numeric equality and
// ordering, 1e-10 at start.
struct CValueSettings {
    double epsilon = 1e-10;
};
extern CValueSettings ValueSettings;
// The comparison epsilon back to its default.
void ValueSettings_Reset();
// The epsilon setter's rule: 0 <= e < 1 becomes the tolerance (0 stores
// 1e-11); anything else leaves it unchanged.
void ValueEpsilon_Set(double e);

// Around every decrement of a string's or array's reference count. Values
// live on the main thread only, so both are empty.
inline void RefCount_Lock() {}
inline void RefCount_Unlock() {}

// An immutable shared text: every "change" makes a new one. A short text
// may sit in the record's own block (InlineText): the record and its text are
// then one allocation, freed together. The inline text starts one byte after
// the record, at an odd address, where no block of its own can start (every
// block the memory manager hands out is 8-byte aligned): a text that merely
// follows its record in memory is never taken for an inline one.
struct RefString {
    char* m_Text;  // NUL-terminated, may be null
    int32_t m_RefCount;
    int32_t m_Length;  // bytes without the NUL; 0 without text

    // Drops one reference; at zero frees the text and the record.
    void Release();
    char* InlineText() { return reinterpret_cast<char*>(this) + sizeof(RefString) + 1; }
    const char* Text() const { return m_Text ? m_Text : ""; }
};

// Objects held by an owned ptr value derive from this, so that releasing the
// value can delete them.
class CValueOwnedObject {
public:
    virtual ~CValueOwnedObject() = default;
};

struct RValue;

struct ArrayRow {
    int32_t m_Length;
    RValue* m_Elements;  // null when the row has no elements
};

// A two-dimensional array shared by reference count. The owner (the first
// value that held it) writes in place; a write through any other value while
// the count is not 1 first gives that value a copy of its own.
struct RefArray {
    int32_t m_RefCount;
    ArrayRow* m_Rows;  // m_RowCount entries, null when there are none
    RValue* m_Owner;
    uint32_t m_VisitMark;  // cycle mark of the text form
    int32_t m_RowCount;
};

// The raw 16 bytes of a value, used while a copy's references are held.
struct RValueBits {
    int64_t payload;
    uint32_t flags;
    uint32_t kind;
};

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* pString;
        RefArray* pArray;
        ZKObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;

    // A new value is in the cleared state (undefined).
    RValue() : v64(0), flags(0), kind(VALUE_UNDEFINED) {}
    RValue(const RValue& source) { PlaceCopy(TakeCopy(source)); }
    ~RValue() {
        if (OwnsMemory()) Free();
    }

    static RValue Real(double d) { return FromBits({Bits(d), 0, VALUE_REAL}); }
    static RValue Int32(int32_t i) { return FromBits({static_cast<uint32_t>(i), 0, VALUE_INT32}); }
    static RValue Int64(int64_t i) { return FromBits({i, 0, VALUE_INT64}); }
    static RValue Bool(bool b) { return FromBits({Bits(b ? 1.0 : 0.0), 0, VALUE_BOOL}); }
    static RValue Unset() { return FromBits({0, 0, VALUE_UNSET}); }
    static RValue Text(const char* text);

    uint32_t Kind() const { return kind & VALUE_KIND_MASK; }
    // Kinds 1-4: (kind - 1) in 24 bits is below 4.
    bool OwnsMemory() const { return ((kind - 1u) & VALUE_KIND_MASK) < 4u; }
    bool IsArray() const { return Kind() == VALUE_ARRAY && pArray != nullptr; }

    // Releases what the value owns; the kind word is left as it was.
    void Free();
    // The cleared state, without releasing anything.
    void SetCleared() {
        v64 = 0;
        flags = 0;
        kind = VALUE_UNDEFINED;
    }
    void ReleaseAndClear() {
        if (OwnsMemory()) Free();
        SetCleared();
    }

    RValue& operator=(const RValue& source);
    // A new string holding a copy of the text (null gives a string with no text).
    RValue& operator=(const char* text);

    // Numeric equality within ValueSettings.epsilon; false unless the whole kind word
    // is number, int32, int64 or bool.
    bool operator==(int n) const { return EqualsNumber(static_cast<double>(n)); }
    bool operator==(double d) const { return EqualsNumber(d); }

    // Compound operators; the left operand's kind decides the operation.
    RValue& operator+=(const RValue& right);
    RValue& operator-=(const RValue& right);
    RValue& operator*=(const RValue& right);
    RValue& operator/=(const RValue& right);
    RValue& operator+=(int n);
    RValue& operator+=(double d);
    RValue& operator+=(const char* text);
    RValue& operator++();
    RValue& operator--();
    RValue operator++(int);
    RValue operator--(int);

    // The element to read (compiled code); raises a runtime error and gives
    // null for an index out of range, or the value itself when it is not an
    // array.
    RValue* operator[](int index);

    // Copy rule, in two halves so that a source can be held across the
    // release of the target: TakeCopy takes the references a copy needs,
    // PlaceCopy writes the bits into storage that holds nothing.
    static RValueBits TakeCopy(const RValue& source) {
        RValueBits b{source.v64, source.flags, source.kind};
        switch (source.kind & VALUE_KIND_MASK) {
            case VALUE_REAL:
            case VALUE_INT64:
            case VALUE_BOOL:
            case VALUE_ITERATOR:
                break;
            case VALUE_PTR:
                b.flags &= ~VALUE_FLAG_OWNED;
                break;
            case VALUE_INT32:
                b.payload = static_cast<uint32_t>(source.v32);
                break;
            case VALUE_STRING:
                if (source.pString) ++source.pString->m_RefCount;
                break;
            case VALUE_ARRAY:
                if (source.pArray) ++source.pArray->m_RefCount;
                break;
            case VALUE_OBJECT:
                if (source.pObj) GC_RecordReference(GCContext_Top(), source.pObj);
                break;
            default:
                b.payload = 0;
                break;
        }
        return b;
    }
    void PlaceCopy(const RValueBits& b) {
        v64 = b.payload;
        flags = b.flags;
        kind = b.kind;
        if ((kind & VALUE_KIND_MASK) == VALUE_ARRAY && pArray && !pArray->m_Owner) {
            pArray->m_Owner = this;
        }
    }
    // Drops the references that TakeCopy took, when the copy is not placed.
    static void DropCopy(const RValueBits& b);

private:
    static int64_t Bits(double d) {
        int64_t i;
        std::memcpy(&i, &d, sizeof i);
        return i;
    }
    static RValue FromBits(const RValueBits& b) {
        RValue v;
        v.v64 = b.payload;
        v.flags = b.flags;
        v.kind = b.kind;
        return v;
    }
    bool EqualsNumber(double n) const;
    // Assignment over a value that owns memory: out of line, so that an
    // assignment over one that owns nothing needs no frame of its own.
    RValue& ReleaseThenPlace(RValueBits b);
    // Frees an array whose last reference has gone, with its elements.
    static void DestroyArray(RefArray* a);
};
static_assert(sizeof(RValue) == 16, "RValue is a 16-byte record");

// value < n forms used by compiled code: an integer compared with a value.
bool operator<(int n, const RValue& v);

// Two-operand operators: the operands are unchanged, the result is new.
RValue operator+(const RValue& a, const RValue& b);
RValue operator+(const RValue& a, int b);
RValue operator+(const RValue& a, double b);
RValue operator+(const RValue& a, float b);
RValue operator+(int a, const RValue& b);
RValue operator+(double a, const RValue& b);
RValue operator-(const RValue& a, const RValue& b);
RValue operator-(const RValue& a, int b);
RValue operator-(const RValue& a, double b);
RValue operator-(int a, const RValue& b);
RValue operator-(double a, const RValue& b);
RValue operator*(const RValue& a, const RValue& b);
RValue operator*(const RValue& a, int b);
RValue operator*(const RValue& a, double b);
RValue operator*(int a, const RValue& b);
RValue operator*(double a, const RValue& b);
RValue operator/(const RValue& a, const RValue& b);
RValue operator/(const RValue& a, double b);
RValue operator/(double a, const RValue& b);

inline void RValue::Free() {
    switch (kind & VALUE_KIND_MASK) {
        case VALUE_STRING:
            if (pString) pString->Release();
            v64 = 0;
            break;
        case VALUE_ARRAY:
            // The owner test is made here rather than out of line: a call
            // given the value's address would keep every temporary value in
            // memory, and its release tests with it, even where its kind is
            // known not to own anything.
            if (RefArray* a = pArray) {
                RefCount_Lock();
                const int32_t before = a->m_RefCount--;
                if (a->m_Owner == this) a->m_Owner = nullptr;
                if (before <= 1) {
                    v64 = 0;
                    DestroyArray(a);
                }
                RefCount_Unlock();
            }
            break;
        case VALUE_PTR:
            if ((flags & VALUE_FLAG_OWNED) && ptr) {
                delete static_cast<CValueOwnedObject*>(ptr);
                v64 = 0;
            }
            break;
        default:
            break;
    }
}

inline RValue& RValue::operator=(const RValue& source) {
    if (this == &source) return *this;
    // Hold the source before releasing the target: it may live inside the
    // target's own array, which the release can destroy.
    const RValueBits b = TakeCopy(source);
    if (OwnsMemory()) [[unlikely]]
        return ReleaseThenPlace(b);
    PlaceCopy(b);
    return *this;
}
