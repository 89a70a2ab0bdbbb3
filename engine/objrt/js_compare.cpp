// ==, ===, < and their relatives.
#include "engine/objrt/js_compare.h"

#include <cmath>
#include <cstring>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_runtime.h"

namespace {

// Compares two script values and reports the outcome as a bool or as 1.0 and 0.0 in a result
// value. Strict equality never converts an object or a string, while loose equality converts one
// operand at a time and calls itself until the kinds settle the matter. The ordering test first
// reduces both sides to primitives, then compares two strings by code point and everything else as
// numbers. Conversions can run into exceptions, so the converting comparisons return a status, and
// result is meaningful only with JS_OK.
bool IsNumericKind(uint32_t k) {
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

double AsDouble(const RValue* v) {
    switch (v->Kind()) {
        case VALUE_INT32:
            return v->v32;
        case VALUE_INT64:
            return static_cast<double>(v->v64);
        default:
            // Reals and bools both keep their value in val. Other kinds must not come here, as
            // nothing checks the kind.
            return v->val;
    }
}

const char* Text(const RValue* v) {
    return v->pString ? v->pString->Text() : "";
}

// One UTF-8 code point (one to four bytes, by the lead byte's bits).
uint32_t DecodeStep(const unsigned char*& p) {
    const uint32_t c = *p++;
    if (c < 0x80) return c;
    int extra;
    uint32_t cp;
    // The lead byte's bits choose the length. Bytes C3 A9 have bit 0x20 clear, so one more byte
    // follows: 0x03 shifted by 6, joined with 0x29, gives 0xE9.
    if (c & 0x20) {
        if (c & 0x10) {
            extra = 3;
            cp = c & 0x07;
        } else {
            extra = 2;
            cp = c & 0x0F;
        }
    } else {
        extra = 1;
        cp = c & 0x1F;
    }
    // Stops at the terminator, so a sequence cut short does not read past the end of the text.
    for (int i = 0; i < extra && *p; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A conversion of one operand of ==: status 1 throws the step's message.
int32_t Converted(int32_t status, const char* message) {
    // Only JS_FAILED gets a new TypeError; any other status passes through, so an exception
    // already unwinding is not replaced.
    if (status == JS_FAILED) {
        JS_ThrowTypeError(message);
        return JS_FAILED;
    }
    return status;
}

void SetEqual(RValue* result, bool equal) {
    // Writes val alone: the caller of JS_AbstractEquals has to supply a result whose kind is
    // already one read through val.
    result->val = equal ? 1.0 : 0.0;
}

}  // namespace

bool JS_StrictEquals(const RValue* l, const RValue* r) {
    const uint32_t lk = l->Kind();
    const uint32_t rk = r->Kind();
    // Beyond this test the kinds are the same unless both are numeric, so the string and object
    // cases may read r as they read l.
    if (lk != rk && !(IsNumericKind(lk) && IsNumericKind(rk))) return false;
    switch (lk) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            const double a = l->val;
            const double b = AsDouble(r);
            return !std::isnan(a) && !std::isnan(b) && a == b;
        }
        case VALUE_STRING:
            return std::strcmp(Text(l), Text(r)) == 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return l->pObj == r->pObj;
        default:
            return false;
    }
}

int32_t JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y) {
    const uint32_t xk = x->Kind();
    const uint32_t yk = y->Kind();
    if (xk == yk) {
        switch (xk) {
            case VALUE_REAL:
                SetEqual(result, !std::isnan(x->val) && !std::isnan(y->val) && x->val == y->val);
                break;
            case VALUE_STRING:
                SetEqual(result, std::strcmp(Text(x), Text(y)) == 0);
                break;
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                SetEqual(result, true);
                break;
            case VALUE_OBJECT:
                SetEqual(result, x->pObj == y->pObj);
                break;
            case VALUE_BOOL:
                SetEqual(result, x->val == y->val);
                break;
            default:
                SetEqual(result, false);
                break;
        }
        return JS_OK;
    }
    if ((xk == VALUE_UNDEFINED && yk == VALUE_NULL) || (xk == VALUE_NULL && yk == VALUE_UNDEFINED)) {
        SetEqual(result, true);
        return JS_OK;
    }
    // Lives in this frame for the whole recursive call, which receives a pointer to it.
    RValue converted;
    int32_t status;
    if (xk == VALUE_REAL && yk == VALUE_STRING) {
        status = Converted(JS_ToNumber(&converted, y), "Failed to convert right-hand-side of == to a number.");
        if (status != JS_OK) return status;
        return JS_AbstractEquals(result, x, &converted);
    }
    if (xk == VALUE_STRING && yk == VALUE_REAL) {
        status = Converted(JS_ToNumber(&converted, x), "Failed to convert left-hand-side of == to a number.");
        if (status != JS_OK) return status;
        return JS_AbstractEquals(result, &converted, y);
    }
    // Bools go before objects, so they are numbers by the time the other side is looked at: true
    // == "1" becomes 1 == "1", then 1 == 1, and gives 1.0.
    if (xk == VALUE_BOOL) {
        status = Converted(JS_ToNumber(&converted, x), "Failed to convert left-hand-side of == to a number.");
        if (status != JS_OK) return status;
        return JS_AbstractEquals(result, &converted, y);
    }
    if (yk == VALUE_BOOL) {
        status = Converted(JS_ToNumber(&converted, y), "Failed to convert right-hand-side of == to a number.");
        if (status != JS_OK) return status;
        return JS_AbstractEquals(result, x, &converted);
    }
    if ((xk == VALUE_REAL || xk == VALUE_STRING) && yk == VALUE_OBJECT) {
        status = Converted(F_JS_ToPrimitive(&converted, y, JS_HINT_DEFAULT),
                           "Failed to convert right-hand-side of == to a primitive.");
        if (status != JS_OK) return status;
        return JS_AbstractEquals(result, x, &converted);
    }
    if (xk == VALUE_OBJECT && (yk == VALUE_REAL || yk == VALUE_STRING)) {
        status = Converted(F_JS_ToPrimitive(&converted, x, JS_HINT_DEFAULT),
                           "Failed to convert left-hand-side of == to a primitive.");
        if (status != JS_OK) return status;
        return JS_AbstractEquals(result, &converted, y);
    }
    // Null against 0 ends here: null equals only null and undefined, and no step converts it.
    SetEqual(result, false);
    return JS_OK;
}

int32_t JS_AbstractRelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst) {
    result->ReleaseAndClear();
    result->kind = VALUE_REAL;
    RValue px;
    RValue py;
    // The two arrays are paired by position: leftFirst decides whose conversion, with its possible
    // side effects, runs first, while px still receives x and py still receives y.
    const RValue* order[2] = {leftFirst ? x : y, leftFirst ? y : x};
    RValue* into[2] = {leftFirst ? &px : &py, leftFirst ? &py : &px};
    for (int i = 0; i < 2; ++i) {
        const int32_t status = F_JS_ToPrimitive(into[i], order[i], JS_HINT_DEFAULT);
        if (status == JS_FAILED) {
            JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
            return JS_FAILED;
        }
        if (status != JS_OK) return status;
    }
    if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
        const char* a = Text(&px);
        const char* b = Text(&py);
        // Equal strings pass both prefix tests, so this one has to come first to give 0. "ab"
        // against "abc" fails here and passes the next test, giving 1.
        if (StartsWith(a, b)) {
            result->val = 0.0;
        } else if (StartsWith(b, a)) {
            result->val = 1.0;
        } else {
            // Code points decide, not UTF-16 units.
            const auto* pa = reinterpret_cast<const unsigned char*>(a);
            const auto* pb = reinterpret_cast<const unsigned char*>(b);
            uint32_t ca = 0;
            uint32_t cb = 0;
            while (*pa && *pb) {
                // U+FF5E sorts before U+1F600 this way; by UTF-16 units the surrogate D83D would
                // put the second one first.
                ca = DecodeStep(pa);
                cb = DecodeStep(pb);
                if (ca != cb) break;
            }
            result->val = ca < cb ? 1.0 : 0.0;
        }
        return JS_OK;
    }
    RValue nx;
    RValue ny;
    int32_t status = JS_ToNumber(&nx, &px);
    if (status != JS_OK) return status;
    status = JS_ToNumber(&ny, &py);
    if (status != JS_OK) return status;
    const double a = nx.val;
    const double b = ny.val;
    if (std::isnan(a) || std::isnan(b)) {
        // NaN gives undefined instead of 0, so a caller that negates the answer can tell "not
        // less" from "not comparable".
        result->kind = VALUE_UNDEFINED;
        result->val = 0.0;
        return JS_OK;
    }
    result->val = a < b ? 1.0 : 0.0;
    return JS_OK;
}
