// String.prototype split and replace: the plain-string forms, working on the
// bytes of the UTF-8 text, and the hand-over to the RegExp forms.
#include <cmath>
#include <cstring>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_regexp.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"

namespace {

// split's limit: all elements when absent or undefined; otherwise the
// number truncated toward zero modulo 2^32 (zero, NaN and infinities 0).
bool SplitLimit(int argc, RValue* args, uint32_t* limit) {
    *limit = 0xFFFFFFFFu;
    // A missing argument is caught here too, so args[1] below is read just when it exists.
    if (JS_ArgIsUndefined(argc, args, 1)) return true;
    RValue n;
    const int32_t status = JS_ToNumber(&n, &args[1]);
    if (status == JS_UNWINDING) return false;
    const double d = status == JS_OK && n.Kind() == VALUE_REAL ? n.val : 0.0;
    // Must come before fmod, which gives NaN for an infinity; NaN has no valid conversion to
    // uint32_t.
    if (!std::isfinite(d)) {
        *limit = 0;
        return true;
    }
    // 4294967298 becomes 2. -1 stays -1 under fmod and is lifted to 4294967295, in effect no
    // limit.
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    *limit = static_cast<uint32_t>(m);
    return true;
}

// Appends S[from, to) to the Array; false once the Array holds limit
// elements (or memory ran out).
bool AppendPiece(ZKObjectBase* store, const char* s, int32_t from, int32_t to, uint32_t limit) {
    RValue piece;
    SetStringValueBytes(&piece, s + from, to - from);
    // The piece is stored before the length is compared, so limit must be at least 1 on entry;
    // split returns early for 0. Storing at the current length appends.
    return JS_ArraySetElement(store, JS_StoreLength(store), &piece) && JS_StoreLength(store) < limit;
}

}  // namespace

void JS_String_split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    uint32_t limit;
    // The limit is converted before the separator, an order that scripts can observe when both
    // conversions run their code.
    if (!SplitLimit(argc, args, &limit)) return;
    RValue array;
    ZKObjectBase* store = JS_NewArray(&array, 0);
    if (JS_ArgIsUndefined(argc, args, 0)) {
        JS_ArraySetElement(store, 0, &s);
        result = array;
        return;
    }
    if (JS_HasClass(&args[0], "RegExp")) {
        if (limit > 0) JS_RegExpSplit(store, args[0].pObj, s, limit);
        // While an exception is under way result is left as it was, and the partly filled Array is
        // dropped with its local value.
        if (!JS_Unwinding()) result = array;
        return;
    }
    RValue separator;
    if (JS_ArgString(argc, args, 0, &separator) != JS_OK) return;
    // result now refers to the same Array as store, so the pieces added below appear in it and
    // each return from here on is complete.
    result = array;
    if (limit == 0) return;
    const char* text = JS_TextOf(s);
    const int32_t length = JS_TextLengthOf(s);
    const char* r = JS_TextOf(separator);
    const int32_t rLength = JS_TextLengthOf(separator);
    // The empty text gives one empty piece for a non-empty separator, but no piece at all for an
    // empty one.
    if (length == 0) {
        if (rLength > 0) JS_ArraySetElement(store, 0, &s);
        return;
    }
    // p is where the current piece begins, q where the search goes on. "a,b" has its hit at 1:
    // piece [0, 1), then p = q = 2, and the rest [2, 3) is added after the loop.
    int32_t p = 0, q = 0;
    while (q < length) {
        const void* hit = memmem(text + q, static_cast<size_t>(length - q), r, static_cast<size_t>(rLength));
        if (!hit) break;
        const auto f = static_cast<int32_t>(static_cast<const char*>(hit) - text);
        const int32_t e = f + rLength;
        // f is never below p, so this happens just with an empty separator.
        if (e == p) {
            // An empty match where the last piece ended: look one byte on.
            q = f + 1;
            continue;
        }
        // With the limit reached, the rest of the text must not be added as one more piece.
        if (!AppendPiece(store, text, p, f, limit)) return;
        p = e;
        q = p;
    }
    // The rest may be empty: "a," ends with an empty piece.
    AppendPiece(store, text, p, length, limit);
}

void JS_String_replace(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (JS_ThisString(self, &s) != JS_OK) return;
    const RValue undefined;
    const RValue* replaceValue = argc > 1 ? &args[1] : &undefined;
    if (argc > 0 && JS_HasClass(&args[0], "RegExp")) {
        JS_RegExpReplace(&result, args[0].pObj, s, replaceValue);
        return;
    }
    RValue t;
    if (JS_ArgString(argc, args, 0, &t) != JS_OK) return;
    const char* text = JS_TextOf(s);
    const char* found = UTF8_FindSubstring(text, JS_TextOf(t));
    if (!found) {
        // Returns before the replacement is looked at, so without a match its conversion never
        // runs.
        result = s;
        return;
    }
    const bool functionMode = JS_IsCallable(replaceValue);
    RValue tmpl;
    if (!functionMode) {
        JS_CheckReplaceValueKind(replaceValue);
        if (JS_ArgString(argc, args, 1, &tmpl) != JS_OK) return;
    }
    // Presents the plain hit as a match without groups, so that JS_BuildReplacement can work from
    // it: one pair of byte offsets. "l" in "hello" gives {2, 3}. There is no loop; one occurrence
    // is replaced.
    JSMatchList match;
    const auto pos = static_cast<int32_t>(found - text);
    match.first.push_back(0);
    match.pairs.push_back(1);
    match.offsets = {pos, pos + JS_TextLengthOf(t)};
    JSTextBuilder out;
    out.Reserve(static_cast<size_t>(JS_TextLengthOf(s)));
    if (JS_BuildReplacement(&out, functionMode, functionMode ? replaceValue : &tmpl, s, match, false) != JS_OK) {
        return;
    }
    out.Finish(&result);
}
