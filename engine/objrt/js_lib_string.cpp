// String.prototype members that count UTF-16 units or map characters, the
// String constructor's fromCharCode, the index properties of String
// wrappers, and the library's installation.
#include "engine/objrt/js_lib_string.h"

#include <cmath>
#include <cstring>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_global_functions.h"
#include "engine/objrt/js_lib_regexp.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/js_unicode.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_values.h"

namespace {

// Attributes of the prototype members. The enumerable bit is left out, so for-in does not list
// them.
constexpr uint32_t kMember = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
// The wrapper's hidden cell for its UTF-16 copy, kept apart from "[[PrimitiveValue]]", which
// toString reads.
constexpr const char* kUTF16Property = "[[PrimitiveValue_UTF16]]";

// NaN fails both comparisons and comes back unchanged, so callers that convert the result to an
// integer must replace NaN first.
double Clamp(double v, double low, double high) {
    return v < low ? low : (v > high ? high : v);
}

// Units of a text for a call: freed when the call returns by any way.
struct Units {
    // The byte length goes along, so the copy does not depend on a terminating NUL. When the copy
    // cannot be made, Failed throws the RangeError and the caller just returns.
    explicit Units(const RValue& text) : copy(JS_TextOf(text), JS_TextLengthOf(text)) {}
    C_UTF16String copy;
    bool Failed() const {
        if (copy.Valid()) return false;
        JS_ThrowRangeError("NoMessage");
        return true;
    }
};

// n counts units of two bytes. The test for 0 comes first because an empty text has no buffer to
// hand to memcmp.
bool UnitsEqual(const uint16_t* a, const uint16_t* b, int32_t n) {
    return n == 0 || std::memcmp(a, b, static_cast<size_t>(n) * 2) == 0;
}

// The first k from start, stepping by step (+1 or -1) within 0 ... n - m,
// where T's units stand in S; -1 when none.
double FindUnits(const C_UTF16String& S, const C_UTF16String& T, int32_t start, int32_t step) {
    // Negative when T is longer than S: the loop then never runs and the answer is -1.
    const int32_t last = S.Length() - T.Length();
    // One loop serves both directions: k <= last ends a forward search, k >= 0 a backward one. For
    // "bc" in "abcabc" last is 4; from 0 upward the hit is 1, from 4 downward it is 4.
    for (int32_t k = start; k >= 0 && k <= last; k += step) {
        if (UnitsEqual(S.Data() + k, T.Data(), T.Length())) return k;
    }
    return -1;
}

// "This" and the (start, end) arguments of slice and substring: start as an
// integer, end likewise or NaN when it is undefined (up to the end). False
// when a conversion threw.
bool RangeArguments(CInstance* self, int argc, RValue* args, RValue* s, double* start, double* end) {
    // The order is this, start, end, and the first conversion that throws keeps the later ones
    // from running.
    if (JS_ThisString(self, s) != JS_OK || JS_ArgInteger(argc, args, 0, start) != JS_OK) return false;
    *end = std::nan("");
    // The test for undefined must come first: JS_ArgInteger would turn a missing end into 0 and
    // slice(2) would come out empty. It never yields NaN itself, so NaN can stand for "up to the
    // end".
    return JS_ArgIsUndefined(argc, args, 1) || JS_ArgInteger(argc, args, 1, end) == JS_OK;
}

// Case mapping: each code point through the table, written back as UTF-8.
void MapCase(RValue& result, CInstance* self, uint32_t (*map)(uint32_t)) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    const auto* p = reinterpret_cast<const unsigned char*>(JS_TextOf(s));
    const unsigned char* end = p + JS_TextLengthOf(s);
    JSTextBuilder out;
    // Just a first guess: a mapped character may need more bytes than its source, and the builder
    // then grows.
    out.Reserve(static_cast<size_t>(end - p));
    while (p < end) {
        // Decoding moves p on by at least one byte, which is what ends the loop. A malformed
        // four-byte sequence can decode to a value above 0x10FFFF; it bypasses the table and is
        // written back as it was decoded.
        const uint32_t cp = JS_DecodeUtf8(p, end);
        out.AppendCodePoint(cp <= 0x10FFFF ? map(cp) : cp);
    }
    out.Finish(&result);
}

// The push and pop enclose the creation of the function and must stay paired if an early exit is
// ever added.
void AddMember(ZKObjectBase* on, const char* name, ScriptRefNative body, double length, uint32_t attributes) {
    GCContext_Push(on);
    on->AddObject(name, JS_CreateNativeFunction(body, length, false), attributes);
    GCContext_Pop();
}

}  // namespace

// ---------------------------------------------------------------- wrappers

void JS_StringWrapperAttach(ZKObjectBase* wrapper, const char* text) {
    auto* units = new C_UTF16String(text);
    RValue* cell = wrapper->GetOrCreateVarByName(kUTF16Property);
    // Lets go of whatever the cell held before its kind and pointer are overwritten.
    cell->ReleaseAndClear();
    cell->kind = VALUE_PTR;
    // The pointer is stored as its CValueOwnedObject base. Readers must cast back through that
    // same base, since a direct cast from the untyped pointer could give another address. With the
    // owned flag the copy belongs to the cell.
    cell->ptr = static_cast<CValueOwnedObject*>(units);
    cell->flags = VALUE_FLAG_OWNED;
    // The hook also marks the object: JS_StringWrapperUnits knows a String wrapper by this
    // address.
    wrapper->m_GetOwnPropertyHook = reinterpret_cast<void*>(&JS_StringGetOwnProperty);
}

int32_t JS_StringWrapperUnits(ZKObjectBase* o) {
    // The hook's address is compared instead of the class name, so an object whose hook was
    // replaced no longer counts as a wrapper.
    if (!o || o->m_GetOwnPropertyHook != reinterpret_cast<void*>(&JS_StringGetOwnProperty)) return -1;
    const RValue* cell = o->FindVarByName(kUTF16Property);
    if (!cell || cell->Kind() != VALUE_PTR || !cell->ptr) return -1;
    return static_cast<C_UTF16String*>(static_cast<CValueOwnedObject*>(cell->ptr))->Length();
}

// Ordinary properties are looked up first; the characters are tried when that lookup leaves the
// value unset or undefined.
void JS_StringGetOwnProperty(ZKObjectBase* o, RValue* out, const char* name) {
    JS_DefaultGetOwnProperty(o, out, name);
    if (out->Kind() != VALUE_UNSET && out->Kind() != VALUE_UNDEFINED) return;
    // From here an early return reports "no such property" until the name has proved to be an
    // index.
    out->SetCleared();
    out->kind = VALUE_UNSET;
    // Only the canonical decimal text of an index names a character: "01"
    // and "-1" go on along the prototype chain.
    RValue key;
    SetStringValue(&key, name);
    RValue number;
    JS_ToNumber(&number, &key);
    // The name is turned into a number, made whole and non-negative, and written out again; just
    // an index survives the round trip. "7" gives "7", but "1.5" gives "1" and "abc" gives "0",
    // and neither equals its name.
    const double d = std::fabs(std::trunc(std::isnan(number.val) ? 0.0 : number.val));
    char digits[64];
    if (std::strcmp(JS_NumberToText(d, digits), name) != 0) return;
    out->SetCleared();
    const RValue* cell = o->FindVarByName(kUTF16Property);
    if (!cell || cell->Kind() != VALUE_PTR || !cell->ptr) return;
    auto* units = static_cast<C_UTF16String*>(static_cast<CValueOwnedObject*>(cell->ptr));
    // Compared as doubles, before the conversion to int32_t: a name such as "99999999999" would
    // not fit that type.
    if (d >= units->Length()) return;
    // The one-unit string stays with the wrapper: the lookup hands out a
    // bitwise copy that takes no reference.
    if (const RValue* c = units->CharacterAt(static_cast<int32_t>(d))) {
        out->v64 = c->v64;
        out->kind = c->kind;
        out->flags = JS_ATTR_ENUMERABLE;
    }
}

// ---------------------------------------------------------------- members

void JS_String_fromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    uint16_t small[64];
    // Up to 64 units live on the stack, which spares the usual short call an allocation.
    uint16_t* units = argc <= 64 ? small : new uint16_t[static_cast<size_t>(argc)];
    // Frees the heap buffer on each way out, including the return in the loop when a conversion
    // throws; the stack buffer is left alone.
    struct Free {
        uint16_t* p;
        uint16_t* small;
        ~Free() {
            if (p != small) delete[] p;
        }
    } release{units, small};
    for (int i = 0; i < argc; ++i) {
        RValue n;
        const int32_t status = JS_ToNumber(&n, &args[i]);
        if (status == JS_UNWINDING) return;
        // A conversion that fails without throwing counts as 0, like NaN and the infinities below.
        double d = status == JS_OK && n.Kind() == VALUE_REAL ? n.val : 0.0;
        if (!std::isfinite(d)) d = 0.0;
        // Wraps the number into 0 ... 65535. 65601 becomes 65, "A". fmod keeps the sign, so -1
        // stays -1 and the next line lifts it to 65535.
        double m = std::fmod(std::trunc(d), 65536.0);
        if (m < 0) m += 65536.0;
        units[i] = static_cast<uint16_t>(m);
    }
    // Surrogate pairs among the units are joined into one character, and a unit 0 ends the text:
    // the codes 65, 0, 66 give "A".
    JS_StringFromCharCodes(&result, units, argc);
}

// Serves as valueOf too. It accepts just String wrappers and throws a TypeError for anything else,
// without converting.
void JS_String_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = JS_SelfObject(self);
    if (!o || !o->m_ClassName || std::strcmp(o->m_ClassName, "String") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Strings never change in place: the result shares the wrapper's text
    // rather than copying it on every member call.
    const RValue* primitive = o->FindVarByName("[[PrimitiveValue]]");
    if (primitive && primitive->Kind() == VALUE_STRING) {
        result = *primitive;
        // The flags came from the property cell and say nothing about the value handed out.
        result.flags = 0;
    } else {
        SetStringValue(&result, "");
    }
}

void JS_String_charAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    double pos;
    if (JS_ArgInteger(argc, args, 0, &pos) != JS_OK) return;
    // Outside the text the unit is 0, and JS_StringFromCharCodes stops at a 0, so the result is
    // the empty string without a separate range test.
    const uint16_t unit = UTF8_CodeUnitAt(JS_TextOf(s), pos);
    JS_StringFromCharCodes(&result, &unit, 1);
}

void JS_String_charCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    double pos;
    if (JS_ArgInteger(argc, args, 0, &pos) != JS_OK) return;
    // The unit is found by decoding from the start of the text. That needs no UTF-16 copy, but the
    // cost grows with the position.
    JS_SetReal(&result, UTF8_CodeUnitAt(JS_TextOf(s), pos));
}

void JS_String_concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    JSTextBuilder out;
    out.Append(JS_TextOf(s), static_cast<size_t>(JS_TextLengthOf(s)));
    for (int i = 0; i < argc; ++i) {
        RValue t;
        // Arguments are converted in order. If one throws, result stays untouched and the builder
        // frees what was gathered.
        if (JS_ArgString(argc, args, i, &t) != JS_OK) return;
        out.Append(JS_TextOf(t), static_cast<size_t>(JS_TextLengthOf(t)));
    }
    out.Finish(&result);
}

void JS_String_indexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, t;
    if (JS_ThisString(self, &s) != JS_OK || JS_ArgString(argc, args, 0, &t) != JS_OK) return;
    double position = 0;
    if (argc >= 2 && JS_ArgInteger(argc, args, 1, &position) != JS_OK) return;
    Units S(s), T(t);
    if (S.Failed() || T.Failed()) return;
    const int32_t n = S.copy.Length(), m = T.copy.Length();
    // Clamping first makes the conversion to int32_t valid for infinities and huge positions too.
    const auto start = static_cast<int32_t>(Clamp(position, 0, n));
    // An empty T matches at the clamped start: "abc".indexOf("", 10) is 3. Otherwise a start too
    // close to the end for T to fit gives -1 at once.
    JS_SetReal(&result, m == 0 ? start : FindUnits(S.copy, T.copy, start, +1));
}

void JS_String_lastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, t;
    if (JS_ThisString(self, &s) != JS_OK || JS_ArgString(argc, args, 0, &t) != JS_OK) return;
    double pos = 0;
    if (argc >= 2 && JS_ArgInteger(argc, args, 1, &pos) != JS_OK) return;
    Units S(s), T(t);
    if (S.Failed() || T.Failed()) return;
    const int32_t n = S.copy.Length(), m = T.copy.Length();
    if (argc < 2) pos = n;
    // The last place where T still fits, or pos if that is smaller. For "bc" in "abcabc" without a
    // position it is 6 - 2 = 4, a hit; with position 3 the search steps down to 1. A T longer than
    // S makes it negative and skips the search.
    const double start = pos < n - m ? pos : n - m;
    double found = -1;
    if (start >= 0) found = m == 0 ? start : FindUnits(S.copy, T.copy, static_cast<int32_t>(start), -1);
    JS_SetReal(&result, found);
}

void JS_String_localeCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, t;
    if (JS_ThisString(self, &s) != JS_OK || JS_ArgString(argc, args, 0, &t) != JS_OK) return;
    // Read as unsigned, so that bytes from 0x80 up sort after ASCII instead of turning negative.
    const auto* a = reinterpret_cast<const unsigned char*>(JS_TextOf(s));
    const auto* b = reinterpret_cast<const unsigned char*>(JS_TextOf(t));
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the closing NUL. The result is the difference
    // of the two bytes, not just -1, 0 or 1: "a" against "c" gives -2, "ab" against "a" gives 98.
    JS_SetReal(&result, static_cast<double>(*a) - static_cast<double>(*b));
}

void JS_String_slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    double start, end;
    if (!RangeArguments(self, argc, args, &s, &start, &end)) return;
    Units S(s);
    if (S.Failed()) return;
    const double n = S.copy.Length();
    if (std::isnan(end)) end = n;
    // A negative position counts from the end. With 5 units, slice(-3, -1) runs from 2 to 4;
    // slice(4, 1) has its end before its start and gives the empty string.
    const double from = start < 0 ? Clamp(n + start, 0, n) : Clamp(start, 0, n);
    const double to = end < 0 ? Clamp(n + end, 0, n) : Clamp(end, 0, n);
    JS_StringFromUTF16Range(&result, S.copy.Data(), static_cast<int32_t>(from),
                            to > from ? static_cast<int32_t>(to - from) : 0);
}

void JS_String_substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    double start, end;
    if (!RangeArguments(self, argc, args, &s, &start, &end)) return;
    Units S(s);
    if (S.Failed()) return;
    const double n = S.copy.Length();
    if (std::isnan(end)) end = n;
    const double a = Clamp(start, 0, n), b = Clamp(end, 0, n);
    // Unlike slice, negative positions become 0 and reversed ends are swapped: substring(4, 1)
    // covers the same units as substring(1, 4).
    const double from = a < b ? a : b, to = a < b ? b : a;
    JS_StringFromUTF16Range(&result, S.copy.Data(), static_cast<int32_t>(from), static_cast<int32_t>(to - from));
}

void JS_String_toLowerCase(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    MapCase(result, self, Unicode_ToLower);
}

void JS_String_toUpperCase(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    MapCase(result, self, Unicode_ToUpper);
}

void JS_String_trim(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    const auto* begin = reinterpret_cast<const unsigned char*>(JS_TextOf(s));
    const unsigned char* end = begin + JS_TextLengthOf(s);
    const unsigned char* first = begin;
    while (first < end) {
        // Decodes through a copy of the pointer, so that first stays in front of the character
        // that ends the loop.
        const unsigned char* next = first;
        if (!JS_IsWhiteSpace(JS_DecodeUtf8(next, end))) break;
        first = next;
    }
    // The end of the last code point that is not white space.
    const unsigned char* last = first;
    // UTF-8 is decoded forward, so the end is found by walking the whole rest. Inner white space
    // is kept because a later character moves last past it: "  a b " gives first 2, last 5. Text
    // of white space alone leaves last at first, an empty result.
    for (const unsigned char* p = first; p < end;) {
        if (!JS_IsWhiteSpace(JS_DecodeUtf8(p, end))) last = p;
    }
    SetStringValueBytes(&result, reinterpret_cast<const char*>(first), static_cast<int32_t>(last - first));
}

// ---------------------------------------------------------------- set-up

void JS_InitStringLibrary(CScriptRef* string) {
    // Attributes 0: fromCharCode gets neither of the bits in kMember.
    AddMember(string, "fromCharCode", JS_String_fromCharCode, 1, 0);
    ZKObjectBase* p = JSRuntime.stringPrototype;
    const struct {
        const char* name;
        ScriptRefNative body;
        double length;
    } members[] = {
        {"toString", JS_String_toString, 0},       {"valueOf", JS_String_toString, 0},
        {"charAt", JS_String_charAt, 1},           {"charCodeAt", JS_String_charCodeAt, 1},
        {"concat", JS_String_concat, 1},           {"indexOf", JS_String_indexOf, 1},
        {"lastIndexOf", JS_String_lastIndexOf, 1}, {"localeCompare", JS_String_localeCompare, 1},
        {"match", JS_String_match, 1},             {"replace", JS_String_replace, 2},
        {"search", JS_String_search, 1},           {"slice", JS_String_slice, 2},
        {"split", JS_String_split, 2},             {"substring", JS_String_substring, 2},
        {"toLowerCase", JS_String_toLowerCase, 0}, {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", JS_String_toUpperCase, 0}, {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", JS_String_trim, 0},
    };
    for (const auto& m : members) AddMember(p, m.name, m.body, m.length, kMember);
    JS_InitRegExp();
}
