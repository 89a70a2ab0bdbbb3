// Text helpers shared by the string and regular-expression members: the
// UTF-16 copy of a UTF-8 text, UTF-16 units back to UTF-8, code units by
// index, the growable result builder, and the conversions of "this" and of
// arguments that every member starts with.
//
// Script strings are UTF-8. Members that count positions count UTF-16 units
// (a code point above U+FFFF counts two); they work on a UTF-16 copy made
// for the call and freed on every way out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;
class ZKObjectBase;

// The UTF-16 copy of a UTF-8 text. A String wrapper owns one (an owned ptr
// value in its "[[PrimitiveValue_UTF16]]" property), which also keeps the
// one-unit strings its index properties hand out.
class C_UTF16String : public CValueOwnedObject {
public:
    // Decodes the first byteLength bytes (up to the NUL when negative).
    explicit C_UTF16String(const char* text, int32_t byteLength = -1);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    const uint16_t* Data() const { return m_data; }
    int32_t Length() const { return m_length; }
    // False when the units could not be allocated (the copy is then empty).
    bool Valid() const { return m_valid; }
    // The one-unit string of index i (0 <= i < Length()), made on first use
    // and kept for the copy's life, so that a lookup can hand out a bitwise
    // copy of it.
    const RValue* CharacterAt(int32_t index);

private:
    uint16_t* m_data = nullptr;
    int32_t m_length = 0;
    bool m_valid = true;
    struct CharacterCache;
    CharacterCache* m_characters = nullptr;
};

// One code point of UTF-8 (one to four bytes by the lead byte: 0x10 bit four,
// else 0x20 bit three, else two); continuation bytes are taken while p < end.
uint32_t JS_DecodeUtf8(const unsigned char*& p, const unsigned char* end);
// Standard UTF-8 of a code point (1-4 bytes) at out; returns the byte count.
int32_t JS_EncodeUtf8(uint32_t codePoint, char* out);

// Units to UTF-8: a high surrogate followed by a low one forms one code
// point; a lone surrogate is a code point of its own (three bytes); a high
// surrogate followed by another unit is dropped. False with a RangeError
// thrown when the result cannot be allocated.
bool JS_StringFromUTF16Range(RValue* out, const uint16_t* units, int32_t first, int32_t count);
// The same combination, ending at the first unit 0.
bool JS_StringFromCharCodes(RValue* out, const uint16_t* units, int32_t count);
// The UTF-16 unit at index of a UTF-8 text; 0 past the end or below 0.
uint16_t UTF8_CodeUnitAt(const char* text, double index);

// A growable byte buffer for results of any length up to the largest
// string; a failed growth is remembered and reported by Finish.
class JSTextBuilder {
public:
    // Strings carry 32-bit byte lengths; a result must stay below this.
    static constexpr size_t kMaxBytes = 0x7FFFFF00u;

    JSTextBuilder() = default;
    ~JSTextBuilder();
    JSTextBuilder(const JSTextBuilder&) = delete;
    JSTextBuilder& operator=(const JSTextBuilder&) = delete;

    void Reserve(size_t more);
    void Append(const char* bytes, size_t n);
    void Append(const char* text);
    void AppendCodePoint(uint32_t codePoint);
    // The runner's text form of a value (numbers with two decimals unless
    // integral, objects through their toString).
    void AppendValueText(const RValue* value);
    size_t Length() const { return m_length; }
    // Makes out the string built; false, with a RangeError thrown, when the
    // text outgrew a string or memory ran out.
    bool Finish(RValue* out);

private:
    char* m_data = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
    bool m_failed = false;
};

// The text and byte length of a string value ("" and 0 for other kinds).
const char* JS_TextOf(const RValue& value);
int32_t JS_TextLengthOf(const RValue& value);

// "This" of a member (self taken as an object value) converted to a string:
// JS_OK with out a string, or the status to return (the TypeError
// "NoMessage" thrown for JS_FAILED).
int32_t JS_ThisString(CInstance* self, RValue* out);
// Argument i (undefined when not given) converted the same way.
int32_t JS_ArgString(int argc, RValue* args, int i, RValue* out);
// Argument i as an integer (JS_ToNumber, truncated toward zero, NaN 0).
int32_t JS_ArgInteger(int argc, RValue* args, int i, double* out);
bool JS_ArgIsUndefined(int argc, RValue* args, int i);

// An object value whose object has the class name.
bool JS_HasClass(const RValue* value, const char* className);
ZKObjectBase* JS_SelfObject(CInstance* self);
void JS_SetReal(RValue* out, double value);
void JS_SetBool(RValue* out, bool value);
