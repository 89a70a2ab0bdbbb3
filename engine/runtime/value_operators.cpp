// Arithmetic on values: compound assignments, increments and the two-operand
// operators built from them.
//
// The left operand's kind decides the operation and, unless a rule changes
// it, keeps its kind (a bool stays a bool). int32 and int64 arithmetic wraps;
// integer division by zero raises "division by zero" and leaves the left
// operand unchanged, and the most negative value divided by -1 wraps to
// itself. Real division follows IEEE 754.
#include <cstdint>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_builder.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"

namespace {

// The builders live until RuntimeError returns, because the message is formatted from their text.
void TypeError(const char* op, const RValue* left, const RValue* right) {
    StringBuilder l;
    StringBuilder r;
    l.AppendValue(left);
    r.AppendValue(right);
    RuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, l.Text(),
                 static_cast<int>(left->Kind()), r.Text(), static_cast<int>(right->Kind()));
}

// Skips the conversion call for the common real operand. An operand that ValueToReal rejects
// raises its error there and then counts as 0 in the calculation.
double RightReal(const RValue& right) {
    return right.Kind() == VALUE_REAL ? right.val : ValueToReal(&right);
}

// Adds as unsigned because signed overflow is undefined in C++: 2147483647 + 1 gives -2147483648.
// The three helpers below work the same way.
int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// a * b or a / b in 32 bits; false (after raising the error) for a zero divisor.
bool MulDiv32(int32_t a, int32_t b, bool divide, int32_t* out) {
    if (!divide) {
        *out = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
        return true;
    }
    // Both divisions that C++ leaves undefined are kept away from the "/" operator: a zero divisor
    // here, and the most negative value by -1 below, whose true quotient 2147483648 does not fit.
    // On false, *out is not written, so the caller must not use it.
    if (b == 0) {
        RuntimeError("division by zero");
        return false;
    }
    *out = (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
    return true;
}

// The 64-bit twin of MulDiv32, with the same rule that *out is set only when the result is true.
bool MulDiv64(int64_t a, int64_t b, bool divide, int64_t* out) {
    if (!divide) {
        *out = static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
        return true;
    }
    if (b == 0) {
        RuntimeError("division by zero");
        return false;
    }
    *out = (a == INT64_MIN && b == -1) ? INT64_MIN : a / b;
    return true;
}

// Shared body of *= and /=. Two integers stay integers, widening to int64 if either is one, so
// int32 7 / int32 2 gives 3. An integer with a right operand of another kind becomes a real, so
// int32 7 / real 2 gives 3.5.
void MulDiv(RValue& left, const RValue& right, bool divide) {
    const char* op = divide ? "/=" : "*=";
    const uint32_t rk = right.Kind();
    switch (left.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // A real or bool on the left never raises the zero-divisor error: 5.0 divided by an
            // int32 0 gives infinity.
            left.val = divide ? left.val / RightReal(right) : left.val * RightReal(right);
            return;
        case VALUE_INT32:
            if (rk == VALUE_INT32) {
                int32_t r;
                if (MulDiv32(left.v32, right.v32, divide, &r)) left.v32 = r;
            } else if (rk == VALUE_INT64) {
                int64_t r;
                // Value and kind change together and only on success, so after a division by zero
                // left is still the int32 it was.
                if (MulDiv64(left.v32, right.v64, divide, &r)) {
                    left.v64 = r;
                    left.kind = VALUE_INT64;
                }
            } else {
                // Strings, bools and undefined come this way too: int32 6 times the string "2"
                // gives the real 12. Both operands are read into locals before left is
                // overwritten.
                const double d = RightReal(right);
                const double l = left.v32;
                left.val = divide ? l / d : l * d;
                left.kind = VALUE_REAL;
            }
            return;
        case VALUE_INT64:
            if (rk == VALUE_INT64 || rk == VALUE_INT32) {
                // Widening an int32 divisor or factor lets one 64-bit routine serve both kinds.
                const int64_t b = rk == VALUE_INT64 ? right.v64 : right.v32;
                int64_t r;
                if (MulDiv64(left.v64, b, divide, &r)) left.v64 = r;
            } else {
                const double d = RightReal(right);
                const auto l = static_cast<double>(left.v64);
                left.val = divide ? l / d : l * d;
                left.kind = VALUE_REAL;
            }
            return;
        default:
            TypeError(op, &left, &right);
            return;
    }
}

// The order matters: a, and b in s += s, may point into left's own text, so the joined text is
// built before SetStringValue releases the old content. SetStringValue makes its own copy, which
// is why the temporary block is freed here.
void SetConcatenation(RValue& left, const char* a, const char* b) {
    char* text = ConcatStrings(a, b);
    SetStringValue(&left, text);
    MemoryManager::Free(text);
}

const char* TextOf(const RValue& v) {
    return v.pString ? v.pString->m_Text : nullptr;
}

}  // namespace

// Unlike *= and /=, addition never changes the kind of the left operand; the right one is
// converted to fit it.
RValue& RValue::operator+=(const RValue& right) {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += RightReal(right);
            break;
        case VALUE_STRING:
            if (right.Kind() == VALUE_STRING) {
                SetConcatenation(*this, TextOf(*this), TextOf(right));
            } else {
                RuntimeError("unable to add a number to string");
            }
            break;
        case VALUE_INT32:
            // The right operand is cut to int32 before adding: 5 += 2.9 gives 7, and an int64
            // 4294967297 on the right adds 1.
            v32 = Add32(v32, ValueToInt32(&right));
            break;
        case VALUE_INT64:
            v64 = Add64(v64, ValueToInt64(&right));
            break;
        default:
            TypeError("+=", this, &right);
            break;
    }
    return *this;
}

RValue& RValue::operator-=(const RValue& right) {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val -= RightReal(right);
            break;
        case VALUE_INT32:
            v32 = Sub32(v32, ValueToInt32(&right));
            break;
        case VALUE_INT64:
            v64 = Sub64(v64, ValueToInt64(&right));
            break;
        default:
            TypeError("-=", this, &right);
            break;
    }
    return *this;
}

RValue& RValue::operator*=(const RValue& right) {
    MulDiv(*this, right, false);
    return *this;
}

RValue& RValue::operator/=(const RValue& right) {
    MulDiv(*this, right, true);
    return *this;
}

// Kinds without a case, such as undefined, are left unchanged and raise no error, in contrast to
// the form that takes a value.
RValue& RValue::operator+=(int n) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += n;
            break;
        case VALUE_INT32:
            v32 = Add32(v32, n);
            break;
        case VALUE_INT64:
            v64 = Add64(v64, n);
            break;
        case VALUE_STRING:
            RuntimeError("unable to add a number to string");
            break;
        default:
            break;
    }
    return *this;
}

// For the integer kinds an addend that is NaN or out of range becomes the most negative integer
// before the wrapping add: int32 5 += 1e10 gives -2147483643.
RValue& RValue::operator+=(double d) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += d;
            break;
        case VALUE_INT32:
            // The addend is truncated, not the sum: -5 + 0.5 stays -5.
            v32 = Add32(v32, DoubleToInt32(d));
            break;
        case VALUE_INT64:
            v64 = Add64(v64, DoubleToInt64(d));
            break;
        case VALUE_STRING:
            RuntimeError("unable to add a number to string");
            break;
        default:
            break;
    }
    return *this;
}

RValue& RValue::operator+=(const char* text) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            RuntimeError("unable to add a string to a number");
            break;
        case VALUE_STRING:
            // The text may belong to this very string, since SetConcatenation reads it before
            // releasing anything.
            SetConcatenation(*this, TextOf(*this), text);
            break;
        default:
            break;
    }
    return *this;
}

// A bool keeps its kind while its number grows, so true becomes a bool holding 2. With no right
// operand to show, the error reports the value on both sides.
RValue& RValue::operator++() {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += 1.0;
            break;
        case VALUE_INT32:
            v32 = Add32(v32, 1);
            break;
        case VALUE_INT64:
            v64 = Add64(v64, 1);
            break;
        default:
            TypeError("++", this, this);
            break;
    }
    return *this;
}

RValue& RValue::operator--() {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val -= 1.0;
            break;
        case VALUE_INT32:
            v32 = Sub32(v32, 1);
            break;
        case VALUE_INT64:
            v64 = Sub64(v64, 1);
            break;
        default:
            TypeError("--", this, this);
            break;
    }
    return *this;
}

// The copy must be taken before the prefix form changes the value. For an unsupported kind the
// prefix form raises the error and the unchanged copy is returned.
RValue RValue::operator++(int) {
    RValue before(*this);
    ++*this;
    return before;
}

RValue RValue::operator--(int) {
    RValue before(*this);
    --*this;
    return before;
}

// A plain int or double on the left becomes a number temporary; the right
// operand of such a form is copied first.
RValue operator+(const RValue& a, const RValue& b) {
    // Working on a copy leaves a untouched and lets the left operand set the result's kind, so
    // order matters: int32 2 + real 3.7 gives int32 5, while real 3.7 + int32 2 gives real 5.7.
    RValue r(a);
    r += b;
    return r;
}
RValue operator+(const RValue& a, int b) {
    RValue r(a);
    // Uses the int form of +=, so an undefined a comes back unchanged without an error, and an
    // int64 a is added to without passing through a double.
    r += b;
    return r;
}
RValue operator+(const RValue& a, double b) {
    RValue r(a);
    r += b;
    return r;
}
RValue operator+(const RValue& a, float b) {
    return a + static_cast<double>(b);
}
RValue operator+(int a, const RValue& b) {
    // The int becomes a real, so the result is real whatever b is: 1 + int32 2 gives the real 3,
    // and 1 + the string "2" gives 3 as well.
    return static_cast<double>(a) + b;
}
RValue operator+(double a, const RValue& b) {
    RValue r = RValue::Real(a);
    // Converting an array may give the value being read a private copy of shared storage. With
    // this copy that happens to right and not to the caller's b.
    const RValue right(b);
    r += right;
    return r;
}
RValue operator-(const RValue& a, const RValue& b) {
    RValue r(a);
    r -= b;
    return r;
}
RValue operator-(const RValue& a, int b) {
    // An int32 a stays int32, since the real is converted back exactly: 10 - 3 gives int32 7.
    // Unlike a + int, an undefined a raises the type error.
    return a - static_cast<double>(b);
}
RValue operator-(const RValue& a, double b) {
    RValue r(a);
    // For an integer a the fraction of b is dropped before subtracting.
    r -= RValue::Real(b);
    return r;
}
RValue operator-(int a, const RValue& b) {
    return static_cast<double>(a) - b;
}
RValue operator-(double a, const RValue& b) {
    RValue r = RValue::Real(a);
    const RValue right(b);
    r -= right;
    return r;
}
RValue operator*(const RValue& a, const RValue& b) {
    RValue r(a);
    r *= b;
    return r;
}
RValue operator*(const RValue& a, int b) {
    // Going through a real makes the result real even for an integer a: int32 6 * 2 gives the real
    // 12, and a large int64 may be rounded. Passing the 2 as an int32 value instead would keep an
    // int32.
    return a * static_cast<double>(b);
}
RValue operator*(const RValue& a, double b) {
    RValue r(a);
    r *= RValue::Real(b);
    return r;
}
RValue operator*(int a, const RValue& b) {
    return static_cast<double>(a) * b;
}
RValue operator*(double a, const RValue& b) {
    RValue r = RValue::Real(a);
    const RValue right(b);
    r *= right;
    return r;
}
RValue operator/(const RValue& a, const RValue& b) {
    RValue r(a);
    // Two integer values divide as integers, truncating toward zero: int32 -7 / int32 2 gives -3.
    // After a division by zero r is still the copy of a, and that is returned.
    r /= b;
    return r;
}
RValue operator/(const RValue& a, double b) {
    RValue r(a);
    // The divisor is a real, so a zero b gives infinity or NaN without an error, even for an
    // integer a.
    r /= RValue::Real(b);
    return r;
}
RValue operator/(double a, const RValue& b) {
    RValue r = RValue::Real(a);
    const RValue right(b);
    // The left side is real, so 1.0 / int32 0 gives infinity and not the "division by zero" error.
    r /= right;
    return r;
}
