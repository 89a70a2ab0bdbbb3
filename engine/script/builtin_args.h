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

struct RValue;

// real, bool; int32, int64 converted; string through number conversion.
double GetArgReal(RValue* args, int n);
// real, bool narrowed; int32, int64 converted.
float GetArgFloat(RValue* args, int n);
// real, bool truncated toward zero (the low 32 bits of the 64-bit truncation);
// int32; int64's low 32 bits; string through number conversion.
int32_t GetArgInt32(RValue* args, int n);
uint32_t GetArgUInt32(RValue* args, int n);
// real, bool truncated; int32 sign-extended; int64; string through number conversion.
int64_t GetArgInt64(RValue* args, int n);
// real > 0.5; int32, int64 > 0; bool != 0.
bool GetArgBool(RValue* args, int n);
// ptr only.
void* GetArgPtr(RValue* args, int n);
// real truncated; ptr and int64 their payload; int32 sign-extended. Fallback -1.
int64_t GetArgPtrOrInt(RValue* args, int n);
// A string's own text (null when it holds no text); real, object, int32,
// int64 and bool as their text form. A converted text lives until the
// built-in call that read it returns (or the enclosing BuiltinTextScope ends).
const char* GetArgString(RValue* args, int n);

// Frees the converted argument texts made during its lifetime. Calls by index
// open one around every built-in; direct callers of built-ins may open their own.
class BuiltinTextScope {
public:
    BuiltinTextScope();
    ~BuiltinTextScope();
    BuiltinTextScope(const BuiltinTextScope&) = delete;
    BuiltinTextScope& operator=(const BuiltinTextScope&) = delete;

private:
    size_t m_mark;
};
// Converted texts not yet freed (for tests).
size_t BuiltinArgs_PendingTexts();
