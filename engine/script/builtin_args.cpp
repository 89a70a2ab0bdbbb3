// Typed argument getters and their error messages.
#include "engine/script/builtin_args.h"

#include <vector>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"

namespace {

// Converted argument texts, oldest first; each scope frees what it added.
std::vector<char*>& PendingTexts() {
    // Built on first use, so a getter called during static initialization finds a working list.
    // Whoever changes its length must also update BuiltinArgTexts.pending.
    static std::vector<char*> texts;
    return texts;
}

// Kind names of the number and string getters: kinds 2 ... 14, "unknown" for
// the kinds those getters accept and for anything outside the table.
const char* FixedKindName(const RValue* value) {
    static const char* const kNames[] = {"array",   "ptr",     "vec3",    "undefined", "unknown",
                                         "unknown", "vec4",    "vec44",   "unknown",   "accessor",
                                         "null",    "unknown", "iterator"};
    // The table starts at kind 2, so kind 5 reads kNames[3], "undefined". The range test keeps
    // kinds 0 and 1 from wrapping to a huge unsigned index.
    const uint32_t kind = value->Kind();
    return (kind >= 2 && kind <= 14) ? kNames[kind - 2] : "unknown";
}

// Outside a running built-in there is no current entry, and the message then says "<unknown>".
const char* CurrentName() {
    return BuiltinFunctions.current ? BuiltinFunctions.current->name : "<unknown>";
}

void WrongKind(int n, const char* kindName, const char* expecting) {
    RuntimeError("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), n + 1,
                 kindName, expecting);
}

// Number conversion of a string or object argument: true with *out set, or
// false after reporting (or after an exception, which reports itself).
bool ToNumber(const RValue* value, int n, const char* expecting, double* out) {
    RValue number;
    // Result 0 is success and 1 means not convertible, which is also what a missing hook counts
    // as. Any other result means an exception has been reported already, so a second message here
    // would be wrong.
    const int result = ScriptObjects.toNumber ? ScriptObjects.toNumber(&number, value) : 1;
    if (result == 0) {
        *out = number.val;
        return true;
    }
    if (result == 1) WrongKind(n, FixedKindName(value), expecting);
    return false;
}

// Truncation toward zero; NaN and values beyond int64 give its most negative
// value (whose low 32 bits are 0).
int64_t Truncate(double d) {
    return DoubleToInt64(d);
}

// GetArgReal's reading of argument n, wherever its value lies.
double ReadReal(const RValue* v, int n) {
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return v->val;
        case VALUE_INT32:
            return v->v32;
        case VALUE_INT64:
            // Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 reads as
            // 9007199254740992.
            return static_cast<double>(v->v64);
        case VALUE_STRING:
        case VALUE_OBJECT: {
            double d = 0.0;
            return ToNumber(v, n, "Number (ZKGR)", &d) ? d : 0.0;
        }
        default:
            WrongKind(n, FixedKindName(v), "Number (ZKGR)");
            return 0.0;
    }
}

}  // namespace

double GetArgRealOfOther(RValue* args, int n) {
    return ReadReal(&args[n], n);
}

double GetArgRealAt(RValue* const* values, int n) {
    return ReadReal(values[n], n);
}

// Unlike ReadReal this takes no strings or objects. The message therefore uses GetValueKindName,
// which can name those kinds, where FixedKindName would say "unknown".
float GetArgFloatOfOther(RValue* args, int n) {
    const RValue* v = &args[n];
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return static_cast<float>(v->val);
        case VALUE_INT32:
            return static_cast<float>(v->v32);
        case VALUE_INT64:
            return static_cast<float>(v->v64);
        default:
            WrongKind(n, GetValueKindName(v), "Number (ZKGF)");
            return 0.0f;
    }
}

namespace {

// The integer getters' common reading; false after a reported error.
bool ReadInt64(const RValue* v, int n, const char* expecting, int64_t* out) {
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            *out = Truncate(v->val);
            return true;
        case VALUE_INT32:
            *out = v->v32;
            return true;
        case VALUE_INT64:
            *out = v->v64;
            return true;
        case VALUE_STRING:
        case VALUE_OBJECT: {
            double d = 0.0;
            if (!ToNumber(v, n, expecting, &d)) return false;
            *out = Truncate(d);
            return true;
        }
        default:
            WrongKind(n, FixedKindName(v), expecting);
            return false;
    }
}

}  // namespace

int32_t GetArgInt32OfOther(RValue* args, int n) {
    int64_t i = 0;
    if (!ReadInt64(&args[n], n, "Number (ZKGI32)", &i)) return 0;
    // Going through unsigned keeps the low 32 bits and wraps rather than clamps: 4294967297 gives
    // 1, and 2147483648 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
}

uint32_t GetArgUInt32OfOther(RValue* args, int n) {
    int64_t i = 0;
    if (!ReadInt64(&args[n], n, "Number (ZKGU32)", &i)) return 0;
    // Negative values wrap the same way, so -1 gives 4294967295.
    return static_cast<uint32_t>(static_cast<uint64_t>(i));
}

int64_t GetArgInt64OfOther(RValue* args, int n) {
    int64_t i = 0;
    return ReadInt64(&args[n], n, "Number", &i) ? i : 0;
}

// The threshold depends on the kind: a real of 0.5 is false and 0.6 true, negative numbers are
// false, but a bool is true for any payload other than zero. Strings and objects are refused, not
// converted.
bool GetArgBoolOfOther(RValue* args, int n) {
    const RValue* v = &args[n];
    switch (v->Kind()) {
        case VALUE_REAL:
            return v->val > 0.5;
        case VALUE_INT32:
            return v->v32 > 0;
        case VALUE_INT64:
            return v->v64 > 0;
        case VALUE_BOOL:
            return v->val != 0.0;
        default:
            WrongKind(n, GetValueKindName(v), "Number (ZKGB)");
            return false;
    }
}

// A null result is ambiguous: it is the fallback after an error, but also what a ptr value holding
// null gives.
void* GetArgPtr(RValue* args, int n) {
    const RValue* v = &args[n];
    if (v->Kind() == VALUE_PTR) return v->ptr;
    WrongKind(n, GetValueKindName(v), "Pointer");
    return nullptr;
}

int64_t GetArgPtrOrIntOfOther(RValue* args, int n) {
    const RValue* v = &args[n];
    switch (v->Kind()) {
        case VALUE_REAL:
            return Truncate(v->val);
        // A pointer is read through v64, which relies on both payloads sharing the same storage.
        // Bools are not accepted here, and -1 can be a real argument as well as the fallback.
        case VALUE_PTR:
        case VALUE_INT64:
            return v->v64;
        case VALUE_INT32:
            return v->v32;
        default:
            WrongKind(n, GetValueKindName(v), "Number or Pointer");
            return -1;
    }
}

const char* GetArgString(RValue* args, int n) {
    const RValue* v = &args[n];
    switch (v->Kind()) {
        case VALUE_STRING:
            // This text still belongs to the string value, so it is neither copied nor listed for
            // freeing, and the caller must not free it.
            return v->pString ? v->pString->m_Text : nullptr;
        case VALUE_REAL:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            constexpr int kFirstCapacity = 16;
            int capacity = kFirstCapacity;
            char* start =
                static_cast<char*>(MemoryManager::Alloc(kFirstCapacity, __FILE__, __LINE__, true));
            char* cursor = start;
            // Printing may move the buffer when the text outgrows 16 bytes, so start is read only
            // afterwards. Listing the text earlier could leave a stale address in the list. An
            // object's toString may also run further built-ins, whose scopes can add and free
            // texts of their own in the meantime.
            ValueToText(&cursor, &start, &capacity, v);
            PendingTexts().push_back(start);
            // Must follow every push: BuiltinTextScope compares only this count with its mark, and
            // a stale count would make it skip the freeing.
            BuiltinArgTexts.pending = PendingTexts().size();
            return start;
        }
        default:
            WrongKind(n, FixedKindName(v), "String (ZKGS)");
            return nullptr;
    }
}

CBuiltinArgTexts BuiltinArgTexts;

// Texts are freed from the mark to the end, so scopes must end in the reverse order of their
// opening. With five texts and mark 2, texts 2, 3 and 4 go while 0 and 1 stay for the outer scope.
void BuiltinArgs_FreeTexts(size_t mark) {
    std::vector<char*>& texts = PendingTexts();
    for (size_t i = mark; i < texts.size(); ++i) MemoryManager::Free(texts[i]);
    // Without the test, a mark past the end would make resize grow the list with null entries.
    if (mark < texts.size()) texts.resize(mark);
    BuiltinArgTexts.pending = texts.size();
}
