// RegExp objects: construction with its flag and conversion errors, exec,
// test and toString, and the matcher over PCRE that every matching member
// uses.
#include "engine/objrt/js_lib_regexp.h"

#include <pcre.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_name_slots.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"

namespace {

// Script may overwrite or delete what is added with these attributes: the prototype's functions
// and the constructor's prototype record.
constexpr uint32_t kMember = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
constexpr int kCompileOptions = PCRE_JAVASCRIPT_COMPAT;

// PCRE matches by recursing on the C stack, one frame of about 500 bytes
// per level in the library as built, and its own default limit is far
// beyond any stack: /(a|b)*c/ on ten thousand letters would overflow an
// 8 MiB stack. Each match is therefore limited to the levels the rest of
// this thread's stack holds (1 KiB assumed per level, a margin kept for the
// callers above); past it the match fails with an error, not a crash.
constexpr uintptr_t kStackMargin = 256 * 1024;
constexpr uintptr_t kBytesPerLevel = 1024;
// The floor RecursionLimit falls back to when the stack's bounds are unknown or the margin is
// already used up, so that a simple pattern can still match there.
constexpr unsigned long kFewestLevels = 100;

// The lowest address of this thread's stack, looked up on the thread's first call and kept in a
// thread_local. A failed lookup is kept as 0, which RecursionLimit takes to mean unknown.
uintptr_t StackLow() {
    static thread_local uintptr_t low = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return uintptr_t{0};
        void* address = nullptr;
        size_t size = 0;
        pthread_attr_getstack(&attributes, &address, &size);
        // pthread_getattr_np may allocate inside the attribute object, so it has to be destroyed
        // once it has been filled.
        pthread_attr_destroy(&attributes);
        return reinterpret_cast<uintptr_t>(address);
    }();
    return low;
}

// Turns the stack left below the current frame into PCRE levels. With an 8 MiB stack of which 1
// MiB is in use, 7168 KiB remain; less the 256 KiB margin that gives 6912 levels.
unsigned long RecursionLimit() {
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t low = StackLow();
    // Has to come before the subtraction below: the addresses are unsigned, so a frame inside the
    // margin would wrap round to an enormous limit.
    if (low == 0 || here <= low + kStackMargin) return kFewestLevels;
    const unsigned long levels = (here - low - kStackMargin) / kBytesPerLevel;
    return levels > kFewestLevels ? levels : kFewestLevels;
}

// Reports to the console and raises no script error; Exec then returns -1, so the script sees a
// failed match. The recursion limit has no case here and takes the default text.
void PrintExecError(int code, JSExecErrorText text) {
    const char* message;
    switch (code) {
        case PCRE_ERROR_NOMEMORY: message = "PCRE_ERROR_NOMEMORY error\n"; break;
        case PCRE_ERROR_UNKNOWN_NODE: message = "PCRE_ERROR_UNKNOWN_NODE error\n"; break;
        case PCRE_ERROR_BADMAGIC: message = "PCRE_ERROR_BADMAGIC error\n"; break;
        case PCRE_ERROR_BADOPTION: message = "PCRE_ERROR_BADOPTION error\n"; break;
        case PCRE_ERROR_NULL: message = "PCRE_ERROR_NULL error\n"; break;
        default: message = text == JSExecErrorText::Unknown ? "unknown error\n" : "unkown error\n"; break;
    }
    DebugConsole.Output("%s", message);
}


// The names every exec reads and writes on its RegExp and its result.
JSNameSlot g_global{"global"};
JSNameSlot g_lastIndex{"lastIndex"};
JSNameSlot g_index{"index"};
JSNameSlot g_input{"input"};

void PutLastIndex(ZKObjectBase* r, double value, bool throwFlag) {
    const RValue v = RValue::Real(value);
    JS_PutKnown(r, &v, &g_lastIndex, throwFlag);
}

// Compares the class name's text, not its pointer. An absent object or another class raises the
// TypeError here, so a caller has only to return on false.
bool IsRegExpSelf(CInstance* self) {
    ZKObjectBase* o = JS_SelfObject(self);
    if (o && o->m_ClassName && std::strcmp(o->m_ClassName, "RegExp") == 0) return true;
    JS_ThrowTypeError("NoMessage");
    return false;
}

// exec's subject: argument 0 as a string.
bool SubjectOf(int argc, RValue* args, RValue* out) {
    const RValue undefined;
    // Three outcomes: JS_FAILED has raised nothing yet, so the TypeError is thrown below;
    // JS_UNWINDING means the conversion itself threw; both come back as false.
    const int32_t status = JS_ToString(out, argc > 0 ? &args[0] : &undefined);
    if (status == JS_FAILED) JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return status == JS_OK;
}

// Where exec starts: "lastIndex" when the RegExp is global, else 0. False
// when a read threw.
bool ExecStart(ZKObjectBase* r, int32_t* start) {
    RValue flag;
    if (JS_GetKnown(r, &flag, &g_global) == JS_UNWINDING) return false;
    // RegExp.prototype, and a RegExp made some other way, may lack it.
    const bool global = flag.Kind() != VALUE_UNSET && JS_ToBoolean(&flag);
    *start = 0;
    // "lastIndex" is not even read for a RegExp that is not global, so whatever it holds has no
    // effect on the search.
    if (!global) return true;
    RValue last;
    if (JS_GetKnown(r, &last, &g_lastIndex) == JS_UNWINDING) return false;
    *start = last.Kind() == VALUE_UNSET ? 0 : GetArgInt32(&last, 0);
    // The start may be negative or past the end of the subject, since script can write
    // "lastIndex"; exec and test check the range before they match.
    return true;
}

void MakeNull(RValue* out) {
    out->ReleaseAndClear();
    out->kind = VALUE_NULL;
}

}  // namespace

// A read that throws leaves *out as it was, so callers set their bool beforehand and return on
// false.
bool JS_RegExpFlag(ZKObjectBase* r, const char* name, bool* out) {
    RValue v;
    if (JS_Get(r, &v, name) == JS_UNWINDING) return false;
    // RegExp.prototype, and a RegExp made some other way, may lack it.
    *out = v.Kind() != VALUE_UNSET && JS_ToBoolean(&v);
    return true;
}

// ---------------------------------------------------------------- matcher

JSRegExpMatcher::JSRegExpMatcher(ZKObjectBase* regexp)
    : m_code(regexp ? regexp->m_RegexHandles[0] : nullptr), m_study(regexp ? regexp->m_RegexHandles[1] : nullptr) {
    // Stays 0 without a compiled pattern or when the query fails; the vector then has room for the
    // whole match alone.
    int captures = 0;
    if (m_code && pcre_fullinfo(static_cast<pcre*>(m_code), static_cast<pcre_extra*>(m_study), PCRE_INFO_CAPTURECOUNT,
                                &captures) == 0) {
        m_captures = captures;
    }
    // Room for every pair, plus the third that PCRE uses as work space.
    m_vectorSize = (m_captures + 1) * 3;
    // The inline array's 99 ints serve the whole match and 32 groups: (32 + 1) * 3. A pattern with
    // 33 groups needs 102 and goes to the heap.
    if (m_vectorSize <= static_cast<int>(sizeof m_inline / sizeof m_inline[0])) {
        m_offsets = m_inline;
    } else {
        m_heap.assign(static_cast<size_t>(m_vectorSize), -1);
        m_offsets = m_heap.data();
    }
    // A copy, so that the limits set below do not alter the block the RegExp holds. It still
    // points at the RegExp's study data, so the RegExp must outlive the matcher. With no study
    // data m_extra stays zeroed.
    if (m_study) m_extra = *static_cast<pcre_extra*>(m_study);
    // PCRE reads a field of this block only when its flag is set; without the flag the limit below
    // would be ignored.
    m_extra.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    // Measured from the stack depth at construction. A matcher used from a much deeper call would
    // have less stack than this limit assumes.
    m_extra.match_limit_recursion = RecursionLimit();
}

// ---------------------------------------------------------------- work scope

namespace {

// The budget of one operation, in PCRE match steps: as many as one exec may
// take by PCRE's own default limit, plus this many per subject byte (a
// global search over plain text takes a few steps per byte it passes).
constexpr uint64_t kWorkBase = 10000000;
constexpr uint64_t kWorkPerByte = 512;
// The first limit an exec is tried with; most matches need far fewer steps.
constexpr uint64_t kFirstTry = 256;

// The innermost open scope of this thread, or null when none is open. Being per thread, it needs
// no lock.
thread_local JSRegExpWork* t_work = nullptr;

}  // namespace

// A subject of 1000 bytes gets 10,000,000 + 512,000 = 10,512,000 steps. A negative length counts
// as 0. The scope open until now is remembered in m_outer before this one takes its place.
JSRegExpWork::JSRegExpWork(int32_t subjectLength)
    : m_remaining(kWorkBase + kWorkPerByte * static_cast<uint64_t>(subjectLength > 0 ? subjectLength : 0)),
      m_outer(t_work) {
    t_work = this;
}

JSRegExpWork::~JSRegExpWork() {
    // Correct only when scopes end in the reverse order of their opening, as local variables do.
    // Steps spent in an inner scope are not charged to the outer one.
    t_work = m_outer;
}

JSRegExpWork* JSRegExpWork::Current() {
    return t_work;
}

// An exec that runs out of budget looks like an ordinary miss, so an operation must call this
// after its matching and before it uses what was found.
bool JSRegExpWork::ThrowIfExhausted() const {
    if (!m_exhausted) return false;
    JS_ThrowRangeError("NoMessage");
    return true;
}

// PCRE does not report how many steps it took, so a try is charged in full and a failed one starts
// again from the beginning. A match that succeeds on the third try costs 256 + 2048 + 16384 =
// 18688 steps.
int JSRegExpMatcher::ExecCounted(JSRegExpWork* work, const char* subject, int32_t length, int32_t start) {
    // Once the scope is exhausted, further execs in it end at once without entering PCRE.
    if (work->m_exhausted) return PCRE_ERROR_NOMATCH;
    // The match limit goes into a copy, so m_extra keeps the recursion limit alone for execs
    // outside a scope.
    pcre_extra extra = m_extra;
    extra.flags |= PCRE_EXTRA_MATCH_LIMIT;
    uint64_t limit = kFirstTry;
    for (;;) {
        // Capping the limit at what is left keeps the unsigned subtraction below from wrapping.
        limit = std::min(limit, work->m_remaining);
        extra.match_limit = static_cast<unsigned long>(limit);
        const int rc = pcre_exec(static_cast<pcre*>(m_code), &extra, subject, length, start, 0, m_offsets,
                                 m_vectorSize);
        // Charged before the outcome is looked at, so matches and misses pay as well as tries that
        // hit the limit.
        work->m_remaining -= limit;
        if (rc != PCRE_ERROR_MATCHLIMIT) return rc;
        if (work->m_remaining == 0) {
            // Reported as no match so that Exec prints nothing; the flag carries the real reason
            // to ThrowIfExhausted.
            work->m_exhausted = true;
            return PCRE_ERROR_NOMATCH;
        }
        limit *= 8;
    }
}

int32_t JSRegExpMatcher::Exec(const char* subject, int32_t length, int32_t start, JSExecErrorText text) {
    // With no scope open, the exec runs once under PCRE's own default match limit and this
    // matcher's recursion limit.
    JSRegExpWork* work = JSRegExpWork::Current();
    const int rc = work ? ExecCounted(work, subject, length, start)
                        : pcre_exec(static_cast<pcre*>(m_code), &m_extra, subject, length, start, 0, m_offsets,
                                    m_vectorSize);
    if (rc > 0) return rc;
    // The vector always has room for every pair, so 0 (an over-full
    // vector) cannot come back; were it to, every pair it holds counts.
    if (rc == 0) return m_vectorSize / 3;
    // A plain miss is silent. Other failures, such as reaching the recursion limit, print their
    // text, and both return the same -1.
    if (rc != PCRE_ERROR_NOMATCH) PrintExecError(rc, text);
    return -1;
}

// Copies the offsets, because the matcher's next Exec overwrites its vector. An entry in first
// counts pairs, not ints: after one match with 3 pairs, six ints are stored and the next match's
// entry is 3, so its offsets begin at 2 * 3.
void JSMatchList::Add(const JSRegExpMatcher& m, int32_t pairCount) {
    first.push_back(static_cast<int32_t>(offsets.size() / 2));
    pairs.push_back(pairCount);
    for (int32_t i = 0; i < pairCount; ++i) {
        offsets.push_back(m.Start(i));
        offsets.push_back(m.End(i));
    }
}

// ---------------------------------------------------------------- construction

void JS_RegExpConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The steps that can throw come before the object is made: arguments to text, flags checked,
    // pattern compiled. An early return therefore leaves result untouched.
    const RValue undefined;
    const RValue* pattern = argc > 0 ? &args[0] : &undefined;
    const RValue* flags = argc > 1 ? &args[1] : &undefined;
    std::string source, flagText;
    bool haveFlags = false;
    if (pattern->Kind() == VALUE_UNDEFINED) {
        // The empty pattern.
    } else if (JS_HasClass(pattern, "RegExp")) {
        if (flags->Kind() != VALUE_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return;
        }
        ZKObjectBase* r = pattern->pObj;
        RValue s;
        // Source and flags are read back as properties and compiled afresh, so the copy owns its
        // own handles and the two objects can be released independently.
        if (JS_Get(r, &s, "source") == JS_UNWINDING) return;
        RValue text;
        if (JS_ToString(&text, &s) == JS_UNWINDING) return;
        source = JS_TextOf(text);
        bool g = false, i = false, m = false;
        if (!JS_RegExpFlag(r, "global", &g) || !JS_RegExpFlag(r, "ignoreCase", &i) || !JS_RegExpFlag(r, "multiline", &m)) return;
        // Rebuilt as text, for example "gm", so that the copy goes through the same flag parsing
        // as a flags argument.
        flagText = std::string(g ? "g" : "") + (i ? "i" : "") + (m ? "m" : "");
        haveFlags = true;
    } else {
        RValue text;
        const int32_t status = JS_ToString(&text, pattern);
        if (status == JS_UNWINDING) return;
        // Unlike JS_UNWINDING, this status means no error has been raised yet.
        if (status == JS_FAILED) {
            JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
            return;
        }
        source = JS_TextOf(text);
    }
    if (!haveFlags && flags->Kind() != VALUE_UNDEFINED) {
        RValue text;
        const int32_t status = JS_ToString(&text, flags);
        if (status == JS_UNWINDING) return;
        if (status == JS_FAILED) {
            JS_ThrowTypeError("Could not convert flags argument to a string in new RegExp");
            return;
        }
        flagText = JS_TextOf(text);
    }
    bool global = false, ignoreCase = false, multiline = false;
    for (char c : flagText) {
        bool* flag = c == 'g' ? &global : c == 'i' ? &ignoreCase : c == 'm' ? &multiline : nullptr;
        // An unknown letter gives a null pointer, tested before it is read; a flag already set
        // means a repeat. So "gig" fails at its second g, and "x" fails at once.
        if (!flag || *flag) {
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return;
        }
        *flag = true;
    }
    // The global flag has no PCRE option: it lives only as a property, which exec and the String
    // members consult.
    const int options = kCompileOptions | (ignoreCase ? PCRE_CASELESS : 0) | (multiline ? PCRE_MULTILINE : 0);
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* code = pcre_compile(source.c_str(), options, &error, &errorOffset, nullptr);
    if (!code) {
        JS_ThrowSyntaxError(error ? error : "NoMessage");
        return;
    }
    const char* studyError = nullptr;
    // May be null when studying finds nothing useful; the matcher accepts that.
    pcre_extra* study = pcre_study(code, 0, &studyError);

    ZKObjectBase* r = JS_NewObject();
    JS_SetObjectValue(&result, r);
    r->m_ClassName = "RegExp";
    r->m_Prototype = JSRuntime.regExpPrototype;
    // JSRegExpMatcher reads the handles in this order: compiled pattern in 0, study data in 1.
    r->m_RegexHandles[0] = code;
    r->m_RegexHandles[1] = study;
    GCContext_Push(r);
    r->AddString("source", source.c_str(), 0);
    r->AddBool("global", global, 0);
    r->AddBool("ignoreCase", ignoreCase, 0);
    r->AddBool("multiline", multiline, 0);
    // The one writable property of the five, because each exec stores its end position or 0 here.
    r->AddReal("lastIndex", 0, JS_ATTR_WRITABLE);
    GCContext_Pop();
}

// ---------------------------------------------------------------- members

void JS_RegExpExec(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (!IsRegExpSelf(self)) return;
    ZKObjectBase* r = JS_SelfObject(self);
    RValue s;
    int32_t i = 0;
    // The subject is converted before "lastIndex" is read: converting an object can run script,
    // and that script may change "lastIndex".
    if (!SubjectOf(argc, args, &s) || !ExecStart(r, &i)) return;
    const char* text = JS_TextOf(s);
    const int32_t length = JS_TextLengthOf(s);
    JSRegExpMatcher m(r);
    // A start equal to the length is allowed, since an empty match can lie at the very end. With
    // "lastIndex" 7 on a 5-byte subject the exec is a miss without calling PCRE.
    const int32_t pairs = i < 0 || i > length ? -1 : m.Exec(text, length, i);
    // A miss, an error or an out-of-range start rewinds "lastIndex" to 0, without the throw flag.
    if (pairs < 0) {
        PutLastIndex(r, 0, false);
        MakeNull(&result);
        return;
    }
    PutLastIndex(r, m.End(0), true);
    // The array has an element for every group of the pattern, while pairs stops at the last group
    // that took part. For /(a)|(b)|(c)/ on "a", pairs is 2 and count is 4.
    const auto count = static_cast<uint32_t>(m.CaptureCount() + 1);
    ZKObjectBase* store = JS_NewArray(&result, count);
    ZKObjectBase* a = result.pObj;
    GCContext_Push(a);
    // The new store has room for every element up to its eager limit: those
    // records take their texts as they are made.
    const uint32_t placed = std::min(count, JS_StoreCapacity(store));
    for (uint32_t j = 0; j < count; ++j) {
        RValue element;
        // A skipped group below the highest matched one becomes an empty string; elements from
        // pairs on keep the default value. For /(a)|(b)/ on "b", element 1 is "" and element 2 is
        // "b".
        if (j < static_cast<uint32_t>(pairs)) {
            const int32_t from = m.Start(static_cast<int32_t>(j));
            SetStringValueBytes(&element, from >= 0 ? text + from : "",
                                from >= 0 ? m.End(static_cast<int32_t>(j)) - from : 0);
        }
        if (j < placed) {
            JS_StorePlace(store, j, &element, JS_ELEMENT_ATTRIBUTES);
        } else {
            JS_ArraySetElement(store, j, &element);
        }
    }
    // Makes sure the array's length covers all count elements, however they were stored above.
    if (JS_StoreLength(store) < count) JS_StoreSetRawLength(store, count);
    const RValue index = RValue::Real(m.Start(0));
    JS_AddOwnBySlot(a, &g_index, &index, JS_ATTR_ALL);
    // "input" is the converted subject, not the argument as it was passed.
    JS_AddOwnBySlot(a, &g_input, &s, JS_ATTR_ALL);
    GCContext_Pop();
}

void JS_RegExpTest(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (!IsRegExpSelf(self)) return;
    ZKObjectBase* r = JS_SelfObject(self);
    RValue s;
    int32_t i = 0;
    if (!SubjectOf(argc, args, &s) || !ExecStart(r, &i)) return;
    const int32_t length = JS_TextLengthOf(s);
    JSRegExpMatcher m(r);
    // The range check comes first, so PCRE is not handed a start outside the subject.
    JS_SetBool(&result, i >= 0 && i <= length && m.Exec(JS_TextOf(s), length, i) > 0);
}

void JS_RegExpToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsRegExpSelf(self)) return;
    ZKObjectBase* r = JS_SelfObject(self);
    RValue source, text;
    if (JS_Get(r, &source, "source") == JS_UNWINDING || JS_ToString(&text, &source) == JS_UNWINDING) return;
    bool g = false, i = false, m = false;
    if (!JS_RegExpFlag(r, "global", &g) || !JS_RegExpFlag(r, "ignoreCase", &i) || !JS_RegExpFlag(r, "multiline", &m)) return;
    JSTextBuilder out;
    out.Append("/");
    // The source goes in with its own length, and the flags follow in the fixed order g, i, m: one
    // built with "mg" prints "gm".
    out.Append(JS_TextOf(text), static_cast<size_t>(JS_TextLengthOf(text)));
    out.Append("/");
    out.Append(g ? "g" : "");
    out.Append(i ? "i" : "");
    out.Append(m ? "m" : "");
    out.Finish(&result);
}

// ---------------------------------------------------------------- set-up

void JS_InitRegExp() {
    // Has to run before the first RegExp is constructed, because JS_RegExpConstruct takes the
    // prototype from JSRuntime.regExpPrototype.
    ZKObjectBase* p = JS_NewObject();
    p->m_ClassName = "RegExp";
    JSRuntime.regExpPrototype = p;
    GCContext_Push(p);
    p->AddObject("toString", JS_CreateNativeFunction(JS_RegExpToString, 0, false), kMember);
    p->AddObject("exec", JS_CreateNativeFunction(JS_RegExpExec, 1, false), kMember);
    p->AddObject("test", JS_CreateNativeFunction(JS_RegExpTest, 1, false), kMember);
    GCContext_Pop();
    CScriptRef* c = JS_CreateNativeFunction(JS_RegExpConstruct, 2, false);
    // The same function serves as plain call and as construct hook, so RegExp("a") without new
    // makes an object as well.
    JS_SetConstructHook(c, JS_RegExpConstruct);
    GCContext_Push(c);
    RValue* slot = JS_PrototypeSlot(c);
    JS_SetObjectValue(slot, p);
    slot->flags = kMember;
    GCContext_Pop();
    GCContext_Push(p);
    // The link back has to wait until the constructor exists, which is why the prototype is pushed
    // a second time.
    p->AddObject("constructor", c, 0);
    GCContext_Pop();
    // Without a global object the prototype and constructor are still made and linked; only the
    // name stays unbound.
    if (ZKObjectBase* g = JSRuntime.global) {
        GCContext_Push(g);
        g->AddObject("RegExp", c, 0);
        GCContext_Pop();
    }
}
