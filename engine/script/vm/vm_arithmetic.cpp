// Arithmetic, logic, comparison and conversion instructions (the typed
// paths: the instruction's type fields say what the entries are).
//
// A binary instruction's right operand is the top entry (first type), its
// left operand the entry below (second type). The result ends where the
// left operand ended; its size follows from the type fields alone: a value
// when either operand is one, 4 bytes for two 4-byte entries, else 8.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

namespace {

// An operand's effective type: d double, i int32, l int64, b bool, s string,
// u undefined (Compare only), x unusable.
struct Operand {
    // Resolve also sets f, for a float entry, with its number in d. x stays when Resolve fails,
    // and such an operand never reaches Binary or CompareOperands.
    char t = 'x';
    double d = 0;
    // Holds the int32, int64 and bool payloads, and in comparisons the bits of an address or of an
    // undefined value, so one integer path serves them all.
    int64_t l = 0;
    // An owned reference while t is s. It may be null, which the readers of the text treat as an
    // empty string. Whoever passes it on must null it before Release runs.
    RefString* s = nullptr;
    // Tells a string held in a value from a typed string entry: the message wording and string
    // repetition in Binary depend on it.
    bool value = false;  // came from a value entry
};

// Gives the name that starts an instruction's error texts. An index outside the listed ones falls
// to the conversion name.
const char* OpName(uint32_t index) {
    switch (index) {
        case VM_OP_ADD: return "DoAdd";
        case VM_OP_SUB: return "DoSub";
        case VM_OP_MUL: return "DoMul";
        case VM_OP_DIV: return "DoDiv";
        case VM_OP_REM: return "DoRem";
        case VM_OP_MOD: return "DoMod";
        case VM_OP_AND: return "DoAnd";
        case VM_OP_OR: return "DoOr";
        case VM_OP_XOR: return "DoXor";
        case VM_OP_SHL: return "DoShl";
        case VM_OP_SHR: return "DoShr";
        case VM_OP_NEG: return "DoNeg";
        case VM_OP_NOT: return "DoNot";
        default: return "DoConv";
    }
}

bool In(uint32_t op, std::initializer_list<uint32_t> ops) {
    for (uint32_t o : ops)
        if (o == op) return true;
    return false;
}

// The message prefix of an operand's kind errors: side 1 the right (or
// only) operand, side 2 the left.
std::string KindPrefix(uint32_t op, int side) {
    // Subtraction with a bad left operand gives "DoSub :2: ". Multiplication has no prefix at all,
    // and the right operand of a left shift has no side number.
    const std::string name = OpName(op);
    if (op == VM_OP_MUL) return "";
    if (op == VM_OP_NOT || (op == VM_OP_SHL && side == 1)) return name + " :: ";
    return name + (side == 1 ? " :1: " : " :2: ");
}

// Builds the error for a string operand. The side number appears only for the instructions listed
// for that side, and for a typed string entry only with xor and right shift. So a string value on
// the left of a division gives "DoDiv :: ", and on the left of an and "DoAnd :2: ".
std::string StringMessage(uint32_t op, int side, bool typed) {
    const std::string name = OpName(op);
    const std::string tail = "Execution Engine - Cannot operate on string type";
    const bool has1 = In(op, {VM_OP_DIV, VM_OP_REM, VM_OP_MOD, VM_OP_AND, VM_OP_OR, VM_OP_XOR, VM_OP_SHR, VM_OP_NEG});
    const bool has2 = In(op, {VM_OP_AND, VM_OP_OR, VM_OP_XOR, VM_OP_SHL, VM_OP_SHR});
    const bool sided = !typed || op == VM_OP_XOR || op == VM_OP_SHR;
    if (sided && side == 1 && has1) return name + " :1: " + tail;
    if (sided && side == 2 && has2) return name + " :2: " + tail;
    return name + " :: " + tail;
}

// The general failure for operand pairs an instruction has no rule for. The subtraction text is
// spelled apart because it has no space before the colons.
std::string ExecutionError(uint32_t op) {
    return op == VM_OP_SUB ? "DoSub:: Execution Error" : std::string(OpName(op)) + " :: Execution Error";
}

// Reads the entry of the type (consuming it: a string entry's reference
// moves into the operand). False, with the message in *error, for a value
// of a kind arithmetic cannot use.
bool Resolve(const uint8_t* at, uint32_t type, Operand* o, std::string* error, uint32_t op, int side,
             bool compare) {
    switch (type) {
        case VM_TYPE_DOUBLE: o->t = 'd'; o->d = VM_Get<double>(at); return true;
        case VM_TYPE_FLOAT: o->t = 'f'; o->d = VM_Get<float>(at); return true;
        case VM_TYPE_INT32: o->t = 'i'; o->l = VM_Get<int32_t>(at); return true;
        case VM_TYPE_INT64: o->t = 'l'; o->l = VM_Get<int64_t>(at); return true;
        case VM_TYPE_BOOL: o->t = 'b'; o->l = VM_Get<int32_t>(at); return true;
        // The pointer is copied without a new reference, so the operand now owns the one the entry
        // held and the entry must not be released again.
        case VM_TYPE_STRING: o->t = 's'; o->s = VM_Get<RefString*>(at); return true;
        case VM_TYPE_VALUE: break;
        // An unlisted type fails with *error untouched; VM_Conv reports a text of its own for it.
        default: return false;
    }
    o->value = true;
    RValue v;
    // The value moves out of the entry into v, which owns it from here. Each return below either
    // hands that ownership to the operand or lets v release it.
    VM_TakeValue(at, &v);
    switch (v.Kind()) {
        case VALUE_REAL:
        // A bool held in a value becomes a double here, so b arises only from a typed bool entry.
        // Two bool values joined by an and therefore take the numeric path in Binary, not the
        // logical one.
        case VALUE_BOOL: o->t = 'd'; o->d = v.val; return true;
        case VALUE_INT32: o->t = 'i'; o->l = v.v32; return true;
        case VALUE_INT64: o->t = 'l'; o->l = v.v64; return true;
        case VALUE_STRING:
            o->t = 's';
            o->s = v.pString;
            // The reference now belongs to the operand; without clearing v it would be dropped a
            // second time when v ends.
            v.SetCleared();
            return true;
        default: break;
    }
    if (compare && (v.Kind() == VALUE_ARRAY || v.Kind() == VALUE_PTR || v.Kind() == VALUE_OBJECT)) {
        // Typed as l so that CompareOperands subtracts the two addresses: the same array on both
        // sides gives 0 and is equal.
        o->t = 'l';
        o->l = v.v64;
        return true;  // compared by address; the value is released below
    }
    if (compare && v.Kind() == VALUE_UNDEFINED) {
        o->t = 'u';
        // Two undefined values are compared by this payload. Against an operand of another type
        // only "not equal" holds.
        o->l = v.v32;
        return true;
    }
    // Comparisons use their own fixed prefix, since VM_Compare passes 0 as the instruction index
    // and it names nothing there.
    const std::string prefix = compare ? (side == 1 ? "DoSet :1: " : "DoSet :2: ") : KindPrefix(op, side);
    const bool mul = op == VM_OP_MUL && !compare;
    if (compare) {
        *error = prefix + "Malformed variable";
    } else if (v.Kind() == VALUE_ARRAY) {
        *error = prefix + "illegal array use";
    } else if (op == VM_OP_NOT) {
        *error = prefix + "Malformed variable";
    } else if (v.Kind() == VALUE_PTR) {
        *error = prefix + "illegal pointer use";
    } else if (v.Kind() == VALUE_UNDEFINED) {
        *error = prefix + "undefined value";
    } else {
        *error = prefix + (mul ? "Variable is malformed" : "Malformed variable");
    }
    return false;
}

// Drops the operand's string reference, if it has one. The pointer is nulled, so a second call
// does nothing, and an operand whose string was handed on and nulled is left alone.
void Release(Operand& o) {
    if (o.t == 's' && o.s) o.s->Release();
    o.s = nullptr;
}

// Writes a result of effective type t in an entry of the given size.
void WriteResult(uint8_t* at, int32_t size, const Operand& r) {
    // The size comes from ResultBytes and the form from the result's type. A string's reference
    // passes to the entry, which is why VM_Binary releases a and b but not r.
    if (size == 16) {
        RValue v;
        switch (r.t) {
            case 'd': v = RValue::Real(r.d); break;
            case 'i': v = RValue::Int32(static_cast<int32_t>(r.l)); break;
            case 'l': v = RValue::Int64(r.l); break;
            case 'b': v = RValue::Bool(r.l != 0); break;
            case 's': VM_StringValue(&v, r.s); break;
            default: v = RValue::Real(0); break;
        }
        VM_PutValue(at, &v);
    } else if (size == 8) {
        if (r.t == 's') {
            VM_Set(at, r.s);
        } else if (r.t == 'd') {
            VM_Set(at, r.d);
        } else {
            VM_Set(at, r.l);
        }
    } else {
        // A double meets a 4-byte entry only as the zero written after a failure: a double result
        // needs a double or a value operand, and either makes the entry wider.
        VM_Set<int32_t>(at, r.t == 'd' ? DoubleToInt32(r.d) : static_cast<int32_t>(r.l));
    }
}

// Depends on the instruction's types and not on the operands' contents, so the stack moves by the
// same amount whether the instruction succeeds or fails.
int32_t ResultBytes(uint32_t left, uint32_t right) {
    if (left == VM_TYPE_VALUE || right == VM_TYPE_VALUE) return 16;
    if (VM_StackBytes(left) == 4 && VM_StackBytes(right) == 4) return 4;
    return 8;
}

// The operand as an integer: d and f are converted from d, the other types already sit in l.
int64_t Trunc(const Operand& o) {
    return o.t == 'd' || o.t == 'f' ? DoubleToInt64(o.d) : o.l;
}
double AsDouble(const Operand& o) {
    return o.t == 'd' || o.t == 'f' ? o.d : static_cast<double>(o.l);
}
// Keeps the low 32 bits and extends their sign: 2147483648 becomes -2147483648.
int64_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The numeric result of a binary instruction on numbers (d, i, l).
bool Numeric(uint32_t op, uint32_t word, const Operand& a, const Operand& b, Operand* r, std::string* error) {
    // One double makes the result double and two int32 stay int32; an int64 with an int32 gives
    // int64. Integer division (VM_OP_REM) replaces this choice below.
    const bool dbl = a.t == 'd' || b.t == 'd';
    const bool i32 = a.t == 'i' && b.t == 'i';
    r->t = dbl ? 'd' : (i32 ? 'i' : 'l');
    // Both operands as unsigned 64-bit integers, because signed overflow is undefined in C++ while
    // unsigned arithmetic wraps. Doubles are converted too, for the bitwise and shift cases.
    const auto ua = static_cast<uint64_t>(Trunc(a));
    const auto ub = static_cast<uint64_t>(Trunc(b));
    // Stores an integer result, cut to 32 bits when both operands were int32: 2147483647 + 1 is
    // computed as 2147483648 and stored as -2147483648.
    auto fix = [&](uint64_t v) { r->l = i32 ? Wrap32(static_cast<int64_t>(v)) : static_cast<int64_t>(v); };
    switch (op) {
        case VM_OP_ADD: dbl ? void(r->d = AsDouble(a) + AsDouble(b)) : fix(ua + ub); return true;
        case VM_OP_SUB: dbl ? void(r->d = AsDouble(a) - AsDouble(b)) : fix(ua - ub); return true;
        case VM_OP_MUL: dbl ? void(r->d = AsDouble(a) * AsDouble(b)) : fix(ua * ub); return true;
        case VM_OP_DIV:
            if (dbl) {
                // Not checked for zero: a double division by 0 gives an infinity or a NaN and no
                // error, unlike the integer path.
                r->d = AsDouble(a) / AsDouble(b);
                return true;
            }
            if (b.l == 0) {
                *error = "DoDiv :: Divide by zero";
                return false;
            }
            // Dividing the smallest int64 by -1 overflows and can trap, so -1 is handled as an
            // unsigned negation, which wraps back to the same number.
            fix(b.l == -1 ? 0 - ua : static_cast<uint64_t>(a.l / b.l));
            return true;
        // Gives the whole quotient, not the remainder, and works on operands already cut to
        // integers: 7.9 by 2.5 is 7 / 2 = 3. A divisor of 0.5 is cut to 0 and reports the zero
        // division.
        case VM_OP_REM: {
            const int64_t x = Trunc(a);
            const int64_t y = Trunc(b);
            if (y == 0) {
                *error = "DoRem :: Divide by zero";
                return false;
            }
            const int64_t q = y == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : x / y;
            const bool lResult = a.t == 'l' || b.t == 'l';
            // The type is not symmetric: a double on the right gives a double, but a double on the
            // left with an int64 on the right gives an int64.
            r->t = (b.t == 'd' || (a.t == 'd' && b.t != 'l')) ? 'd' : (lResult ? 'l' : 'i');
            if (r->t == 'd') r->d = static_cast<double>(q);
            r->l = r->t == 'i' ? Wrap32(q) : q;
            return true;
        }
        case VM_OP_MOD:
            if (dbl) {
                // A double divisor closer to zero than 1e-10 counts as zero. Otherwise fmod keeps
                // the sign of the left operand: -7 by 3 gives -1.
                if (std::fabs(AsDouble(b)) < 1e-10) {
                    *error = "DoMod :: Divide by zero";
                    return false;
                }
                r->d = std::fmod(AsDouble(a), AsDouble(b));
                return true;
            }
            if (b.l == 0) {
                *error = "DoMod :: Divide by zero";
                return false;
            }
            // The remainder by -1 is 0 for every number; computing it with % would overflow for
            // the smallest int64.
            fix(b.l == -1 ? 0 : static_cast<uint64_t>(a.l % b.l));
            return true;
        case VM_OP_AND:
        case VM_OP_OR:
        case VM_OP_XOR: {
            // Doubles take part by their integer parts and the answer goes back to double: 6.7 and
            // 3.0 give 6 & 3 = 2.0.
            const uint64_t v = op == VM_OP_AND ? (ua & ub) : op == VM_OP_OR ? (ua | ub) : (ua ^ ub);
            if (dbl) {
                r->d = static_cast<double>(static_cast<int64_t>(v));
            } else {
                fix(v);
            }
            return true;
        }
        case VM_OP_SHL:
        case VM_OP_SHR: {
            // An int32 on the left shifts in 32 bits unless the count is an int64. Everything
            // else, including a double on the left, shifts in 64 bits.
            const bool narrow = a.t == 'i' && b.t != 'l';
            const int64_t count = b.t == 'd' ? Trunc(b) : static_cast<int64_t>(ub & 0xff);
            // Bit 15 of the instruction word asks a right shift to clear the result's top bit. For
            // int32, -8 >> 1 is -4, and with the bit set it becomes 2147483644.
            const bool clearTop = op == VM_OP_SHR && (word & 0x8000u);
            uint64_t v;
            if (narrow) {
                const auto x = static_cast<int32_t>(ua);
                // The count is taken modulo the width, as shifting by the width or more is
                // undefined in C++: a count of 33 shifts an int32 by 1.
                const auto c = static_cast<uint32_t>(count) & 31u;
                uint32_t s = op == VM_OP_SHL ? static_cast<uint32_t>(x) << c : static_cast<uint32_t>(x >> c);
                if (clearTop) s &= 0x7fffffffu;
                v = s;
                if (dbl) {
                    // When the count is a double, a right shift's 32 bits are read as unsigned and
                    // a left shift's as signed: -8 >> 1.0 gives 4294967292.0.
                    r->d = op == VM_OP_SHR ? static_cast<double>(s) : static_cast<double>(static_cast<int32_t>(s));
                } else {
                    r->l = static_cast<int32_t>(s);
                }
                return true;
            }
            // The same steps in 64 bits, with the count modulo 64.
            const auto c = static_cast<uint64_t>(count) & 63u;
            v = op == VM_OP_SHL ? ua << c : static_cast<uint64_t>(static_cast<int64_t>(ua) >> c);
            if (clearTop) v &= 0x7fffffffffffffffull;
            if (dbl) {
                r->d = op == VM_OP_SHR ? static_cast<double>(v) : static_cast<double>(static_cast<int64_t>(v));
            } else {
                r->l = static_cast<int64_t>(v);
            }
            return true;
        }
        default: return false;
    }
}

// The result of a binary instruction; false with *error set.
bool Binary(uint32_t op, uint32_t word, Operand& a, Operand& b, Operand* r, std::string* error) {
    const bool sa = a.t == 's';
    const bool sb = b.t == 's';
    if (op == VM_OP_ADD && sa && sb) {
        // The joined text is built before anything is released; VM_Binary drops both operands'
        // references afterwards.
        const std::string text = std::string(a.s ? a.s->Text() : "") + (b.s ? b.s->Text() : "");
        r->t = 's';
        r->s = VM_NewString(text.c_str());
        return true;
    }
    // A number times a string repeats the string. Only this order works, only with both operands
    // held in values, and only for a double or int32 count. A count of 2.9 repeats twice; zero or
    // less gives an empty string.
    if (op == VM_OP_MUL && sb && !sa && a.value && b.value && (a.t == 'd' || a.t == 'i')) {
        const int64_t count = Trunc(a);
        std::string text;
        for (int64_t i = 0; i < count; ++i) text += b.s ? b.s->Text() : "";
        r->t = 's';
        r->s = VM_NewString(text.c_str());
        return true;
    }
    if (sa || sb) {
        if (op == VM_OP_ADD || op == VM_OP_MUL) {
            *error = ExecutionError(op);
        } else {
            *error = sb ? StringMessage(op, 1, !b.value) : StringMessage(op, 2, !a.value);
        }
        return false;
    }
    // Only typed bool entries get here as b. Two of them support and, or and xor as logic on zero
    // and nonzero, so 2 and 1 are both true.
    if (a.t == 'b' || b.t == 'b') {
        if (a.t == 'b' && b.t == 'b' && In(op, {VM_OP_AND, VM_OP_OR, VM_OP_XOR})) {
            const bool x = a.l != 0;
            const bool y = b.l != 0;
            r->t = 'b';
            r->l = op == VM_OP_AND ? (x && y) : op == VM_OP_OR ? (x || y) : (x != y);
            return true;
        }
        const Operand& n = a.t == 'b' ? b : a;
        const Operand& bo = a.t == 'b' ? a : b;
        if (n.t == 'd' && (op == VM_OP_AND || op == VM_OP_OR)) {
            // With a double, a bool acts as a bit on the integer part: 6.0 or true is 6 | 1 = 7.0,
            // and 6.0 and true is 6 & 1 = 0.0. Other mixes, such as an int32 with a bool, are
            // errors.
            const int64_t bit = op == VM_OP_AND ? bo.l : (bo.l == 1 ? 1 : 0);
            r->t = 'd';
            r->d = static_cast<double>(op == VM_OP_AND ? (Trunc(n) & bit) : (Trunc(n) | bit));
            return true;
        }
        *error = ExecutionError(op);
        return false;
    }
    // Float entries have no binary arithmetic, so Numeric sees only d, i and l.
    if (a.t == 'f' || b.t == 'f') {
        *error = ExecutionError(op);
        return false;
    }
    return Numeric(op, word, a, b, r, error);
}

// Compares two resolved operands by kind k.
bool CompareOperands(const Operand& a, const Operand& b, int32_t k) {
    if (a.t == 's' && b.t == 's') {
        // Strings are ordered by their bytes, without the epsilon used for numbers; a null string
        // equals an empty one.
        const int c = std::strcmp(a.s ? a.s->Text() : "", b.s ? b.s->Text() : "");
        switch (k) {
            case VM_CMP_LT: return c < 0;
            case VM_CMP_LE: return c <= 0;
            case VM_CMP_EQ: return c == 0;
            case VM_CMP_NE: return c != 0;
            case VM_CMP_GE: return c >= 0;
            case VM_CMP_GT: return c > 0;
            default: return false;
        }
    }
    auto num = [](char t) { return t == 'd' || t == 'f' || t == 'i' || t == 'l'; };
    const bool bothNumbers = (num(a.t) || a.t == 'b') && (num(b.t) || b.t == 'b');
    const bool stringBool = (a.t == 's' && b.t == 'b') || (a.t == 'b' && b.t == 's');
    const bool undefinedPair = a.t == 'u' && b.t == 'u';
    // Operands of unlike kinds, such as a number and a string, are only "not equal": no ordering
    // holds between them, nor equality.
    if (!bothNumbers && !stringBool && !undefinedPair) return k == VM_CMP_NE;
    // Beside a bool a string counts as 1 when its pointer is set and 0 when null; its text is not
    // read.
    auto integer = [](const Operand& o) -> int64_t { return o.t == 's' ? (o.s ? 1 : 0) : o.l; };
    double diff;
    const bool da = a.t == 'd' || a.t == 'f';
    const bool db = b.t == 'd' || b.t == 'f';
    if (da || db) {
        const double x = da ? a.d : static_cast<double>(integer(a));
        const double y = db ? b.d : static_cast<double>(integer(b));
        diff = x - y;
        // With a bool involved the fraction of the difference is dropped: 1.5 against true leaves
        // 0.5, which becomes 0, so the two are equal.
        if (a.t == 'b' || b.t == 'b') diff = std::trunc(diff);
    } else {
        // The exact difference: its magnitude is below 2^64 and fits an
        // unsigned subtraction of the larger minus the smaller, so the sign
        // is never lost to wrap-around (INT64_MIN < 1).
        const int64_t x = integer(a);
        const int64_t y = integer(b);
        const auto ux = static_cast<uint64_t>(x);
        const auto uy = static_cast<uint64_t>(y);
        diff = x >= y ? static_cast<double>(ux - uy) : -static_cast<double>(uy - ux);
    }
    // Numbers this close count as equal, and the strict orders need more than that distance. With
    // an epsilon of 0.01, 1.005 equals 1.0 and is not greater than it.
    const double e = ValueSettings.epsilon;
    switch (k) {
        case VM_CMP_LT: return diff < -e;
        case VM_CMP_LE: return diff <= e;
        case VM_CMP_EQ: return diff >= -e && diff <= e;
        case VM_CMP_NE: return diff > e || diff < -e;
        case VM_CMP_GE: return diff >= -e;
        case VM_CMP_GT: return diff > e;
        default: return false;
    }
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Longer text would be cut to fit; the %g, %d and %lld results VM_Conv asks for are all
    // shorter than this.
    char text[64];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

}  // namespace

// Runs one two-operand instruction: resolves both entries, computes through Binary and writes the
// result so that it ends at the left entry's end. An int32 above a value takes 4 + 16 bytes, so
// the 16-byte result starts at sp + 4.
uint8_t* VM_Binary(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t op = VM_Index(w);
    const uint32_t rt = VM_Type1(w);
    const uint32_t lt = VM_Type2(w);
    const int32_t rb = VM_StackBytes(rt);
    const int32_t lb = VM_StackBytes(lt);
    uint8_t* end = sp + rb + lb;
    Operand a;
    Operand b;
    Operand r;
    std::string error;
    std::string leftError;
    bool ok = Resolve(sp, rt, &b, &error, op, 1, false);
    // Resolve stands before the && so that the left entry is consumed even when the right one
    // failed; otherwise its reference would stay behind in the dropped stack space.
    ok = Resolve(sp + rb, lt, &a, &leftError, op, 2, false) && ok;
    // The right operand's message wins; the left one's is used only when the right gave none.
    if (error.empty() && !leftError.empty()) error.swap(leftError);
    if (ok) ok = Binary(op, w, a, b, &r, &error);
    Release(a);
    Release(b);
    const int32_t size = ResultBytes(lt, rt);
    if (!ok) {
        r = Operand{};
        r.t = 'd';
        // A zero fills the result entry before the error is reported, so the stack already has its
        // final shape by then.
        WriteResult(end - size, size, r);
        VMRuntimeError(f, "%s", error.c_str());
        return end - size;
    }
    WriteResult(end - size, size, r);
    return end - size;
}

// Negates or inverts the top entry in place; the entry keeps its type and size, so sp is returned
// unchanged on every path.
uint8_t* VM_Unary(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t op = VM_Index(w);
    const uint32_t type = VM_Type1(w);
    const bool neg = op == VM_OP_NEG;
    switch (type) {
        case VM_TYPE_DOUBLE: {
            const double d = VM_Get<double>(sp);
            // Inversion works on the integer part: 5.0 becomes ~5 = -6.0.
            VM_Set(sp, neg ? -d : static_cast<double>(~DoubleToInt64(d)));
            return sp;
        }
        case VM_TYPE_FLOAT: {
            const float d = VM_Get<float>(sp);
            VM_Set(sp, neg ? -d : static_cast<float>(~DoubleToInt32(d)));
            return sp;
        }
        case VM_TYPE_INT32: {
            const auto v = static_cast<uint32_t>(VM_Get<int32_t>(sp));
            // Unsigned negation wraps, so the smallest int32 stays as it is and no signed overflow
            // occurs.
            VM_Set(sp, static_cast<int32_t>(neg ? 0u - v : ~v));
            return sp;
        }
        case VM_TYPE_BOOL: {
            const int32_t v = VM_Get<int32_t>(sp);
            // For a typed bool the inversion is logical and gives 0 or 1, not the bitwise
            // complement.
            VM_Set(sp, static_cast<int32_t>(neg ? 0u - static_cast<uint32_t>(v) : (v == 0 ? 1u : 0u)));
            return sp;
        }
        case VM_TYPE_INT64: {
            const auto v = static_cast<uint64_t>(VM_Get<int64_t>(sp));
            VM_Set(sp, static_cast<int64_t>(neg ? 0 - v : ~v));
            return sp;
        }
        case VM_TYPE_STRING:
            VMRuntimeError(f, "%s", StringMessage(op, 1, true).c_str());
            return sp;
        case VM_TYPE_VALUE: break;
        default: return sp;
    }
    RValue v;
    VM_TakeValue(sp, &v);
    const uint32_t kind = v.Kind();
    if (kind == VALUE_REAL || kind == VALUE_BOOL) {
        // Only the payload changes and the kind stays, so a bool value goes back as a bool value
        // holding the new number.
        v.val = neg ? -v.val : static_cast<double>(~DoubleToInt64(v.val));
    } else if (kind == VALUE_INT32) {
        v.v32 = static_cast<int32_t>(neg ? 0u - static_cast<uint32_t>(v.v32) : ~static_cast<uint32_t>(v.v32));
    } else if (kind == VALUE_INT64) {
        v.v64 = static_cast<int64_t>(neg ? 0 - static_cast<uint64_t>(v.v64) : ~static_cast<uint64_t>(v.v64));
    } else {
        Operand o;
        std::string error;
        if (kind == VALUE_STRING) {
            // Passed as untyped because the string came from a value, so a negation names the
            // side: "DoNeg :1: ".
            error = StringMessage(op, 1, false);
        } else {
            Resolve(sp, VM_TYPE_VALUE, &o, &error, op, 1, false);
        }
        v.ReleaseAndClear();
        v = RValue::Real(0);
        VM_PutValue(sp, &v);
        VMRuntimeError(f, "%s", error.c_str());
        return sp;
    }
    VM_PutValue(sp, &v);
    return sp;
}

// Compares the left entry with the right one and leaves an int32 0 or 1 in the last 4 bytes of the
// space they took. Operands that cannot be compared give 0, written before the error is reported.
uint8_t* VM_Compare(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t rt = VM_Type1(w);
    const uint32_t lt = VM_Type2(w);
    const int32_t rb = VM_StackBytes(rt);
    uint8_t* end = sp + rb + VM_StackBytes(lt);
    Operand a;
    Operand b;
    std::string error;
    std::string leftError;
    bool ok = Resolve(sp, rt, &b, &error, 0, 1, true);
    ok = Resolve(sp + rb, lt, &a, &leftError, 0, 2, true) && ok;
    if (error.empty() && !leftError.empty()) error.swap(leftError);
    const bool result = ok && CompareOperands(a, b, VM_Kind(w));
    Release(a);
    Release(b);
    VM_Set<int32_t>(end - 4, result ? 1 : 0);
    if (!ok) VMRuntimeError(f, "%s", error.c_str());
    return end - 4;
}

// Converts the top entry from the first type to the second. The result ends where the source
// ended, so sp moves down for a wider target and up for a narrower one: int32 to value starts 12
// bytes lower.
uint8_t* VM_Conv(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t from = VM_Type1(w);
    const uint32_t to = VM_Type2(w);
    uint8_t* end = sp + VM_StackBytes(from);
    Operand o;
    if (from == VM_TYPE_VALUE) {
        RValue v;
        VM_TakeValue(sp, &v);
        const uint32_t kind = v.Kind();
        if (kind == VALUE_UNSET) {
            VMRuntimeError(f, "DoConv :1: Could not find variable");
            return sp;
        }
        if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
            o.t = 'b';
            // Undefined and null go on as bools, true when the payload is not zero.
            o.l = v.v64;
        } else if (kind == VALUE_REAL || kind == VALUE_BOOL) {
            o.t = 'd';
            o.d = v.val;
        } else if (kind == VALUE_INT32) {
            o.t = 'i';
            o.l = v.v32;
        } else if (kind == VALUE_INT64) {
            o.t = 'l';
            o.l = v.v64;
        } else if (kind == VALUE_STRING) {
            o.t = 's';
            o.s = v.pString;
            v.SetCleared();
        } else {
            const char* what = kind == VALUE_ARRAY ? "DoConv :1: illegal array use"
                               : kind == VALUE_PTR ? "DoConv :1: illegal pointer use"
                                                   : "DoConv :1: Malformed variable";
            v.ReleaseAndClear();
            VM_Set(sp, RValue::Real(0));
            VMRuntimeError(f, "%s", what);
            return sp;
        }
    } else {
        std::string ignored;
        if (!Resolve(sp, from, &o, &ignored, 0, 1, false)) {
            VMRuntimeError(f, "DoConv :: Execution Error");
            return sp;
        }
    }
    // Reduces a bool to 0 or 1, so that the double and float targets, which read it through d,
    // give 0.0 or 1.0.
    if (o.t == 'b') o.l = o.l != 0;
    const int32_t size = VM_StackBytes(to);
    uint8_t* at = end - size;
    const bool isString = o.t == 's';
    const char* text = isString && o.s ? o.s->Text() : "";
    // A string is read as far as it looks like a number: "12abc" gives 12, and text with no
    // leading number gives 0.
    const double d = isString ? std::atof(text) : o.t == 'd' || o.t == 'f' ? o.d : static_cast<double>(o.l);
    switch (to) {
        case VM_TYPE_DOUBLE: VM_Set(at, d); break;
        case VM_TYPE_FLOAT: VM_Set(at, static_cast<float>(d)); break;
        case VM_TYPE_INT32:
            // A double goes through int64 and keeps its low 32 bits, so 4294967297.0 gives 1. The
            // string "3.7" gives 3.
            VM_Set(at, isString ? std::atoi(text) : o.t == 'b' ? int32_t{o.l != 0} : static_cast<int32_t>(Trunc(o)));
            break;
        case VM_TYPE_INT64:
            VM_Set(at, isString ? static_cast<int64_t>(std::atol(text)) : o.t == 'b' ? int64_t{o.l != 0} : Trunc(o));
            break;
        case VM_TYPE_BOOL: {
            bool b;
            if (isString) {
                // Only the exact text "true" is true; "1" and "True" are false.
                b = std::strcmp(text, "true") == 0;
            } else if (o.t == 'd' || o.t == 'f') {
                // True above 0.5, so 0.5 itself is false; written as a negation, the test also
                // makes a NaN true.
                b = !(o.d <= 0.5);
            } else {
                // A negative integer is false here, although a bool's own payload counts as true
                // whenever it is not zero.
                b = o.t == 'b' ? o.l != 0 : o.l > 0;
            }
            VM_Set<int32_t>(at, b ? 1 : 0);
            break;
        }
        case VM_TYPE_VALUE: {
            RValue v;
            if (isString) {
                VM_StringValue(&v, o.s);
                // The value now owns the reference; nulling it keeps the Release at the end from
                // dropping it.
                o.s = nullptr;
            } else if (o.t == 'l') {
                v = RValue::Int64(o.l);
            } else if (o.t == 'b') {
                v = RValue::Bool(o.l != 0);
            } else {
                // An int32 lands here as well and becomes a real value: 7 is stored as 7.0. Only
                // int64 and typed bools keep their kind.
                v = RValue::Real(d);
            }
            VM_PutValue(at, &v);
            break;
        }
        case VM_TYPE_STRING: {
            if (isString) {
                // The same string moves across without a copy, and is nulled for the same reason
                // as above.
                VM_Set(at, o.s);
                o.s = nullptr;
                break;
            }
            std::string t;
            // %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06".
            if (o.t == 'd' || o.t == 'f') t = Format("%g", o.d);
            else if (o.t == 'i') t = Format("%d", static_cast<int32_t>(o.l));
            else if (o.t == 'l') t = Format("%lld", static_cast<long long>(o.l));
            else t = o.l != 0 ? "true" : "false";
            VM_Set(at, VM_NewString(t.c_str()));
            break;
        }
        default:
            Release(o);
            VMRuntimeError(f, "DoConv :: Execution Error");
            return sp;
    }
    // Must follow the switch: text points into this string, and the numeric targets read it there.
    Release(o);
    return at;
}

// The direct form of VM_Conv from int32 to value. The number is read first because the 16-byte
// value, starting 12 bytes lower, overwrites the 4 bytes it came from.
uint8_t* VM_ConvIntToValue(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*) {
    RValue v = RValue::Real(VM_Get<int32_t>(sp));
    sp -= 12;
    VM_PutValue(sp, &v);
    return sp;
}
