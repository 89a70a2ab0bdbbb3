// Bytecode against compiled code: each program is written twice, as the
// bytecode the data file carries and as the C++ the compiler writes for it
// (value operators, variable records, WithStatement, calls through name
// records), and both run over the same argument pairs of every operand kind.
// They must leave the same result, the same errors and the same instance
// variables behind. The two forms share no arithmetic: the bytecode machine
// has its own, so a change to either that the other does not make shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/with_iterator.h"
#include "tests/common/assembled_code.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"
#include "tests/common/value_kind_text.h"
#include "tests/script/vm/vm_code_strings.h"

namespace vm_compiled_agreement_tests {

constexpr int32_t kHp = 100000;    // instance slot 0
constexpr int32_t kList = 100001;  // instance slot 1
CompiledVariableRef g_hp = {"hp", kHp};
CompiledVariableRef g_list = {"list", kList};
CompiledFunctionRef g_pair = {"vtl_pair", 0};

// vtl_pair(a, b): a + b by the value operators (strings join in order).
void Pair(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = args[0] + args[1];
}

bool IsNumber(const RValue& v) {
    const uint32_t k = v.Kind();
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// a < b as compiled code writes it: numbers by their difference against the
// epsilon (two int64 exactly), texts by their bytes; any other pair is not
// less.
bool Less(const RValue& a, const RValue& b) {
    if (a.Kind() == VALUE_INT64 && b.Kind() == VALUE_INT64) return a.v64 < b.v64;
    if (IsNumber(a) && IsNumber(b)) return ValueToReal(&a) - ValueToReal(&b) < -1e-5;
    if (a.Kind() == VALUE_STRING && b.Kind() == VALUE_STRING)
        return std::string(a.pString->Text()) < std::string(b.pString->Text());
    return false;
}

// a <kind k> b (0 lt, 1 le, 2 eq, 3 ne, 4 ge, 5 gt) as compiled code writes
// it: two int64 exactly, other numbers by their difference against the
// epsilon (so no kind holds with NaN).
bool Holds(int k, const RValue& a, const RValue& b) {
    if (a.Kind() == VALUE_INT64 && b.Kind() == VALUE_INT64) {
        const bool held[] = {a.v64 < b.v64, a.v64 <= b.v64, a.v64 == b.v64,
                             a.v64 != b.v64, a.v64 >= b.v64, a.v64 > b.v64};
        return held[k];
    }
    const double d = ValueToReal(&a) - ValueToReal(&b);
    const double e = 1e-5;
    const bool held[] = {d < -e, d <= e, std::fabs(d) <= e, std::fabs(d) > e, d >= -e, d > e};
    return held[k];
}

// The constants the comparisons program compares argument 0 with, by kind.
constexpr double kComparedConstants[] = {2.5, 3, -3};

// The bytecode of the comparisons program (see Programs()).
std::string Comparisons(const std::string& a0, const std::string& a1) {
    const char* const kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    const char* const constants[] = {"push.d 2.5\ncompare.d.v ", "push.i 3\ncompare.i.v ",
                                     "push.e #-3\ncompare.i.v "};
    std::string code = a0 + "pop.v.v v:-7:100000\n" + a1 + "pop.v.v v:-7:100001\n" + a1 +
                       "pop.v.v v:-1:100000\npush.i 0\n";
    // A 0 or the bit, added to the sum on the stack.
    auto choose = [&](const std::string& label, int bit, bool onTrue) {
        const std::string taken = "push.i " + std::to_string(onTrue ? 1 << bit : 0) + "\n";
        const std::string passed = "push.i " + std::to_string(onTrue ? 0 : 1 << bit) + "\n";
        code += (onTrue ? "branchtrue @t" : "branchfalse @t") + label + "\n" + passed + "branch @j" + label +
                "\nt" + label + ": " + taken + "j" + label + ": add.i.i\n";
    };
    for (int k = 0; k < 6; ++k) {
        const std::string kind = kinds[k], n = std::to_string(k);
        code += "push.v v:-7:100000\npush.v v:-7:100001\ncompare.v.v " + kind + "\n";
        choose("a" + n, k, true);
        code += "push.v v:-13:0\n" + std::string(constants[k % 3]) + kind + "\n";
        choose("b" + n, 6 + k, false);
        code += "push.v v:-1:100000\npush.d 2.5\ncompare.d.v " + kind + "\n";
        choose("c" + n, 12 + k, true);
        code += a0 + a1 + "compare.v.v " + kind + "\nconv.b.i\npush.i " + std::to_string(1 << (18 + k)) +
                "\nmul.i.i\nadd.i.i\n";
    }
    return code + "return.i";
}

// The script both forms call: argument0 * 2.
constexpr const char* kDoubleBytecode = "push.v v:-13:0\npush.d 2\nmul.d.v\nreturn.v";
RValue* vtl_Script_double(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    StackTraceScope frame("vtl_Script_double");
    RValue argument0;
    if (argc > 0) argument0 = *args[0];
    frame.SetLine(1);
    *result = argument0 * 2.0;
    return result;
}

// The scripts of the closure program: make_adder(n) keeps total = n in its
// locals and gives a function that adds its argument to total and returns
// it; the function reaches total through its scope chain.
const std::string kMakeAdderBytecode =
    "push.v v:-13:0\npop.v.v v:-7:100001\npush.i $adder\nconv.i.v\ncall.i $ref #1\nreturn.v";
constexpr const char* kAdderBytecode =
    "push.v v:-12:100001\npush.v v:-13:0\nadd.v.v\npop.v.v v:-12:100001\npush.v v:-12:100001\nreturn.v";
// The script of the Arguments program (its code asks for an Arguments
// object): arguments[0] + arguments[arguments.length - 1].
constexpr const char* kFirstPlusLastBytecode =
    "push.d 0\nconv.d.v\npush.v v:-7:100000\npush.v v:-10:100000\n"
    "push.s 2\nconv.s.v\npush.v v:-7:100000\npush.v v:-10:100000\npush.d 1\nsub.d.v\n"
    "push.v v:-7:100000\npush.v v:-10:100000\nadd.v.v\nreturn.v";
// Their compiled forms are never run: both forms of each program run the
// bytecode scripts' work in the program itself.
RValue* vtl_Script_unused(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

// The argument pairs a program is defined over alike in both forms. Outside
// them the forms follow rules of their own on purpose: the compiled value
// operators let the left operand's kind decide and ignore a pair they cannot
// combine, where the bytecode machine widens the kinds and raises an error.
enum class Domain {
    kNumbers,
    kTexts,
    kNumbersOrTexts,
    kAny,
    // Numbers but NaN, which each form converts to int32 by a rule of its
    // own (0 in the bytecode machine, the most negative int32 in compiled
    // code and the built-ins), kept apart on purpose.
    kNumbersNotNaN,
    kReals,
};

using CompiledBody = std::function<RValue(CInstance* self, CInstance* other, RValue* args)>;

struct Program {
    const char* name;
    std::string bytecode;  // $a: obj_a, $s0: the script's call index, $pair: vtl_pair's
    CompiledBody compiled;
    Domain domain = Domain::kNumbersOrTexts;
    // The bytecode runs with the script object runtime on (function
    // objects, calls through values).
    bool objectRuntime = false;
};

// Argument pairs: every operand kind on each side, the edges of each width,
// and the pairs that raise errors.
std::vector<std::pair<RValue, RValue>> ArgumentPairs() {
    const double nan = std::nan("");
    return {
        {RValue::Real(7), RValue::Real(2.5)},
        {RValue::Real(-3.5), RValue::Real(4)},
        {RValue::Int32(7), RValue::Int32(-3)},
        {RValue::Int32(INT32_MAX), RValue::Int32(1)},
        {RValue::Int64(5000000000), RValue::Int64(3)},
        {RValue::Int64(INT64_MIN), RValue::Int64(1)},
        {RValue::Int64(INT64_MAX), RValue::Int32(-1)},
        {RValue::Int32(4), RValue::Int64(-9)},
        {RValue::Bool(true), RValue::Real(2)},
        {RValue::Real(nan), RValue::Real(1)},
        {RValue::Real(3), RValue::Real(nan)},
        {RValue::Int32(5), RValue::Int32(0)},
        {RValue::Real(5), RValue::Real(0)},
        {RValue::Text("ab"), RValue::Text("cd")},
        {RValue::Text("ab"), RValue::Real(2)},
        {RValue::Real(3), RValue::Text("xy")},
        {RValue(), RValue::Real(1)},
        {RValue::Real(2), RValue()},
    };
}

std::vector<Program> Programs() {
    const std::string a0 = "push.v v:-13:0\n", a1 = "push.v v:-13:1\n";
    std::vector<Program> p;
    // Arithmetic on two values of any kinds.
    p.push_back({"add", a0 + a1 + "add.v.v\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) { return a[0] + a[1]; }});
    p.push_back({"sub", a0 + a1 + "sub.v.v\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) { return a[0] - a[1]; }, Domain::kNumbers});
    p.push_back({"mul", a0 + a1 + "mul.v.v\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) { return a[0] * a[1]; }, Domain::kNumbers});
    p.push_back({"div", a0 + a1 + "div.v.v\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) { return a[0] / a[1]; }, Domain::kNumbers});
    // int32 division: a0 / a1 in 32 bits; by zero an error in both forms.
    p.push_back({"int32 div", a0 + "conv.v.i\n" + a1 + "conv.v.i\ndiv.i.i\nreturn.i",
                 [](CInstance*, CInstance*, RValue* a) {
                     return RValue::Int32(ValueToInt32(&a[0])) / RValue::Int32(ValueToInt32(&a[1]));
                 },
                 Domain::kNumbersNotNaN});
    // A compound assignment to an instance variable: hp = a0; hp += a1.
    p.push_back({"compound", a0 + "pop.v.v v:-1:100000\npush.v v:-1:100000\n" + a1 +
                                 "add.v.v\npop.v.v v:-1:100000\npush.v v:-1:100000\nreturn.v",
                 [](CInstance* self, CInstance*, RValue* a) {
                     Var(self, g_hp) = a[0];
                     Var(self, g_hp) += a[1];
                     return GetVar(self, g_hp);
                 }});
    // int64 arithmetic: (a0 ^ a1) << 3 in 64 bits, and a0 - a1 wrapping.
    p.push_back({"int64 bits", a0 + "conv.v.l\n" + a1 + "conv.v.l\nxor.l.l\npush.i 3\nshl.i.l\nreturn.l",
                 [](CInstance*, CInstance*, RValue* a) {
                     const auto bits = static_cast<uint64_t>(ValueToInt64(&a[0]) ^ ValueToInt64(&a[1]));
                     return RValue::Int64(static_cast<int64_t>(bits << 3));
                 },
                 Domain::kNumbers});
    p.push_back({"int64 sub", a0 + "conv.v.l\n" + a1 + "conv.v.l\nsub.l.l\nreturn.l",
                 [](CInstance*, CInstance*, RValue* a) {
                     const uint64_t d = static_cast<uint64_t>(ValueToInt64(&a[0])) -
                                        static_cast<uint64_t>(ValueToInt64(&a[1]));
                     return RValue::Int64(static_cast<int64_t>(d));
                 },
                 Domain::kNumbers});
    // A branch: the smaller of the two (a1 when neither is smaller).
    p.push_back({"branch", a0 + a1 + "compare.v.v lt\nbranchfalse @else\n" + a0 + "return.v\nelse: " + a1 + "return.v",
                 [](CInstance*, CInstance*, RValue* a) { return Less(a[0], a[1]) ? a[0] : a[1]; },
                 Domain::kNumbers});
    // Equality and inequality over every kind: (a0 == a1) * 2 + (a0 != a1).
    p.push_back({"equality", a0 + a1 + "compare.v.v eq\nconv.b.i\npush.i 2\nmul.i.i\n" + a0 + a1 +
                                 "compare.v.v ne\nconv.b.i\nadd.i.i\nreturn.i",
                 [](CInstance*, CInstance*, RValue* a) {
                     // Numbers: a != b is the difference's own test, so
                     // NaN is neither equal nor unequal.
                     bool equal = false, notEqual = true;
                     if (a[0].Kind() == VALUE_INT64 && a[1].Kind() == VALUE_INT64) {
                         equal = a[0].v64 == a[1].v64;
                         notEqual = !equal;
                     } else if (IsNumber(a[0]) && IsNumber(a[1])) {
                         const double d = ValueToReal(&a[0]) - ValueToReal(&a[1]);
                         equal = std::fabs(d) <= 1e-5;
                         notEqual = std::fabs(d) > 1e-5;
                     } else if (a[0].Kind() == VALUE_STRING && a[1].Kind() == VALUE_STRING) {
                         equal = std::string(a[0].pString->Text()) == a[1].pString->Text();
                         notEqual = !equal;
                     }
                     return RValue::Int32((equal ? 2 : 0) + (notEqual ? 1 : 0));
                 },
                 Domain::kAny});
    // Every comparison kind k, four ways, each setting bit k of its own
    // group of six: two locals and a branch on true; an argument and a
    // constant (a double, an int32, a short) and a branch on false; self.hp
    // (= a1) and a constant and a branch on true; two values left as a bool.
    p.push_back({"comparisons", Comparisons(a0, a1), [](CInstance* self, CInstance*, RValue* a) {
                     Var(self, g_hp) = a[1];
                     int32_t bits = 0;
                     for (int k = 0; k < 6; ++k) {
                         if (Holds(k, a[0], a[1])) bits |= 1 << k;
                         if (Holds(k, a[0], RValue::Real(kComparedConstants[k % 3]))) bits |= 1 << (6 + k);
                         if (Holds(k, GetVar(self, g_hp), RValue::Real(2.5))) bits |= 1 << (12 + k);
                         if (Holds(k, a[0], a[1])) bits |= 1 << (18 + k);
                     }
                     return RValue::Int32(bits);
                 },
                 Domain::kNumbers});
    // Arithmetic whose operands are a variable and a constant or a local,
    // its result stored into a local or self.hp or left on the stack:
    // l0 = a0; l1 = a1; l0 = l0 - l1; l1 = l0 * 3; hp = a0 + 0.5;
    // hp = hp / -2; return (l1 + l0) + (hp - 4).
    p.push_back({"variable arithmetic",
                 a0 + "pop.v.v v:-7:100000\n" + a1 + "pop.v.v v:-7:100001\n"
                      "push.v v:-7:100000\npush.v v:-7:100001\nsub.v.v\npop.v.v v:-7:100000\n"
                      "push.v v:-7:100000\npush.i 3\nmul.i.v\npop.v.v v:-7:100001\n"
                      "push.v v:-13:0\npush.d 0.5\nadd.d.v\npop.v.v v:-1:100000\n"
                      "push.v v:-1:100000\npush.e #-2\ndiv.i.v\npop.v.v v:-1:100000\n"
                      "push.v v:-7:100001\npush.v v:-7:100000\nadd.v.v\n"
                      "push.v v:-1:100000\npush.d 4\nsub.d.v\nadd.v.v\nreturn.v",
                 [](CInstance* self, CInstance*, RValue* a) {
                     RValue l0 = a[0], l1 = a[1];
                     l0 = l0 - l1;
                     l1 = l0 * 3;
                     Var(self, g_hp) = a[0] + 0.5;
                     Var(self, g_hp) = GetVar(self, g_hp) / -2.0;
                     return (l1 + l0) + (GetVar(self, g_hp) - 4);
                 },
                 Domain::kReals});
    // A loop over locals: s = 0; for (i = 0; i < min(a0, 6); i += 1) s = s + a1.
    p.push_back({"loop", "push.d 0\npop.v.d v:-7:100000\npush.d 0\npop.v.d v:-7:100001\n"
                         "top: pushlocal.v 100001\n" + a0 + "compare.v.v lt\nbranchfalse @done\n"
                         "pushlocal.v 100001\npush.d 6\ncompare.d.v lt\nbranchfalse @done\n"
                         "pushlocal.v 100000\n" + a1 + "add.v.v\npop.v.v v:-7:100000\n"
                         "pushlocal.v 100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\nbranch @top\n"
                         "done: pushlocal.v 100000\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) {
                     RValue s = RValue::Real(0);
                     for (RValue i = RValue::Real(0); Less(i, a[0]) && Less(i, RValue::Real(6)); i = i + 1)
                         s = s + a[1];
                     return s;
                 },
                 Domain::kNumbers});
    // Text built in a loop: s = ""; repeat 3: s = s + a0 + ",".
    p.push_back({"strings", "push.s 0\npop.v.s v:-7:100000\npush.i 0\npop.v.i v:-7:100001\n"
                            "top: pushlocal.v 100001\npush.i 3\ncompare.i.v lt\nbranchfalse @done\n"
                            "pushlocal.v 100000\n" + a0 + "add.v.v\npush.s 1\nconv.s.v\nadd.v.v\n"
                            "pop.v.v v:-7:100000\npushlocal.v 100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\n"
                            "branch @top\ndone: pushlocal.v 100000\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) {
                     RValue s = RValue::Text("");
                     for (int i = 0; i < 3; ++i) s = s + a[0] + RValue::Text(",");
                     return s;
                 },
                 Domain::kTexts});
    // Calls: vtl_pair(double(a0), a1), the script run in the form of its caller.
    p.push_back({"calls", a1 + a0 + "call.i $s0 #1\ncall.i $pair #2\nreturn.v",
                 [](CInstance* self, CInstance* other, RValue* a) {
                     RValue doubled, result;
                     CallScript(vtl_Script_double, self, other, doubled, a[0]);
                     CallBuiltin(g_pair, self, other, result, doubled, a[1]);
                     return result;
                 },
                 Domain::kNumbers});
    // with (obj_a) hp = hp * a0 + a1; then other.hp, self.hp after the block.
    p.push_back({"with", "push.i $a\npushwith @end\ntop: push.v v:-1:100000\n" + a0 + "mul.v.v\n" + a1 +
                             "add.v.v\npop.v.v v:-1:100000\nend: popwith @top\n"
                             "push.v v:-2:100000\npush.v v:-1:100000\nadd.v.v\nreturn.v",
                 [](CInstance* self, CInstance* other, RValue* a) {
                     for (WithStatement with(self, other, 0); with.More(); with.Next())
                         Var(self, g_hp) = GetVar(self, g_hp) * a[0] + a[1];
                     return GetVar(other, g_hp) + GetVar(self, g_hp);
                 },
                 Domain::kNumbers});
    // Arrays: list[2] = a0; list[0] = a1; list[1] read (unset between).
    p.push_back({"arrays", a0 + "push.i 2\npop.v.v v:-1:100001[]\n" + a1 + "push.i 0\npop.v.v v:-1:100001[]\n"
                           "push.i 2\npush.v v:-1:100001[]\npush.i 0\npush.v v:-1:100001[]\nadd.v.v\nreturn.v",
                 [](CInstance* self, CInstance*, RValue* a) {
                     Var(self, g_list, 2) = a[0];
                     Var(self, g_list, 0) = a[1];
                     return Var(self, g_list, 2).Get() + Var(self, g_list, 0).Get();
                 }});
    // An index from the arguments, any number: list[a0] = a1, read back. A
    // negative index (from past int32 too) writes nothing and is the bytecode
    // machine's out-of-range error in both forms.
    p.push_back({"any index", a1 + a0 + "conv.v.i\npop.v.v v:-1:100001[]\n" + a0 +
                                  "conv.v.i\npush.v v:-1:100001[]\nreturn.v",
                 [](CInstance* self, CInstance*, RValue* a) {
                     const int32_t index = ValueToInt32(&a[0]);
                     Var(self, g_list, index) = a[1];
                     return Var(self, g_list, index).Get();
                 },
                 Domain::kNumbersNotNaN});
    // A closure: add = make_adder(a0); add(a1); return add(a1). Compiled
    // code keeps the captured variable as a variable of its own.
    p.push_back({"closure", "push.i $mk\nconv.i.v\ncall.i $ref #1\npop.v.v v:-7:100001\n" + a0 +
                                "push.v v:-7:100001\npush.v v:-7:100001\ncall.v #1\npop.v.v v:-7:100002\n" + a1 +
                                "push.v v:-7:100002\npush.v v:-7:100002\ncall.v #1\npopnull.v\n" + a1 +
                                "push.v v:-7:100002\npush.v v:-7:100002\ncall.v #1\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) {
                     RValue total = a[0];
                     for (int i = 0; i < 2; ++i) total = total + a[1];
                     return total;
                 },
                 Domain::kNumbersOrTexts, true});
    // An Arguments object: first_plus_last(a0, a1), its arguments read
    // through the object; compiled code reads its argument array.
    p.push_back({"arguments", a1 + a0 + "push.i $first\nconv.i.v\ncall.i $ref #1\npop.v.v v:-7:100001\n"
                                        "push.v v:-7:100001\npush.v v:-7:100001\ncall.v #2\nreturn.v",
                 [](CInstance*, CInstance*, RValue* a) {
                     const int argc = 2;
                     return a[0] + a[argc - 1];
                 },
                 Domain::kNumbersOrTexts, true});
    return p;
}

bool InDomain(Domain d, const std::pair<RValue, RValue>& args) {
    const bool numbers = IsNumber(args.first) && IsNumber(args.second);
    const bool texts = args.first.Kind() == VALUE_STRING && args.second.Kind() == VALUE_STRING;
    switch (d) {
        case Domain::kNumbers: return numbers;
        case Domain::kNumbersNotNaN:
            return numbers && !std::isnan(ValueToReal(&args.first)) && !std::isnan(ValueToReal(&args.second));
        case Domain::kReals: return args.first.Kind() == VALUE_REAL && args.second.Kind() == VALUE_REAL;
        case Domain::kTexts: return texts;
        case Domain::kNumbersOrTexts: return numbers || texts;
        case Domain::kAny: return true;
    }
    return false;
}

// A number as its value: which width holds it follows each form's own kind
// rules (the compiled operators keep the left operand's kind), the value must
// agree, int64 to the last bit.
std::string Value(const RValue& v) {
    char text[64];
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: std::snprintf(text, sizeof text, "%.17g", v.val); return text;
        case VALUE_INT32: return std::to_string(v.v32);
        case VALUE_INT64: return std::to_string(v.v64);
        default: return ValueKindText(v);
    }
}

// One run's outcome: the result, the errors, and the variables it leaves.
struct Outcome {
    std::string result, errors, hp, list;
};

class VMCompiledAgreementTest : public RecordErrorsTest {
protected:
    std::optional<VMCodeStrings> strings;

    void SetUp() override {
        RecordErrorsTest::SetUp();
        Variable_FreeAll();
        InitVariableNames(2, 2);
        AddVariableName("hp", -1, 0);
        AddVariableName("list", -1, 1);
        InitBuiltinVariables();
        a = game.AddObject("obj_a");
        b = game.AddObject("obj_b");
        script = game.AddScript("vtl_Script_double", vtl_Script_double);
        makeAdder = game.AddScript("vtl_Script_make_adder", vtl_Script_unused);
        adder = game.AddScript("vtl_Script_adder", vtl_Script_unused);
        firstPlusLast = game.AddScript("vtl_Script_first_plus_last", vtl_Script_unused);
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SCPT"}, &error)) << error;
        GlobalObject_Create(2);
        Header_SetBytecodeFormat(true);
        strings.emplace(std::vector<const char*>{"", ",", "length"});
        builtins = BuiltinFunctionCount();
        AddBuiltinFunction("vtl_pair", Pair, 2, false);
        g_pair.index = builtins;
        AddBuiltinFunction("@@script_ref@@", JS_CreateScriptFunction, 1, false);
        saved = Script_Get(script)->m_pCode;
        scriptCode = AssembledCode(kDoubleBytecode, "vtl_Script_double", 0);
        ASSERT_TRUE(scriptCode->m_pVMBuffer);
        const struct {
            int script;
            std::string bytecode;
            int32_t arguments, flags;
        } runtimeScripts[] = {{makeAdder, Substitute(kMakeAdderBytecode), 1, 0},
                              {adder, kAdderBytecode, 1, 0},
                              {firstPlusLast, kFirstPlusLastBytecode, 2, 1}};
        for (const auto& r : runtimeScripts) {
            auto code = AssembledCode(r.bytecode, Script_GetName(r.script));
            ASSERT_TRUE(code->m_pVMBuffer);
            code->m_argsCount = r.arguments;
            code->m_argFlags = r.flags;
            savedCodes.emplace_back(r.script, Script_Get(r.script)->m_pCode);
            Script_Get(r.script)->m_pCode = code.get();
            runtimeCodes.push_back(std::move(code));
        }
        A = game.Spawn(a);
        A2 = game.Spawn(a);
        B = game.Spawn(b);
    }
    void TearDown() override {
        Script_Get(script)->m_pCode = saved;
        for (const auto& [index, code] : savedCodes) Script_Get(index)->m_pCode = code;
        TruncateBuiltinFunctions(builtins);
        GlobalObject_Release();
        Header_SetBytecodeFormat(false);
        FreeBuiltinVariables();
        Variable_FreeAll();
        strings.reset();
        RecordErrorsTest::TearDown();
    }
    std::string Substitute(std::string text) const {
        const std::pair<const char*, int32_t> names[] = {
            {"$adder", 100000 + adder}, {"$pair", builtins}, {"$ref", builtins + 1}, {"$s0", 100000 + script},
            {"$a", a}, {"$mk", 100000 + makeAdder}, {"$first", 100000 + firstPlusLast}};  // "$a" after "$adder"
        for (const auto& [name, value] : names)
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, std::string(name).size(), std::to_string(value));
        return text;
    }
    // Every instance's hp starts at 1 and its list is cleared.
    void ResetInstances() {
        for (CInstance* i : {A, A2, B}) {
            RValue one = RValue::Real(1);
            SetVariableById(i, kHp, ARRAY_INDEX_NONE, &one);
            RValue none;
            SetVariableById(i, kList, ARRAY_INDEX_NONE, &none);
        }
    }
    std::string Variables(int32_t id) const {
        std::string text;
        for (CInstance* i : {A, A2, B}) {
            RValue v = RValue::Unset();
            if (id == kList) {
                for (uint32_t k = 0; k < 3; ++k) {
                    RValue e = RValue::Unset();
                    GetVariableById(i, id, k, &e);
                    text += Value(e) + ",";
                }
                text += " ";
                continue;
            }
            GetVariableById(i, id, ARRAY_INDEX_NONE, &v);
            text += Value(v) + " ";
        }
        return text;
    }
    Outcome Finish(const RValue& result) {
        Outcome o{Value(result), Errors(), Variables(kHp), Variables(kList)};
        RuntimeError_ClearRecorded();
        return o;
    }
    Outcome RunBytecode(const Program& p, const std::pair<RValue, RValue>& args) {
        ResetInstances();
        RuntimeError_ClearRecorded();
        const std::unique_ptr<CCode> code = AssembledCode(Substitute(p.bytecode), "vtl_agreement", 3);
        if (!code->m_pVMBuffer) return {};
        Script_Get(script)->m_pCode = scriptCode.get();
        RValue argv[2] = {args.first, args.second};
        RValue result;
        std::vector<ZKObjectBase*> before;
        const CScriptObjects off = ScriptObjects;
        if (p.objectRuntime) {
            for (int32_t i = 0; i < ObjectSlotTable().capacity; ++i) before.push_back(ObjectSlotTable_Get(i));
            JS_Install();
            JS_SetRuntimeOn(true);
        }
        VMExecute(code.get(), A, B, &result, nullptr, 2, argv);
        Script_Get(script)->m_pCode = saved;
        if (p.objectRuntime) {
            // What the run made goes as at game end; the game's own objects stay.
            GC_SetReleaseDispose(false);
            for (int32_t i = 0; i < ObjectSlotTable().capacity; ++i) {
                ZKObjectBase* o = ObjectSlotTable_Get(i);
                const bool old = static_cast<size_t>(i) < before.size() && before[static_cast<size_t>(i)] == o;
                if (o && !old && o->m_ObjectKind != OBJECT_KIND_INSTANCE) ZKObjectBase::Release(o);
            }
            GC_SetReleaseDispose(true);
            JS_ResetRuntime();
            ScriptObjects = off;
        }
        Outcome o = Finish(result);
        for (RValue& v : argv) v.ReleaseAndClear();
        result.ReleaseAndClear();
        return o;
    }
    Outcome RunCompiled(const Program& p, const std::pair<RValue, RValue>& args) {
        ResetInstances();
        RuntimeError_ClearRecorded();
        RValue argv[2] = {args.first, args.second};
        RValue result;
        {
            StackTraceScope frame("vtl_agreement");
            CInstance* self = A;
            CInstance* other = B;
            result = p.compiled(self, other, argv);
        }
        Outcome o = Finish(result);
        for (RValue& v : argv) v.ReleaseAndClear();
        result.ReleaseAndClear();
        return o;
    }

    FixtureGame game;
    int a = 0, b = 0, script = 0, makeAdder = 0, adder = 0, firstPlusLast = 0;
    std::vector<std::unique_ptr<CCode>> runtimeCodes;
    std::vector<std::pair<int, CCode*>> savedCodes;
    int32_t builtins = 0;
    CInstance* A = nullptr;
    CInstance* A2 = nullptr;
    CInstance* B = nullptr;
    CCode* saved = nullptr;
    std::unique_ptr<CCode> scriptCode;
};

TEST_F(VMCompiledAgreementTest, EveryProgramGivesWhatItsCompiledFormGivesOverEveryOperandKind) {
    const auto pairs = ArgumentPairs();
    int compared = 0;
    for (const Program& p : Programs()) {
        for (const auto& args : pairs) {
            if (!InDomain(p.domain, args)) continue;
            const std::string label = std::string(p.name) + " (" + ValueKindText(args.first) + ", " + ValueKindText(args.second) + ")";
            const Outcome compiled = RunCompiled(p, args);
            const Outcome bytecode = RunBytecode(p, args);
            // After an error each form leaves its result as it stood.
            if (bytecode.errors.empty()) {
                EXPECT_EQ(bytecode.result, compiled.result) << label;
            }
            EXPECT_EQ(bytecode.errors.empty(), compiled.errors.empty())
                << label << "\n bytecode: " << bytecode.errors << "\n compiled: " << compiled.errors;
            EXPECT_EQ(bytecode.hp, compiled.hp) << label;
            EXPECT_EQ(bytecode.list, compiled.list) << label;
            ++compared;
        }
    }
    EXPECT_GT(compared, 150);
}

}  // namespace vm_compiled_agreement_tests
