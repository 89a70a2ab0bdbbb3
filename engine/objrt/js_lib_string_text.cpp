// Text helpers of the string and regular-expression members.
#include "engine/objrt/js_lib_string_text.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"

namespace {

constexpr size_t kMaxTextBytes = JSTextBuilder::kMaxBytes;
// Results up to this size go into a pooled string record of their own;
// longer ones keep the builder's block.
constexpr size_t kCopySmallResults = 200;

bool IsHigh(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Walks units as code points (the combination rules of the header), calling
// emit for each; a unit 0 ends the walk when stopAtZero is set.
template <typename Emit>
void WalkUnits(const uint16_t* u, int32_t count, bool stopAtZero, Emit emit) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = u[i];
        if (stopAtZero && c == 0) return;
        // A high surrogate that is the last unit does not enter here; it is emitted alone below. A
        // full pair is joined: D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
        if (IsHigh(c) && i + 1 < count) {
            const uint32_t next = u[i + 1];
            if (IsLow(next)) {
                emit(((c - 0xD800) << 10) + (next - 0xDC00) + 0x10000);
                // The low half is used up; without this step it would be emitted a second time.
                ++i;
            }
            // A high surrogate before anything else is dropped; the next
            // unit is taken on the next turn.
            continue;
        }
        // Also reached by a lone low surrogate, which is kept as a code point of its own.
        emit(c);
    }
}

int32_t Utf8Size(uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Walks twice, first to add up the bytes, then to write them, so the builder allocates once. Both
// walks need the same stopAtZero. False means the text was too long or memory ran out, and Finish
// has thrown.
bool UnitsToString(RValue* out, const uint16_t* units, int32_t count, bool stopAtZero) {
    size_t bytes = 0;
    WalkUnits(units, count, stopAtZero, [&](uint32_t cp) { bytes += static_cast<size_t>(Utf8Size(cp)); });
    JSTextBuilder builder;
    builder.Reserve(bytes);
    WalkUnits(units, count, stopAtZero, [&](uint32_t cp) { builder.AppendCodePoint(cp); });
    return builder.Finish(out);
}

}  // namespace

// ---------------------------------------------------------------- UTF-8

uint32_t JS_DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
    // The first byte is read without a test: callers must make sure that p < end. p moves on by at
    // least one byte.
    const uint32_t c = *p++;
    if (c < 0x80) return c;
    int extra;
    uint32_t cp;
    // Bits 0x20 and 0x10 of the lead byte tell the length. E2 82 AC has 0x20 alone: two more
    // bytes, 2, then 0x82, then 0x20AC. The bytes are not validated, so a stray continuation byte
    // is taken for a lead.
    if (c & 0x20) {
        extra = (c & 0x10) ? 3 : 2;
        cp = c & ((c & 0x10) ? 0x07u : 0x0Fu);
    } else {
        extra = 1;
        cp = c & 0x1F;
    }
    // A sequence cut off by the end gives the bits read so far instead of reading on.
    for (int i = 0; i < extra && p < end; ++i) cp = (cp << 6) | (*p++ & 0x3Fu);
    return cp;
}

// out needs room for 4 bytes. No NUL is written; the return value is the number of bytes.
int32_t JS_EncodeUtf8(uint32_t cp, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    // 0xE9 becomes C3 A9: the upper bits go into the lead byte, the lower six into the second.
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    // Surrogates are not singled out, so a lone half takes three bytes and decodes back to the
    // same unit.
    if (cp < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | ((cp >> 18) & 0x07));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// ---------------------------------------------------------------- UTF-16

struct C_UTF16String::CharacterCache {
    // Keyed by unit index. Elements of an unordered_map keep their address when others are added,
    // so pointers from CharacterAt stay good.
    std::unordered_map<int32_t, RValue> strings;
};

C_UTF16String::C_UTF16String(const char* text, int32_t byteLength) {
    if (!text) text = "";
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    // A negative byteLength means that the text ends at its NUL.
    const size_t n = byteLength >= 0 ? static_cast<size_t>(byteLength) : std::strlen(text);
    const unsigned char* end = begin + n;
    int64_t units = 0;
    // Counts first, so that the buffer fits exactly. Code points above 0xFFFF take two units.
    for (const unsigned char* p = begin; p < end;) units += JS_DecodeUtf8(p, end) > 0xFFFF ? 2 : 1;
    if (units == 0) return;
    // Keeps the length, and its size in bytes too, within int32_t. Failure is recorded in m_valid
    // instead of thrown; callers ask Valid().
    if (units > INT32_MAX / 2) {
        m_valid = false;
        return;
    }
    m_data = static_cast<uint16_t*>(
        MemoryManager::Alloc(static_cast<size_t>(units) * 2, __FILE__, __LINE__, false));
    if (!m_data) {
        m_valid = false;
        return;
    }
    m_length = static_cast<int32_t>(units);
    uint16_t* out = m_data;
    // Must decode just as the counting pass did, since nothing checks out against the buffer's
    // end.
    for (const unsigned char* p = begin; p < end;) {
        const uint32_t cp = JS_DecodeUtf8(p, end);
        // Splits into a surrogate pair: 0x1F600 gives D83D DE00. The low half needs no
        // subtraction, as 0x10000 has no bits in the lowest ten.
        if (cp > 0xFFFF) {
            *out++ = static_cast<uint16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
            *out++ = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            *out++ = static_cast<uint16_t>(cp);
        }
    }
}

C_UTF16String::~C_UTF16String() {
    MemoryManager::Free(m_data);
    // Ends the life of the strings handed out by CharacterAt.
    delete m_characters;
}

// The string is made on first use and belongs to this object; callers get a pointer, not a value
// of their own. An index outside the text gives null.
const RValue* C_UTF16String::CharacterAt(int32_t index) {
    if (index < 0 || index >= m_length) return nullptr;
    if (!m_characters) m_characters = new CharacterCache;
    auto [it, made] = m_characters->strings.try_emplace(index);
    if (made && !JS_StringFromCharCodes(&it->second, m_data + index, 1)) {
        // Removes the empty entry, or the next call would take it for a finished string.
        m_characters->strings.erase(it);
        return nullptr;
    }
    return &it->second;
}

bool JS_StringFromUTF16Range(RValue* out, const uint16_t* units, int32_t first, int32_t count) {
    // The length is known here, so a unit 0 is an ordinary character. The caller keeps first and
    // count within the units.
    return UnitsToString(out, units + first, count, false);
}

bool JS_StringFromCharCodes(RValue* out, const uint16_t* units, int32_t count) {
    return UnitsToString(out, units, count, true);
}

uint16_t UTF8_CodeUnitAt(const char* text, double index) {
    // Written this way round so that NaN is turned away along with negative numbers.
    if (!(index >= 0)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    const unsigned char* end = p + std::strlen(reinterpret_cast<const char*>(p));
    double at = 0;
    while (p < end) {
        const uint32_t cp = JS_DecodeUtf8(p, end);
        if (cp > 0xFFFF) {
            // A pair covers two positions: if it starts at 1, index 1 gives its high half and
            // index 2 its low half.
            if (at == index) return static_cast<uint16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
            if (at + 1 == index) return static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
            at += 2;
        } else {
            if (at == index) return static_cast<uint16_t>(cp);
            at += 1;
        }
        // A whole index is met before at passes it, so just a fractional one ends here.
        if (at > index) return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- builder

JSTextBuilder::~JSTextBuilder() {
    MemoryManager::Free(m_data);
}

void JSTextBuilder::Reserve(size_t more) {
    // A failure sticks: later appends do nothing, so callers can add pieces unchecked and learn of
    // it from Finish.
    if (m_failed) return;
    // One byte more than asked for: the NUL.
    if (more >= kMaxTextBytes - m_length) {
        m_failed = true;
        return;
    }
    const size_t needed = m_length + more + 1;
    if (needed <= m_capacity) return;
    // Grows by half so that many small appends do not each reallocate. With 100 bytes, a need of
    // 101 gives 150 and a need of 400 gives 400. The cap below never cuts into needed, which the
    // test above holds to kMaxTextBytes.
    size_t capacity = m_capacity + m_capacity / 2;
    if (capacity < needed) capacity = needed;
    if (capacity < 32) capacity = 32;
    if (capacity > kMaxTextBytes) capacity = kMaxTextBytes;
    // m_data and m_capacity change only after success.
    void* grown = MemoryManager::Realloc(m_data, capacity, __FILE__, __LINE__);
    if (!grown) {
        m_failed = true;
        return;
    }
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
}

// bytes must not point into this builder's own buffer, which Reserve may move.
void JSTextBuilder::Append(const char* bytes, size_t n) {
    if (n == 0) return;
    Reserve(n);
    if (m_failed) return;
    std::memcpy(m_data + m_length, bytes, n);
    m_length += n;
}

void JSTextBuilder::Append(const char* text) {
    if (text) Append(text, std::strlen(text));
}

void JSTextBuilder::AppendCodePoint(uint32_t cp) {
    char bytes[4];
    Append(bytes, static_cast<size_t>(JS_EncodeUtf8(cp, bytes)));
}

void JSTextBuilder::AppendValueText(const RValue* value) {
    if (value->Kind() == VALUE_STRING) {
        Append(JS_TextOf(*value), static_cast<size_t>(JS_TextLengthOf(*value)));
        return;
    }
    int capacity = 64;
    char* start = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = start;
    ValueToText(&cursor, &start, &capacity, value);
    // ValueToText gets the pointers by address, so length and release go by what start names after
    // the call.
    Append(start, static_cast<size_t>(cursor - start));
    MemoryManager::Free(start);
}

bool JSTextBuilder::Finish(RValue* out) {
    // The one place where a failed builder becomes an exception; out is left untouched.
    if (m_failed) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    if (m_length <= kCopySmallResults) {
        SetStringValueBytes(out, m_data ? m_data : "", static_cast<int32_t>(m_length));
        return true;
    }
    // Reserve always keeps one byte spare for this NUL.
    m_data[m_length] = '\0';
    SetStringValueTaking(out, m_data, static_cast<int32_t>(m_length));
    // The string owns the block now; without this the destructor would free it as well.
    m_data = nullptr;
    m_length = m_capacity = 0;
    return true;
}

// ---------------------------------------------------------------- arguments

const char* JS_TextOf(const RValue& v) {
    // Never null: anything but a string gives "". The pointer is good just as long as v holds its
    // string.
    return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "";
}

int32_t JS_TextLengthOf(const RValue& v) {
    return v.Kind() == VALUE_STRING && v.pString && v.pString->m_Text ? v.pString->m_Length : 0;
}

ZKObjectBase* JS_SelfObject(CInstance* self) {
    return reinterpret_cast<ZKObjectBase*>(self);
}

int32_t JS_ThisString(CInstance* self, RValue* out) {
    ZKObjectBase* o = JS_SelfObject(self);
    if (!o) {
        JS_ThrowTypeError("NoMessage");
        return JS_FAILED;
    }
    RValue object;
    JS_SetObjectValue(&object, o);
    const int32_t status = JS_ToString(out, &object);
    // JS_FAILED means that nothing has been thrown yet, so the TypeError is raised here.
    // JS_UNWINDING is passed on as it is, with its exception already under way.
    if (status == JS_FAILED) JS_ThrowTypeError("NoMessage");
    return status;
}

bool JS_ArgIsUndefined(int argc, RValue* args, int i) {
    return i >= argc || args[i].Kind() == VALUE_UNDEFINED;
}

int32_t JS_ArgString(int argc, RValue* args, int i, RValue* out) {
    const RValue undefined;
    // A missing argument is converted like undefined instead of reading past args.
    const int32_t status = JS_ToString(out, i < argc ? &args[i] : &undefined);
    if (status == JS_FAILED) JS_ThrowTypeError("NoMessage");
    return status;
}

int32_t JS_ArgInteger(int argc, RValue* args, int i, double* out) {
    *out = 0;
    if (i >= argc) return JS_OK;
    RValue n;
    const int32_t status = JS_ToNumber(&n, &args[i]);
    if (status == JS_UNWINDING) return status;
    if (status == JS_FAILED) {
        JS_ThrowTypeError("NoMessage");
        return status;
    }
    const double d = n.Kind() == VALUE_REAL ? n.val : 0.0;
    *out = std::isnan(d) ? 0.0 : std::trunc(d);
    return JS_OK;
}

bool JS_HasClass(const RValue* value, const char* className) {
    return value && value->Kind() == VALUE_OBJECT && value->pObj && value->pObj->m_ClassName &&
           std::strcmp(value->pObj->m_ClassName, className) == 0;
}

void JS_SetReal(RValue* out, double value) {
    // Releases what out held before, so a result can be written over an earlier value.
    out->ReleaseAndClear();
    out->kind = VALUE_REAL;
    out->val = value;
}

void JS_SetBool(RValue* out, bool value) {
    out->ReleaseAndClear();
    out->kind = VALUE_BOOL;
    // A Boolean keeps its value in the number field, as 1 or 0.
    out->val = value ? 1.0 : 0.0;
}
