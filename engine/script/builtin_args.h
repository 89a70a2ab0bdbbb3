// Typed argument getters for built-in implementations.
//
// Each reads argument n (zero-based) of a built-in call. A kind the getter
// does not accept raises a runtime error naming the running built-in
// (BuiltinFunctions.current), the argument number n + 1 and the kind
//   "%s argument %d incorrect type (%s) expecting a Number (ZKGR)"
// and, when the error lets the game go on, the getter gives its fallback.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"

// The getters' readings of anything but a real (out of line).
double GetArgRealOfOther(RValue* args, int n);
float GetArgFloatOfOther(RValue* args, int n);

// real, bool; int32, int64 converted; string through number conversion.
inline double GetArgReal(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? args[n].val : GetArgRealOfOther(args, n);
}
// The same for argument n of an array of pointers to the values (the typed
// forms' argument arrays).
double GetArgRealAt(RValue* const* values, int n);
// real, bool narrowed; int32, int64 converted.
inline float GetArgFloat(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? static_cast<float>(args[n].val)
                                        : GetArgFloatOfOther(args, n);
}
// GetArgInt32's reading of any kind (out of line).
int32_t GetArgInt32OfOther(RValue* args, int n);
// GetArgInt32's reading of a real: truncated toward zero, the low 32 bits of
// the 64-bit truncation; NaN and reals beyond int64 give 0 (the low bits of
// int64's most negative value, which they convert to).
inline int32_t Builtin_RealToInt32(double d) {
#if defined(__x86_64__)
    // The processor's truncation gives int64's most negative value for NaN and
    // reals beyond int64 itself.
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(d)))));
#else
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d))));
#endif
}
// real, bool truncated toward zero (the low 32 bits of the 64-bit truncation;
// NaN and reals beyond int64 give 0); int32; int64's low 32 bits; string
// through number conversion.
inline int32_t GetArgInt32(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? Builtin_RealToInt32(args[n].val)
                                        : GetArgInt32OfOther(args, n);
}
// The getters below read a real inline, the common case of a call from a
// script, and leave every other kind to an out-of-line reading.
uint32_t GetArgUInt32OfOther(RValue* args, int n);
int64_t GetArgInt64OfOther(RValue* args, int n);
bool GetArgBoolOfOther(RValue* args, int n);
int64_t GetArgPtrOrIntOfOther(RValue* args, int n);
// GetArgInt32's reading as unsigned: the same low 32 bits.
inline uint32_t GetArgUInt32(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? static_cast<uint32_t>(Builtin_RealToInt32(args[n].val))
                                        : GetArgUInt32OfOther(args, n);
}
// real, bool truncated; int32 sign-extended; int64; string through number conversion.
inline int64_t GetArgInt64(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? DoubleToInt64(args[n].val) : GetArgInt64OfOther(args, n);
}
// real > 0.5; int32, int64 > 0; bool != 0.
inline bool GetArgBool(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? args[n].val > 0.5 : GetArgBoolOfOther(args, n);
}
// ptr only.
void* GetArgPtr(RValue* args, int n);
// real truncated; ptr and int64 their payload; int32 sign-extended. Fallback -1.
inline int64_t GetArgPtrOrInt(RValue* args, int n) {
    return args[n].Kind() == VALUE_REAL ? DoubleToInt64(args[n].val)
                                        : GetArgPtrOrIntOfOther(args, n);
}
// A string's own text (null when it holds no text); real, object, int32,
// int64 and bool as their text form. A converted text lives until the
// built-in call that read it returns (or the enclosing BuiltinTextScope ends).
const char* GetArgString(RValue* args, int n);

// The number of converted argument texts not yet freed, kept by the getters;
// read inline so that a scope that made none costs two loads.
struct CBuiltinArgTexts {
    size_t pending = 0;
};
extern CBuiltinArgTexts BuiltinArgTexts;
// Frees the converted texts from position mark on.
void BuiltinArgs_FreeTexts(size_t mark);

// Frees the converted argument texts made during its lifetime. Calls by index
// open one around every built-in; direct callers of built-ins may open their own.
class BuiltinTextScope {
public:
    BuiltinTextScope() : m_mark(BuiltinArgTexts.pending) {}
    ~BuiltinTextScope() {
        if (BuiltinArgTexts.pending > m_mark) BuiltinArgs_FreeTexts(m_mark);
    }
    BuiltinTextScope(const BuiltinTextScope&) = delete;
    BuiltinTextScope& operator=(const BuiltinTextScope&) = delete;

private:
    size_t m_mark;
};
// Converted texts not yet freed (for tests).
inline size_t BuiltinArgs_PendingTexts() {
    return BuiltinArgTexts.pending;
}
