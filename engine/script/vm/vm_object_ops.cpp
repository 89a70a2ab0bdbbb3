// The instruction forms of the script object runtime: Add, Sub, Mul, Div,
// Mod, And, Or, Xor, Shl, Shr, Neg, Not and Conv with a flag in bits 8-11,
// and Compare kinds 7-15. They follow the runtime's rules rather than the
// instruction's types: every operand is first taken as a value (numbers as
// reals, bools as bool values, strings as string values, types without a
// stack entry as undefined), then converted by the runtime.
//
// An unset operand throws a ReferenceError, a conversion that cannot be
// made a TypeError; both are the runtime's error objects, so a try block of
// the running code takes them at the dispatch loop's exception check. The
// result entry is written whatever happens (undefined, or a false bool), so
// the stack keeps the shape preparation gave it when the code goes on after
// an exception that no handler took.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/runtime/object_base.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

namespace {

// Statuses of the runtime's conversions.
constexpr int kDone = 0;
constexpr int kNotConvertible = 1;
constexpr int kUnwinding = 2;
// ToPrimitive's hint for + (a Date prefers its text, every other object its number).
constexpr int kHintDefault = 2;

bool OperatorsInstalled() {
    const CScriptObjects& s = ScriptObjects;
    return s.on && s.throwError && s.toNumber && s.toPrimitive && s.toString && s.toInt32 && s.toUint32 &&
           s.toBoolean && s.lessThan && s.looseEquals && s.strictEquals && s.hasProperty;
}

// The entry of the type as a value; the entry's ownership moves into out.
void TakeOperand(const uint8_t* at, uint32_t type, RValue* out) {
    switch (type) {
        case VM_TYPE_DOUBLE: *out = RValue::Real(VM_Get<double>(at)); return;
        case VM_TYPE_FLOAT: *out = RValue::Real(VM_Get<float>(at)); return;
        case VM_TYPE_INT32:
        case VM_TYPE_SHORT: *out = RValue::Real(VM_Get<int32_t>(at)); return;
        case VM_TYPE_INT64: *out = RValue::Real(static_cast<double>(VM_Get<int64_t>(at))); return;
        case VM_TYPE_BOOL: *out = RValue::Bool(VM_Get<int32_t>(at) != 0); return;
        case VM_TYPE_VALUE: VM_TakeValue(at, out); return;
        case VM_TYPE_STRING:
        case VM_TYPE_DEBUGSTRING: VM_StringValue(out, VM_Get<RefString*>(at)); return;
        default: *out = RValue(); return;  // no entry: undefined
    }
}

void ThrowType(const char* message) {
    ScriptObjects.throwError(false, message);
}
void ThrowReference(const char* message) {
    ScriptObjects.throwError(true, message);
}

// Both operands must be set: the left one is looked at first.
bool BothSet(const RValue& left, const RValue& right, const char* leftText, const char* rightText) {
    if (left.Kind() == VALUE_UNSET) {
        ThrowReference(leftText);
        return false;
    }
    if (right.Kind() == VALUE_UNSET) {
        ThrowReference(rightText);
        return false;
    }
    return true;
}

using Conversion = int (*)(RValue* out, const RValue* value);

// A numeric conversion (ToNumber, ToInt32, ToUint32) to a double; false
// after the TypeError of a value it cannot convert, or when the
// conversion's own script code threw.
bool ToDouble(Conversion convert, const RValue& value, const char* failText, double* out) {
    RValue number;
    const int status = convert(&number, &value);
    if (status == kDone && number.Kind() == VALUE_REAL) {
        *out = number.val;
        return true;
    }
    if (status == kNotConvertible || status == kDone) ThrowType(failText);
    return false;
}

struct BinaryTexts {
    const char* unsetLeft;
    const char* unsetRight;
    const char* failLeft;
    const char* failRight;
};

bool Numbers(Conversion convert, const RValue& left, const RValue& right, const BinaryTexts& t, double* x,
             double* y) {
    return BothSet(left, right, t.unsetLeft, t.unsetRight) && ToDouble(convert, left, t.failLeft, x) &&
           ToDouble(convert, right, t.failRight, y);
}

// + of the runtime: primitives first; a string on either side makes both
// strings, joined; otherwise both numbers, added.
void AddPrimitives(const RValue& left, const RValue& right, RValue* result) {
    static const BinaryTexts kTexts = {
        "could not find variable before '+' operator", "could not find variable after '+' operator",
        "Could not convert left-hand-side of add operator to a number",
        "Could not convert right-hand-side of add operator to a number"};
    if (!BothSet(left, right, kTexts.unsetLeft, kTexts.unsetRight)) return;
    RValue lp;
    RValue rp;
    int status = ScriptObjects.toPrimitive(&lp, &left, kHintDefault);
    if (status != kDone) {
        if (status == kNotConvertible) ThrowType("Could not convert left-hand-side of add operator to a primitive");
        return;
    }
    status = ScriptObjects.toPrimitive(&rp, &right, kHintDefault);
    if (status != kDone) {
        if (status == kNotConvertible) ThrowType("Could not convert right-hand-side of add operator to a primitive");
        return;
    }
    if (lp.Kind() == VALUE_STRING || rp.Kind() == VALUE_STRING) {
        RValue ls;
        RValue rs;
        status = ScriptObjects.toString(&ls, &lp);
        if (status != kDone || ls.Kind() != VALUE_STRING) {
            if (status != kUnwinding) ThrowType("Could not convert left-hand-side of add operator to a primitive");
            return;
        }
        status = ScriptObjects.toString(&rs, &rp);
        if (status != kDone || rs.Kind() != VALUE_STRING) {
            if (status != kUnwinding) ThrowType("Could not convert right-hand-side of add operator to a primitive");
            return;
        }
        std::string text = ls.pString ? ls.pString->Text() : "";
        text += rs.pString ? rs.pString->Text() : "";
        MakeStringValue(result, text.c_str());
        return;
    }
    double x = 0;
    double y = 0;
    if (!ToDouble(ScriptObjects.toNumber, lp, kTexts.failLeft, &x) ||
        !ToDouble(ScriptObjects.toNumber, rp, kTexts.failRight, &y))
        return;
    *result = RValue::Real(x + y);
}

// The remainder of the runtime's %: NaN for a NaN operand, an infinite
// dividend or a zero divisor; the dividend for an infinite divisor or a zero
// dividend; otherwise fmod.
double ScriptRemainder(double x, double y) {
    if (std::isnan(x) || std::isnan(y) || std::isinf(x) || y == 0) return std::nan("");
    if (std::isinf(y) || x == 0) return x;
    return std::fmod(x, y);
}

int32_t ToInt32Bits(double d) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

// A binary arithmetic, logic or shift form; result stays undefined after a throw.
void ObjectBinary(uint32_t op, uint32_t w, const RValue& left, const RValue& right, RValue* result) {
    const int32_t flag = VM_Kind(w);
    double x = 0;
    double y = 0;
    switch (op) {
        case VM_OP_ADD:
            if (flag == 1) {
                AddPrimitives(left, right, result);
                return;
            }
            if (Numbers(ScriptObjects.toNumber, left, right,
                        {"could not find variable before '+'", "could not find variable after '+'",
                         "Could not convert left-hand-side of add operator to a number # 2",
                         "Could not convert right-hand-side of add operator to a number # 2"},
                        &x, &y))
                *result = RValue::Real(x + y);
            return;
        case VM_OP_SUB:
            if (Numbers(ScriptObjects.toNumber, left, right,
                        {"could not find variable before '-'", "could not find variable after '-'",
                         "Could not convert left-hand-side of subtraction operator to a number",
                         "Could not convert right-hand-side of subtraction operator to a number"},
                        &x, &y))
                *result = RValue::Real(x - y);
            return;
        case VM_OP_MUL:
            if (Numbers(ScriptObjects.toNumber, left, right,
                        {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                         "Could not convert left-hand-side of '*' operator to a number",
                         "Could not convert right-hand-side of '*' operator to a number"},
                        &x, &y))
                *result = RValue::Real(x * y);
            return;
        case VM_OP_DIV:
            if (Numbers(ScriptObjects.toNumber, left, right,
                        {"could not find lhs variable on div", "could not find lhs variable on div",
                         "Could not convert left-hand-side of '/' operator to a number",
                         "Could not convert right-hand-side of '/' operator to a number"},
                        &x, &y))
                *result = RValue::Real(x / y);
            return;
        case VM_OP_MOD:
            if (Numbers(ScriptObjects.toNumber, left, right,
                        {"could not find lhs variable on mod", "could not find lhs variable on mod",
                         "Could not convert left-hand-side of '%' operator to a number",
                         "Could not convert right-hand-side of '%' operator to a number"},
                        &x, &y))
                *result = RValue::Real(ScriptRemainder(x, y));
            return;
        case VM_OP_AND:
            if (Numbers(ScriptObjects.toInt32, left, right,
                        {"could not find variable before '&'", "could not find variable after '&'",
                         "DoAnd - could not convert lhs expr to a number",
                         "DoAnd - could not convert rhs expr to a number"},
                        &x, &y))
                *result = RValue::Real(ToInt32Bits(x) & ToInt32Bits(y));
            return;
        case VM_OP_OR:
            if (Numbers(ScriptObjects.toInt32, left, right,
                        {"could not find variable before '|'", "could not find variable after '|'",
                         "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
                        &x, &y))
                *result = RValue::Real(ToInt32Bits(x) | ToInt32Bits(y));
            return;
        case VM_OP_XOR:
            if (Numbers(ScriptObjects.toInt32, left, right,
                        {"could not find variable before '^'", "could not find variable after '^'",
                         "DoXor - could not convert lhs expr to a number",
                         "DoXor - could not convert rhs expr to a number"},
                        &x, &y))
                *result = RValue::Real(ToInt32Bits(x) ^ ToInt32Bits(y));
            return;
        case VM_OP_SHL:
            if (Numbers(ScriptObjects.toInt32, left, right,
                        {"could not find variable before '<<'", "could not find variable after '<<'",
                         "DoShl - could not convert lhs expr to a number",
                         "DoShl - could not convert rhs expr to a number"},
                        &x, &y)) {
                const uint32_t count = static_cast<uint32_t>(ToInt32Bits(y)) & 31u;
                *result = RValue::Real(static_cast<int32_t>(static_cast<uint32_t>(ToInt32Bits(x)) << count));
            }
            return;
        case VM_OP_SHR: {
            static const BinaryTexts kTexts = {"could not find variable before '>>'",
                                               "could not find variable after '>>'",
                                               "DoShr - could not convert lhs expr to a number",
                                               "DoShr - could not convert rhs expr to a number"};
            // Immediate bit 15: the logical shift (>>>) of an unsigned left operand.
            const bool logical = (w & 0x8000u) != 0;
            if (!BothSet(left, right, kTexts.unsetLeft, kTexts.unsetRight) ||
                !ToDouble(logical ? ScriptObjects.toUint32 : ScriptObjects.toInt32, left, kTexts.failLeft, &x) ||
                !ToDouble(ScriptObjects.toUint32, right, kTexts.failRight, &y))
                return;
            const uint32_t count = static_cast<uint32_t>(static_cast<int64_t>(y)) & 31u;
            if (logical) {
                *result = RValue::Real(static_cast<uint32_t>(static_cast<int64_t>(x)) >> count);
            } else {
                *result = RValue::Real(ToInt32Bits(x) >> count);
            }
            return;
        }
        default: return;
    }
}

// Neg, Not and Conv. *boolean receives a bool result (logical not, conv to
// bool), *result a value result.
void ObjectUnary(uint32_t op, uint32_t w, const RValue& operand, RValue* result, bool* boolean) {
    const int32_t flag = VM_Kind(w);
    double x = 0;
    switch (op) {
        case VM_OP_NEG:
            if (operand.Kind() == VALUE_UNSET) {
                ThrowReference(flag == 1 ? "could not find lhs variable in unary-"
                                         : "could not find lhs variable in unary - #2");
            } else if (ToDouble(ScriptObjects.toNumber, operand, "Unary - could not convert expr to a number", &x)) {
                *result = RValue::Real(-x);
            }
            return;
        case VM_OP_NOT:
            if (flag == 1) {
                if (operand.Kind() == VALUE_UNSET) {
                    ThrowReference("could not find lhs variable in logical not");
                } else {
                    *boolean = !ScriptObjects.toBoolean(&operand);
                }
            } else if (operand.Kind() == VALUE_UNSET) {
                ThrowReference("could not find lhs variable in binary not");
            } else if (ToDouble(ScriptObjects.toInt32, operand, "Unary ~ could not convert expr to a number", &x)) {
                *result = RValue::Real(~ToInt32Bits(x));
            }
            return;
        default:  // Conv
            if (operand.Kind() == VALUE_UNSET) {
                ThrowReference("could not find lhs variable on conv");
            } else if (flag == 1) {
                *boolean = ScriptObjects.toBoolean(&operand);
            } else if (ToDouble(ScriptObjects.toNumber, operand, "DoConv - could not convert expr to a number", &x)) {
                *result = RValue::Real(x);
            }
            return;
    }
}

// x < y of the runtime; an undefined outcome (a NaN) or a throw is false.
bool LessThan(const RValue& x, const RValue& y, bool leftFirst, bool* undefinedOutcome) {
    RValue r;
    *undefinedOutcome = true;
    if (ScriptObjects.lessThan(&r, &x, &y, leftFirst) != kDone || r.Kind() != VALUE_REAL) return false;
    *undefinedOutcome = false;
    return r.val != 0;
}

bool ObjectCompare(int32_t kind, const RValue& left, const RValue& right) {
    bool undefinedOutcome = false;
    switch (kind) {
        case 7:
        case 8:
        case 9:
        case 10: {
            if (!BothSet(left, right, "could not find lhs variable on assignment",
                         "could not find lhs variable on assignment"))
                return false;
            // 7 l < r, 8 r < l, 9 not (r < l), 10 not (l < r); the left
            // operand is always made primitive first.
            const bool swapped = kind == 8 || kind == 9;
            const bool less = swapped ? LessThan(right, left, false, &undefinedOutcome)
                                      : LessThan(left, right, true, &undefinedOutcome);
            if (undefinedOutcome) return false;
            return kind <= 8 ? less : !less;
        }
        case 11: {
            if (!BothSet(left, right, "could not find variable before 'in'", "could not find variable after 'in'"))
                return false;
            if (right.Kind() != VALUE_OBJECT || !right.pObj) {
                ThrowType("right-hand side of in operator must be an object");
                return false;
            }
            RValue name;
            const int status = ScriptObjects.toString(&name, &left);
            if (status != kDone || name.Kind() != VALUE_STRING || !name.pString) {
                if (status != kUnwinding) ThrowType("could not convert left-hand side of in operator to a string");
                return false;
            }
            return ScriptObjects.hasProperty(right.pObj, name.pString->Text());
        }
        case 12:
        case 13: {
            if (!BothSet(left, right, "could not find variable before comparison",
                         "could not find variable after comparison"))
                return false;
            RValue r = RValue::Real(0);
            if (ScriptObjects.looseEquals(&r, &left, &right) != kDone) return false;
            return (r.val != 0) == (kind == 12);
        }
        default: {  // 14 ===, 15 !==: one text names both operators
            const bool strict = kind == 14;
            if (!BothSet(left, right, "could not find variable before '==='/'!=='",
                         "could not find variable after '==='/'!=='"))
                return false;
            return ScriptObjects.strictEquals(&left, &right) == strict;
        }
    }
}

bool Ready(uint32_t w, VMFrame* f) {
    if (OperatorsInstalled()) return true;
    VMRuntimeError(f, "%s :: instruction form of the script object runtime while that runtime is off",
                   VM_InstructionName(VM_Index(w)));
    return false;
}

}  // namespace

uint8_t* VM_ObjectBinary(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t rt = VM_Type1(w);
    const uint32_t lt = VM_Type2(w);
    const int32_t rb = VM_StackBytes(rt);
    uint8_t* end = sp + rb + VM_StackBytes(lt);
    RValue right;
    RValue left;
    TakeOperand(sp, rt, &right);
    TakeOperand(sp + rb, lt, &left);
    const uint32_t op = VM_Index(w);
    if (op == VM_OP_COMPARE) {
        const bool outcome = Ready(w, f) && ObjectCompare(VM_Kind(w), left, right);
        VM_Set<int32_t>(end - 4, outcome ? 1 : 0);
        return end - 4;
    }
    RValue result;
    if (Ready(w, f)) ObjectBinary(op, w, left, right, &result);
    return VM_PushValue(end, &result);
}

uint8_t* VM_ObjectUnary(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t type = VM_Type1(w);
    uint8_t* end = sp + VM_StackBytes(type);
    RValue operand;
    TakeOperand(sp, type, &operand);
    RValue result;
    bool boolean = false;
    if (Ready(w, f)) ObjectUnary(VM_Index(w), w, operand, &result, &boolean);
    if (VM_ObjectFormResult(w) == VM_TYPE_BOOL) {
        VM_Set<int32_t>(end - 4, boolean ? 1 : 0);
        return end - 4;
    }
    return VM_PushValue(end, &result);
}
