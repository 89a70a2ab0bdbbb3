// The String members that match regular expressions (match, search, and the
// RegExp forms of replace and split) and the replacement builder that both
// forms of replace share.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_regexp.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"

namespace {

// Argument 0 as a RegExp: itself, or one made from it. False when making
// it threw or gave no object.
bool RegExpArgument(int argc, RValue* args, RValue* out) {
    // The caller's own RegExp is used, not a copy, so a match that writes "lastIndex" changes the
    // object the script holds.
    if (argc > 0 && JS_HasClass(&args[0], "RegExp")) {
        *out = args[0];
        return true;
    }
    RValue pattern;
    if (argc > 0) pattern = args[0];
    // One argument is passed even when the script gave none. An undefined pattern compiles as the
    // empty one, so "abc".search() finds a match at 0.
    JS_RegExpConstruct(*out, nullptr, nullptr, 1, &pattern);
    return !JS_Unwinding() && out->Kind() == VALUE_OBJECT && out->pObj;
}

template <typename Out>
void AppendPair(Out* out, const char* s, const int32_t* pair) {
    // A group that took no part has -1 as its start and adds nothing.
    if (pair[0] >= 0 && pair[1] >= pair[0]) out->Append(s + pair[0], static_cast<size_t>(pair[1] - pair[0]));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One match replaced by the template's text.
template <typename Out>
void ExpandTemplate(Out* out, const std::string& t, const char* s, int32_t length, const int32_t* pairs,
                    int32_t pairCount, bool dollarDigits) {
    // Copies the stretches between dollar signs whole and expands what follows each dollar. With
    // "ab" as group 1, "[$1$$]" becomes "[ab$]". Out is either the text builder or LengthCounter,
    // so the length check and the real build run the same code and cannot disagree.
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        const char* dollar = static_cast<const char*>(std::memchr(t.data() + i, '$', n - i));
        const size_t at = dollar ? static_cast<size_t>(dollar - t.data()) : n;
        out->Append(t.data() + i, at - i);
        if (at >= n) return;
        // A dollar sign as the template's last character stands for itself.
        if (at + 1 >= n) {
            out->Append("$", 1);
            return;
        }
        const char c = t[at + 1];
        i = at + 2;
        if (c == '$') {
            out->Append("$", 1);
        } else if (c == '&') {
            AppendPair(out, s, pairs);
        } else if (c == '`') {
            // The subject up to the match's start; the next case takes the subject from the
            // match's end. These two can add nearly the whole subject for one match, which is what
            // ResultFits guards against.
            out->Append(s, static_cast<size_t>(pairs[0]));
        } else if (c == '\'') {
            out->Append(s + pairs[1], static_cast<size_t>(length - pairs[1]));
        } else if (dollarDigits && IsDigit(c)) {
            // With 13 pairs "$12" names pair 12; with 5 pairs it is pair 1 followed by a literal
            // "2". "$0" gives the whole match, and a number with no pair adds nothing.
            int32_t number = c - '0';
            // Two digits name a pair only where at least ten pairs exist.
            if (pairCount >= 10 && i < n && IsDigit(t[i])) number = number * 10 + (t[i++] - '0');
            if (number < pairCount) AppendPair(out, s, pairs + 2 * number);
        } else {
            // A dollar sign before any other character is kept with that character. "$1" ends here
            // too when dollarDigits is off.
            out->Append(t.data() + at, 2);
        }
    }
}

// Adds up the bytes a template would append instead of appending them.
struct LengthCounter {
    // 64 bits wide, so that adding one more match's expansion to a total still under the limit
    // cannot wrap.
    uint64_t total = 0;
    void Append(const char*, size_t n) { total += n; }
};

// The length of the text-mode result, counted before any of it is built;
// false once it passes the largest string (the count stops there: every
// match adds at most the template's length times the subject's).
bool ResultFits(const std::string& t, const char* s, int32_t length, const JSMatchList& matches,
                bool dollarDigits) {
    // Follows the same walk as JS_BuildReplacement: gap, expansion, then the tail. Replacing each
    // "b" of "abcabc" by "xy" counts 1 + 2 + 2 + 2 + 1 = 8 bytes. The two walks have to stay in
    // step.
    LengthCounter count;
    int32_t copied = 0;
    for (size_t k = 0; k < matches.Count(); ++k) {
        const int32_t* pairs = matches.offsets.data() + 2 * matches.first[k];
        // Relies on the matches being in order and not overlapping; a match starting before the
        // previous end would turn this into a huge unsigned number.
        count.total += static_cast<uint64_t>(pairs[0] - copied);
        ExpandTemplate(&count, t, s, length, pairs, matches.pairs[k], dollarDigits);
        if (count.total >= JSTextBuilder::kMaxBytes) return false;
        copied = pairs[1];
    }
    count.total += static_cast<uint64_t>(length - copied);
    return count.total < JSTextBuilder::kMaxBytes;
}

// Returns an owned copy, as the RValue holding the text ends with this function. If the builder
// cannot finish, the text is empty.
std::string ValueText(const RValue* value) {
    JSTextBuilder b;
    b.AppendValueText(value);
    RValue text;
    if (!b.Finish(&text)) return std::string();
    return std::string(JS_TextOf(text), static_cast<size_t>(JS_TextLengthOf(text)));
}

}  // namespace

void JS_CheckReplaceValueKind(const RValue* v) {
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_UNSET:
            return;
        default:
            RuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(v->Kind()));
    }
}

int32_t JS_BuildReplacement(JSTextBuilder* out, bool functionMode, const RValue* replaceValue, const RValue& subject,
                            const JSMatchList& matches, bool dollarDigits) {
    const char* s = JS_TextOf(subject);
    const int32_t length = JS_TextLengthOf(subject);
    std::string tmpl;
    // The template is converted once, ahead of the matches. Function results cannot be measured in
    // advance, so the length check applies to text mode alone.
    if (!functionMode) {
        tmpl = ValueText(replaceValue);
        // "$`" on every one of 100,000 matches asks for gigabytes: refused
        // before a byte of it is built.
        if (!ResultFits(tmpl, s, length, matches, dollarDigits)) {
            JS_ThrowRangeError("NoMessage");
            return JS_UNWINDING;
        }
    }
    std::vector<RValue> args;
    int32_t copied = 0;  // end of what has been written of S
    for (size_t k = 0; k < matches.Count(); ++k) {
        const int32_t* pairs = matches.offsets.data() + 2 * matches.first[k];
        const int32_t pairCount = matches.pairs[k];
        out->Append(s + copied, static_cast<size_t>(pairs[0] - copied));
        if (functionMode) {
            // Reset for each match, so no value from the previous call stays behind. A match with
            // 2 pairs passes 4 arguments: the whole match, group 1, the start offset and the
            // subject.
            args.assign(static_cast<size_t>(pairCount) + 2, RValue());
            for (int32_t j = 0; j < pairCount; ++j) {
                const int32_t from = pairs[2 * j];
                SetStringValueBytes(&args[j], from >= 0 ? s + from : "", from >= 0 ? pairs[2 * j + 1] - from : 0);
            }
            args[pairCount] = RValue::Real(pairs[0]);
            args[pairCount + 1] = subject;
            RValue r;
            // The cast depends on functionMode being true only for a callable replaceValue, which
            // JS_RegExpReplace establishes with JS_IsCallable.
            if (JS_CallFunction(JSRuntime.global, &r, static_cast<CScriptRef*>(replaceValue->pObj), pairCount + 2,
                                args.data()) == JS_UNWINDING) {
                return JS_UNWINDING;
            }
            out->AppendValueText(&r);
        } else {
            ExpandTemplate(out, tmpl, s, length, pairs, pairCount, dollarDigits);
        }
        // The next gap begins where this match ended; after the loop the rest of the subject is
        // copied from here.
        copied = pairs[1];
    }
    out->Append(s + copied, static_cast<size_t>(length - copied));
    return JS_OK;
}

void JS_RegExpReplace(RValue* result, ZKObjectBase* r, const RValue& subject, const RValue* replaceValue) {
    bool global = false;
    if (!JS_RegExpFlag(r, "global", &global)) return;
    const bool functionMode = JS_IsCallable(replaceValue);
    if (!functionMode) {
        JS_CheckReplaceValueKind(replaceValue);
        // Only tests that a primitive can be converted, before any matching or write to
        // "lastIndex"; the text is dropped. An object is left to the conversion in ValueText.
        if (JS_IsPrimitiveKind(replaceValue->Kind())) {
            RValue text;
            if (JS_ToString(&text, replaceValue) == JS_FAILED) {
                JS_ThrowTypeError("NoMessage");
                return;
            }
        }
    }
    const char* s = JS_TextOf(subject);
    const int32_t length = JS_TextLengthOf(subject);
    JSRegExpMatcher m(r);
    JSMatchList matches;
    const RValue zero = RValue::Real(0);
    if (!global) {
        // Searches from 0 whatever "lastIndex" holds, then stores the match's end there, or 0 on a
        // miss. The throw flag is passed only after a match.
        const int32_t pairs = m.Exec(s, length, 0);
        const RValue last = RValue::Real(pairs > 0 ? m.End(0) : 0);
        JS_Put(r, &last, "lastIndex", pairs > 0);
        if (JS_Unwinding()) return;
        if (pairs > 0) matches.Add(m, pairs);
    } else {
        // Every match is kept, however many: the list grows.
        JS_Put(r, &zero, "lastIndex", false);
        // Covers the search loop and closes with this block, before a replacement function is
        // called, so matching done by that function does not draw on this budget.
        JSRegExpWork work(length);
        int32_t start = 0;
        while (start >= 0 && start <= length) {
            const int32_t pairs = m.Exec(s, length, start);
            if (pairs < 0) break;
            matches.Add(m, pairs);
            const int32_t end = m.End(0);
            // Each match leaves "lastIndex" at its end; a read-only one
            // makes the replace a TypeError.
            const RValue last = RValue::Real(end);
            JS_Put(r, &last, "lastIndex", true);
            if (JS_Unwinding()) return;
            // An empty match where the search started moves on one byte.
            start = end == start ? end + 1 : end;
        }
        // Running out of budget leaves the loop through the same break as a miss; without this
        // check a partly replaced string would be returned.
        if (work.ThrowIfExhausted()) return;
        // The search ends with a step that finds nothing, which leaves 0.
        JS_Put(r, &zero, "lastIndex", false);
    }
    // With nothing to replace, the subject itself is the result, and an object given as
    // replacement is not converted to text.
    if (matches.Count() == 0) {
        *result = subject;
        return;
    }
    JSTextBuilder out;
    out.Reserve(static_cast<size_t>(length));
    // On failure an error is already pending and result is left alone.
    if (JS_BuildReplacement(&out, functionMode, replaceValue, subject, matches, true) != JS_OK) return;
    out.Finish(result);
}

void JS_RegExpSplit(ZKObjectBase* store, ZKObjectBase* r, const RValue& subject, uint32_t limit) {
    const char* s = JS_TextOf(subject);
    const int32_t length = JS_TextLengthOf(subject);
    JSRegExpMatcher m(r);
    // Adds one piece at the end of the store. False means the element could not be stored or the
    // limit is now reached, and the split stops there. A group that took no part adds an empty
    // string.
    auto append = [&](int32_t from, int32_t to) {
        RValue piece;
        SetStringValueBytes(&piece, from >= 0 ? s + from : "", from >= 0 && to > from ? to - from : 0);
        return JS_ArraySetElement(store, JS_StoreLength(store), &piece) && JS_StoreLength(store) < limit;
    };
    if (length == 0) {
        // An empty subject gives no pieces if the pattern matches it and one empty piece if not:
        // "".split(/a/) has one element.
        if (m.Exec(s, 0, 0) < 0) append(0, 0);
        return;
    }
    JSRegExpWork work(length);
    // p is where the current piece begins, q where the next search starts. They differ after an
    // empty match has been stepped over.
    int32_t p = 0, q = 0;
    while (q < length) {
        const int32_t pairs = m.Exec(s, length, q);
        // No match from q on means none further along either.
        if (pairs < 0) break;
        const int32_t e = m.End(0);
        // A match ending where the piece begins would split off nothing, so the search moves on a
        // byte. The empty pattern on "ab" is skipped at 0, cuts "a" at 1, is skipped at 1, and "b"
        // remains as the tail.
        if (e == p) {
            q = m.Start(0) + 1;
            continue;
        }
        if (!append(p, m.Start(0))) return;
        // Groups go in between the pieces: "a1b" split by /(\d)/ gives "a", "1", "b". The limit
        // counts them too.
        for (int32_t j = 1; j < pairs; ++j) {
            if (!append(m.Start(j), m.End(j))) return;
        }
        p = e;
        q = p;
    }
    // Comes before the tail is added, since an exhausted exec also left the loop as a miss.
    if (work.ThrowIfExhausted()) return;
    // The tail is added even when empty, so "a," split by /,/ gives "a" and "".
    append(p, length);
}

void JS_String_search(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, r;
    if (JS_ThisString(self, &s) != JS_OK) return;
    // Set before the pattern is handled, so a miss needs no further step.
    JS_SetReal(&result, -1);
    if (!RegExpArgument(argc, args, &r)) return;
    JSRegExpMatcher m(r.pObj);
    // Searches from 0 and neither reads nor writes "lastIndex", even for a global RegExp.
    if (m.Exec(JS_TextOf(s), JS_TextLengthOf(s), 0, JSExecErrorText::Unknown) > 0) JS_SetReal(&result, m.Start(0));
}

void JS_String_match(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, r;
    if (JS_ThisString(self, &s) != JS_OK || !RegExpArgument(argc, args, &r)) return;
    ZKObjectBase* regexp = r.pObj;
    bool global = false;
    if (!JS_RegExpFlag(regexp, "global", &global)) return;
    auto* thisRegExp = reinterpret_cast<CInstance*>(regexp);
    if (!global) {
        // Without the global flag the result is exec's own: the array with groups, "index" and
        // "input", or null.
        JS_RegExpExec(result, thisRegExp, thisRegExp, 1, &s);
        return;
    }
    const RValue zero = RValue::Real(0);
    // Each exec below starts from "lastIndex", so a position left by earlier use has to be cleared
    // first.
    JS_Put(regexp, &zero, "lastIndex", false);
    RValue list;
    ZKObjectBase* store = JS_NewArray(&list, 0);
    int32_t previous = 0;
    // JS_RegExpExec makes a new matcher on each pass, but they all find this scope through
    // JSRegExpWork::Current and share its budget.
    JSRegExpWork work(JS_TextLengthOf(s));
    for (;;) {
        RValue found;
        JS_RegExpExec(found, thisRegExp, thisRegExp, 1, &s);
        // Must come before the null test: an exhausted exec also returns null, and the list so far
        // would pass for the complete result.
        if (JS_Unwinding() || work.ThrowIfExhausted()) return;
        if (found.Kind() != VALUE_OBJECT) break;
        RValue last;
        if (JS_Get(regexp, &last, "lastIndex") == JS_UNWINDING) return;
        const int32_t now = last.Kind() == VALUE_UNSET ? 0 : ValueToInt32(&last);
        if (now == previous) {
            const RValue next = RValue::Real(static_cast<double>(now) + 1);
            JS_Put(regexp, &next, "lastIndex", false);
            previous = now + 1;
        } else {
            previous = now;
        }
        RValue element;
        // Only element 0, the whole match, is kept; groups do not appear in a global result.
        const RValue key = RValue::Real(0);
        JS_ArrayGetElement(&found, &key, &element);
        if (!JS_ArraySetElement(store, JS_StoreLength(store), &element)) return;
    }
    // No match at all gives null, not an empty array.
    if (JS_StoreLength(store) == 0) {
        result.ReleaseAndClear();
        result.kind = VALUE_NULL;
    } else {
        result = list;
    }
}
