// The bytecode machine's instruction forms for the script object runtime:
// arithmetic, logic, conversion and comparison under the runtime's rules,
// the bad-references switch on member accesses and calls, and calls through
// values. Every program runs its instruction inside a try block and notes
// either the result or the error object its catch block receives, so each
// case checks what a script's own try/catch would see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/js_operators.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/objrt/objrt_fixture.h"

namespace vm_object_forms_tests {

// Native callbacks receive no test context, so Note and Run share this global. Run empties it
// before each program and then expects to find a single entry.
std::vector<std::string> g_notes;

// A value as the notes show it: "real 3", "string ab", "bool 1",
// "undefined", an object by its class, an error object as "Name: message".
std::string Describe(const RValue& v) {
    char text[96];
    switch (v.Kind()) {
        // Seventeen significant digits let two different doubles print differently, while 3 still
        // prints as "real 3". The sign of a negative zero survives too, which the "real -0"
        // remainder case depends on.
        case VALUE_REAL: std::snprintf(text, sizeof text, "real %.17g", v.val); return text;
        case VALUE_BOOL: std::snprintf(text, sizeof text, "bool %g", v.val); return text;
        case VALUE_INT32: std::snprintf(text, sizeof text, "int32 %d", v.v32); return text;
        // A string value without a string object reads as empty text, so the note is "string "
        // with nothing after it.
        case VALUE_STRING: return std::string("string ") + (v.pString ? v.pString->Text() : "");
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_UNSET: return "unset";
        case VALUE_OBJECT: {
            if (!v.pObj) return "null object";
            RValue name;
            RValue message;
            JS_GetProperty(v.pObj, &name, "name");
            JS_GetProperty(v.pObj, &message, "message");
            std::string out;
            // Only an object whose name and message are both strings is shown as an error. One
            // that has just one of them, or neither, falls through to its class name.
            if (message.Kind() == VALUE_STRING && name.Kind() == VALUE_STRING) {
                out = std::string(name.pString->Text()) + ": " + message.pString->Text();
            } else {
                out = std::string("object ") + (v.pObj->m_ClassName ? v.pObj->m_ClassName : "?");
            }
            // Both texts have been copied into out by now, so clearing the two values cannot
            // change the returned string.
            name.SetCleared();
            message.SetCleared();
            return out;
        }
        default: std::snprintf(text, sizeof text, "kind %u", v.Kind()); return text;
    }
}

// Adds one entry per call, on the normal path and in the catch block alike, so the number of notes
// tells how many of the two paths ran. The argument becomes text at once, because the object
// behind it may not outlive the run. The result is set because each program pops a value after the
// call.
void Note(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_notes.push_back(argc > 0 ? Describe(args[0]) : "<none>");
    result = RValue::Real(0);
}

// A native method: the class of the object it was called on.
void ThisClass(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // The runtime hands a method its this through the instance parameter, so the pointer is cast
    // back to an object before its class is read. A null this gives "none".
    const auto* o = reinterpret_cast<ZKObjectBase*>(self);
    SetStringValue(&result, o && o->m_ClassName ? o->m_ClassName : "none");
}
// Serves as the valueOf of the kValueOf operand. With it, kValueOf + 1 is 6, and kValueOf + "x" is
// "5x".
void Five(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(5);
}

// Operands the cases pass as arguments 0 (left) and 1 (right).
enum class Arg { Real, Str, True, Undef, Null, Unset, Plain, ValueOf, WithA, Fn, Empty };
// Describes an operand without creating it. The constants below are initialized before any fixture
// has installed the runtime, so they cannot hold live objects; Make builds the real value for each
// run. The number counts only for Arg::Real and the text only for Arg::Str.
struct Operand {
    Arg kind = Arg::Undef;
    double number = 0;
    const char* text = "";
};
Operand R(double d) {
    return {Arg::Real, d, ""};
}
// Keeps the pointer and not a copy, so the text must outlive the operand. The string literals used
// in the tables do.
Operand S(const char* t) {
    return {Arg::Str, 0, t};
}
const Operand kTrue{Arg::True};
const Operand kUndef{Arg::Undef};
const Operand kNull{Arg::Null};
const Operand kUnset{Arg::Unset};
const Operand kPlain{Arg::Plain};      // no toString, no valueOf: no primitive
const Operand kValueOf{Arg::ValueOf};  // valueOf gives 5
const Operand kWithA{Arg::WithA};      // has an own "a"
const Operand kFn{Arg::Fn};            // a native function: the class of its this
const Operand kEmpty{Arg::Empty};      // a function object with no body

// Sets up a runtime able to execute assembled programs, and turns a table row into a note. Binary
// and Unary write the instruction text, Run wraps it in a try block, Expand fills in the function
// indices, and Make supplies the operands as script arguments. What comes back is one string,
// either the described result or the described error, so a case needs a single comparison.
class VMObjectFormsTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        InitBuiltinVariables();
        // Saved before JS_Install so that TearDown can put the earlier script objects back for
        // whatever test runs next.
        m_saved = ScriptObjects;
        JS_Install();
        JS_SetRuntimeOn(true);
        // The count is taken before the first addition. TearDown cuts the table back to this
        // length, which removes exactly the functions added below.
        m_builtins = BuiltinFunctionCount();
        // The argument counts here match the "#2", "#0" and "#1" of the calls in Run's program
        // text.
        AddBuiltinFunction("@@try_hook@@", JS_OpTryHook, 2, false);
        AddBuiltinFunction("@@try_unhook@@", JS_OpTryUnhook, 0, false);
        AddBuiltinFunction("@@finish_catch@@", JS_OpFinishCatch, 0, false);
        AddBuiltinFunction("@@finish_finally@@", JS_OpFinishFinally, 0, false);
        AddBuiltinFunction("note", Note, 1, false);
        g_notes.clear();
        VMState.ignoreBadRefs = false;
    }
    // Resets the switch first, since the bad-references test finishes with it on and VMState is
    // shared by all tests. The base fixture is torn down last because it was set up first.
    void TearDown() override {
        VMState.ignoreBadRefs = false;
        TruncateBuiltinFunctions(m_builtins);
        FreeBuiltinVariables();
        ScriptObjects = m_saved;
        JS_SetRuntimeOn(true);
        ObjrtTest::TearDown();
    }
    // Gives the function's position in the builtin table as decimal text. The position depends on
    // how many functions were registered earlier, so it has to be looked up at run time and cannot
    // be written into the program text.
    static std::string Index(const char* name) {
        int32_t index = -1;
        FindBuiltinFunction(name, &index);
        return std::to_string(index);
    }
    // Replaces each braced function name with its index. If note were at index 7, "call.i {note}
    // #1" would become "call.i 7 #1".
    static std::string Expand(std::string text) {
        for (const char* name : {"@@try_hook@@", "@@try_unhook@@", "@@finish_catch@@", "@@finish_finally@@", "note"}) {
            const std::string key = std::string("{") + name + "}";
            // The search restarts from the beginning after each replacement. It ends because the
            // inserted number contains no brace and so cannot match the key again.
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), Index(name));
        }
        return text;
    }
    // Creates a new object on every call. A case that stores into its operand, as the unset-store
    // test does with kPlain, therefore leaves nothing behind for the next run.
    RValue Make(const Operand& o) {
        RValue v;
        switch (o.kind) {
            case Arg::Real: return RValue::Real(o.number);
            case Arg::Str: return Str(o.text);
            case Arg::True: return RValue::Bool(true);
            case Arg::Undef: return RValue();
            case Arg::Null: return Null();
            case Arg::Unset: return RValue::Unset();
            case Arg::Plain: return Obj(JS_NewObject());
            case Arg::ValueOf: {
                ZKObjectBase* o2 = JS_NewObject();
                // The method is the object's own, so the conversion to a primitive finds a valueOf
                // that returns the number 5.
                Method(o2, "valueOf", Five);
                return Obj(o2);
            }
            case Arg::WithA: {
                ZKObjectBase* o2 = JS_NewObject();
                o2->AddReal("a", 1, JS_ATTR_ALL);
                return Obj(o2);
            }
            case Arg::Fn: return Obj(JS_CreateNativeFunction(ThisClass, 0, false));
            case Arg::Empty: return Obj(JS_CreateFunctionObject());
        }
        // Every enumerator returns inside the switch; this only gives the function a value on the
        // path after it.
        return v;
    }
    // Runs `body` (which leaves one value on the stack, or throws) inside a
    // try whose catch notes the thrown value; the normal path notes the
    // value. The note of the run, or "<nothing>".
    std::string Run(const std::string& body, const Operand& left, const Operand& right) {
        // The two pushed labels tell the hook where the finally and catch blocks begin. On the
        // normal path the body's value is noted, the hook is removed and the branch skips the
        // catch block. On a throw, control enters at catch with the thrown value on the stack,
        // ready for note. Both paths push a 0 before reaching fin, because fin starts by popping
        // one value; dropping either push would unbalance the stack there.
        const std::string text =
            "push.i =fin\nconv.i.v\npush.i =catch\nconv.i.v\ncall.i {@@try_hook@@} #2\npopnull.v\n" + body +
            "\ncall.i {note} #1\npopnull.v\n"
            "call.i {@@try_unhook@@} #0\npopnull.v\n"
            "push.d 0\nconv.d.v\nbranch @fin\n"
            "catch: call.i {note} #1\npopnull.v\n"
            "call.i {@@finish_catch@@} #0\npopnull.v\n"
            "call.i {@@try_unhook@@} #0\npopnull.v\n"
            "push.d 0\nconv.d.v\n"
            "fin: popnull.v\n"
            "call.i {@@finish_finally@@} #0\npopnull.v\n"
            "push.d 1\nreturn.d\n";
        const std::unique_ptr<CCode> code = AssembledCode(Expand(text), "object_forms");
        // Without a buffer there is nothing to execute. The returned text matches no expected
        // note, so a typing mistake in a case shows up as an ordinary mismatch.
        if (!code->m_pVMBuffer) return "assembly failed";
        // The program reads these as v:-13:0 and v:-13:1.
        RValue args[2] = {Make(left), Make(right)};
        RValue result;
        // Notes and recorded errors are both global, so leftovers from an earlier case would
        // otherwise be counted against this one.
        g_notes.clear();
        RuntimeError_ClearRecorded();
        const bool ok = VMExecute(code.get(), nullptr, nullptr, &result, nullptr, 2, args);
        // Exactly one note is the normal outcome. Any other count is spelled out, for example "<2
        // notes>" when the body finished and the catch block ran as well.
        std::string out = g_notes.size() == 1 ? g_notes[0] : "<" + std::to_string(g_notes.size()) + " notes>";
        // An error that gets past the catch block is appended to the note. A run can then not pass
        // on a matching note alone if it also failed or recorded a message.
        if (!ok || !RuntimeError_RecordedMessages().empty()) {
            out += " [run failed:";
            for (const std::string& m : RuntimeError_RecordedMessages()) out += " " + m;
            out += "]";
        }
        // The buffer carries an error text of its own, which is added so that it also spoils the
        // comparison.
        if (!code->m_pVMBuffer->m_error.empty()) out += " [" + code->m_pVMBuffer->m_error + "]";
        // The arguments are released only now, after the program has finished and its notes have
        // become text.
        for (RValue& a : args) a.ReleaseAndClear();
        result.ReleaseAndClear();
        return out;
    }
    // left OP right with both operands as values (arguments 0 and 1).
    std::string Binary(const char* op, const Operand& left, const Operand& right, bool boolResult = false) {
        // The left operand is pushed first, so the right one is on top when the instruction runs.
        // A comparison leaves a 4-byte bool and not a value, and conv.b.v turns it into the value
        // that note takes. When the instruction throws, that conversion is never reached.
        return Run(std::string("push.v v:-13:0\npush.v v:-13:1\n") + op + (boolResult ? "\nconv.b.v" : ""), left,
                   right);
    }
    std::string Unary(const char* op, const Operand& operand, bool boolResult = false) {
        // Only argument 0 is pushed; the undefined second argument just fills the slot that Run
        // requires.
        return Run(std::string("push.v v:-13:0\n") + op + (boolResult ? "\nconv.b.v" : ""), operand, kUndef);
    }
    CScriptObjects m_saved;
    int32_t m_builtins = 0;
};

// One row of a table. The expected text is the whole note, so error names and messages are matched
// character for character.
struct BinaryCase {
    const char* op;
    Operand left;
    Operand right;
    const char* expected;
};

TEST_F(VMObjectFormsTest, ArithmeticConvertsItsOperandsAsTheRuntimeDoes) {
    // The number behind the bar carries the form in its second byte, so 0x100 is form 1 and 0x200
    // is form 2. The forms differ on strings: "a" + 1 joins to "a1" in form 1 and is NaN in form
    // 2. Elsewhere undefined counts as NaN, null as 0 and true as 1, so kValueOf - true is 5 - 1 =
    // 4. An unset operand is a ReferenceError, while an object that cannot be converted is a
    // TypeError. Multiplication reports an unset operand with the same text on either side.
    const BinaryCase cases[] = {
        // + (flag 1): primitives, then strings when either is one, else numbers.
        {"add.v.v |0x100", R(1), R(2), "real 3"},
        {"add.v.v |0x100", S("a"), R(1), "string a1"},
        {"add.v.v |0x100", R(1.5), S("b"), "string 1.5b"},
        {"add.v.v |0x100", kTrue, R(1), "real 2"},
        {"add.v.v |0x100", kUndef, R(1), "real nan"},
        {"add.v.v |0x100", kNull, R(1), "real 1"},
        {"add.v.v |0x100", kValueOf, R(1), "real 6"},
        {"add.v.v |0x100", kValueOf, S("x"), "string 5x"},
        {"add.v.v |0x100", kPlain, R(1), "TypeError: Could not convert left-hand-side of add operator to a primitive"},
        {"add.v.v |0x100", R(1), kPlain, "TypeError: Could not convert right-hand-side of add operator to a primitive"},
        {"add.v.v |0x100", kUnset, R(1), "ReferenceError: could not find variable before '+' operator"},
        {"add.v.v |0x100", R(1), kUnset, "ReferenceError: could not find variable after '+' operator"},
        // + (flag 2): numbers only.
        {"add.v.v |0x200", S("2"), R(1), "real 3"},
        {"add.v.v |0x200", S("a"), R(1), "real nan"},
        {"add.v.v |0x200", kPlain, R(1),
         "TypeError: Could not convert left-hand-side of add operator to a number # 2"},
        {"add.v.v |0x200", R(1), kPlain,
         "TypeError: Could not convert right-hand-side of add operator to a number # 2"},
        {"add.v.v |0x200", kUnset, R(1), "ReferenceError: could not find variable before '+'"},
        {"add.v.v |0x200", R(1), kUnset, "ReferenceError: could not find variable after '+'"},
        {"sub.v.v |0x100", R(5), S("2"), "real 3"},
        {"sub.v.v |0x100", kValueOf, kTrue, "real 4"},
        {"sub.v.v |0x100", kPlain, R(1),
         "TypeError: Could not convert left-hand-side of subtraction operator to a number"},
        {"sub.v.v |0x100", R(1), kPlain,
         "TypeError: Could not convert right-hand-side of subtraction operator to a number"},
        {"sub.v.v |0x100", kUnset, R(1), "ReferenceError: could not find variable before '-'"},
        {"sub.v.v |0x100", R(1), kUnset, "ReferenceError: could not find variable after '-'"},
        {"mul.v.v |0x100", S("3"), R(2), "real 6"},
        {"mul.v.v |0x100", kNull, R(2), "real 0"},
        {"mul.v.v |0x100", kPlain, R(1), "TypeError: Could not convert left-hand-side of '*' operator to a number"},
        {"mul.v.v |0x100", R(1), kPlain, "TypeError: Could not convert right-hand-side of '*' operator to a number"},
        {"mul.v.v |0x100", kUnset, R(1), "ReferenceError: could not find lhs variable on multiply"},
        {"mul.v.v |0x100", R(1), kUnset, "ReferenceError: could not find lhs variable on multiply"},
        {"div.v.v |0x100", R(1), R(0), "real inf"},
        {"div.v.v |0x100", R(7), S("2"), "real 3.5"},
        {"div.v.v |0x100", R(1), kPlain, "TypeError: Could not convert right-hand-side of '/' operator to a number"},
        {"div.v.v |0x100", kUnset, R(1), "ReferenceError: could not find lhs variable on div"},
        // %: NaN for a NaN, an infinite dividend or a zero divisor; the
        // dividend for an infinite divisor or a zero dividend.
        {"mod.v.v |0x100", R(-7), R(3), "real -1"},
        {"mod.v.v |0x100", R(5.5), R(2), "real 1.5"},
        {"mod.v.v |0x100", R(5), R(0), "real nan"},
        {"mod.v.v |0x100", R(INFINITY), R(2), "real nan"},
        {"mod.v.v |0x100", R(5), R(-INFINITY), "real 5"},
        {"mod.v.v |0x100", R(-0.0), R(3), "real -0"},
        {"mod.v.v |0x100", kUndef, R(3), "real nan"},
        {"mod.v.v |0x100", kPlain, R(1), "TypeError: Could not convert left-hand-side of '%' operator to a number"},
        {"mod.v.v |0x100", R(1), kUnset, "ReferenceError: could not find lhs variable on mod"},
    };
    // EXPECT and not ASSERT, so one failing row does not hide the rest; the instruction and
    // expected note are printed to identify it.
    for (const BinaryCase& c : cases)
        EXPECT_EQ(Binary(c.op, c.left, c.right), c.expected) << c.op << " " << c.expected;
}

TEST_F(VMObjectFormsTest, BitwiseFormsWorkOnInt32Conversions) {
    // Operands wrap or truncate to 32 bits first: 4294967295 becomes -1, 1.9 becomes 1, and
    // undefined becomes 0, so undefined | 2 is 2. A shift count of 33 acts as 1, and -31 also acts
    // as 1, so -8 >> -31 is -4. The 0x8000 bit makes the right shift unsigned: -8 is read as
    // 4294967288, and half of that is 2147483644.
    const BinaryCase cases[] = {
        {"and.v.v |0x100", R(6), R(3), "real 2"},
        {"and.v.v |0x100", S("7"), R(1.9), "real 1"},
        {"and.v.v |0x100", R(4294967295.0), R(-1), "real -1"},
        {"and.v.v |0x100", kPlain, R(1), "TypeError: DoAnd - could not convert lhs expr to a number"},
        {"and.v.v |0x100", kUnset, R(1), "ReferenceError: could not find variable before '&'"},
        {"and.v.v |0x100", R(1), kUnset, "ReferenceError: could not find variable after '&'"},
        {"or.v.v |0x100", R(4), R(1), "real 5"},
        {"or.v.v |0x100", kUndef, R(2), "real 2"},
        {"or.v.v |0x100", R(1), kPlain, "TypeError: DoOr - could not convert rhs expr to a number"},
        {"or.v.v |0x100", kPlain, R(1), "TypeError: DoOr - could not convert lhs expr to a number"},
        {"or.v.v |0x100", R(1), kUnset, "ReferenceError: could not find variable after '|'"},
        {"xor.v.v |0x100", R(6), R(3), "real 5"},
        {"xor.v.v |0x100", kPlain, R(1), "TypeError: DoXor - could not convert lhs expr to a number"},
        {"xor.v.v |0x100", R(1), kPlain, "TypeError: DoXor - could not convert rhs expr to a number"},
        {"xor.v.v |0x100", kUnset, R(1), "ReferenceError: could not find variable before '^'"},
        // Shift counts are taken modulo 32.
        {"shl.v.v |0x100", R(1), R(33), "real 2"},
        {"shl.v.v |0x100", R(-1), R(31), "real -2147483648"},
        {"shl.v.v |0x100", kUnset, R(1), "ReferenceError: could not find variable before '<<'"},
        {"shl.v.v |0x100", R(1), kUnset, "ReferenceError: could not find variable after '<<'"},
        {"shr.v.v |0x100", R(-8), R(1), "real -4"},
        {"shr.v.v |0x100", R(-8), R(-31), "real -4"},
        {"shr.v.v |0x8100", R(-8), R(1), "real 2147483644"},
        {"shr.v.v |0x8100", R(-1), R(0), "real 4294967295"},
        {"shr.v.v |0x100", R(1), kUnset, "ReferenceError: could not find variable after '>>'"},
        {"shr.v.v |0x100", kUnset, R(1), "ReferenceError: could not find variable before '>>'"},
    };
    for (const BinaryCase& c : cases)
        EXPECT_EQ(Binary(c.op, c.left, c.right), c.expected) << c.op << " " << c.expected;
}

TEST_F(VMObjectFormsTest, ComparisonsFollowTheRuntimesRules) {
    // Two strings compare by characters, so "10" < "9" holds, but a string against a number
    // compares as numbers, and 10 < 9 does not. Null counts as 0 in an ordering, which makes null
    // >= 0 true. Undefined becomes NaN, so even undefined <= undefined is false. In the strict
    // forms a bool equals the number it stands for: true === 1 is expected to be true here,
    // although 1 === "1" is not.
    const BinaryCase cases[] = {
        // 7 <, 8 >, 9 <=, 10 >=; a NaN makes every one false.
        {"compare.v.v |0x700", R(1), R(2), "bool 1"},
        {"compare.v.v |0x700", S("a"), S("b"), "bool 1"},
        {"compare.v.v |0x700", S("10"), S("9"), "bool 1"},
        {"compare.v.v |0x700", S("10"), R(9), "bool 0"},
        {"compare.v.v |0x700", kUndef, R(1), "bool 0"},
        {"compare.v.v |0x700", kUnset, R(1), "ReferenceError: could not find lhs variable on assignment"},
        {"compare.v.v |0x700", R(1), kUnset, "ReferenceError: could not find lhs variable on assignment"},
        {"compare.v.v |0x800", R(2), R(1), "bool 1"},
        {"compare.v.v |0x800", kUndef, R(1), "bool 0"},
        {"compare.v.v |0x900", R(1), R(1), "bool 1"},
        {"compare.v.v |0x900", R(2), R(1), "bool 0"},
        {"compare.v.v |0x900", kUndef, kUndef, "bool 0"},
        {"compare.v.v |0xa00", R(1), R(2), "bool 0"},
        {"compare.v.v |0xa00", kNull, R(0), "bool 1"},
        {"compare.v.v |0xa00", kUndef, R(0), "bool 0"},
        {"compare.v.v |0x700", kPlain, R(1),
         "TypeError: Comparison failed to convert left argument to primitive value."},
        // 11: in.
        {"compare.v.v |0xb00", S("a"), kWithA, "bool 1"},
        {"compare.v.v |0xb00", S("b"), kWithA, "bool 0"},
        {"compare.v.v |0xb00", S("a"), R(1), "TypeError: right-hand side of in operator must be an object"},
        {"compare.v.v |0xb00", S("a"), kUndef, "TypeError: right-hand side of in operator must be an object"},
        {"compare.v.v |0xb00", kPlain, kWithA,
         "TypeError: could not convert left-hand side of in operator to a string"},
        {"compare.v.v |0xb00", kUnset, kWithA, "ReferenceError: could not find variable before 'in'"},
        {"compare.v.v |0xb00", S("a"), kUnset, "ReferenceError: could not find variable after 'in'"},
        // 12 ==, 13 !=.
        {"compare.v.v |0xc00", R(1), S("1"), "bool 1"},
        {"compare.v.v |0xc00", kNull, kUndef, "bool 1"},
        {"compare.v.v |0xc00", R(NAN), R(NAN), "bool 0"},
        {"compare.v.v |0xd00", R(1), S("1"), "bool 0"},
        {"compare.v.v |0xd00", R(NAN), R(NAN), "bool 1"},
        {"compare.v.v |0xc00", kUnset, R(1), "ReferenceError: could not find variable before comparison"},
        {"compare.v.v |0xd00", R(1), kUnset, "ReferenceError: could not find variable after comparison"},
        // 14 ===, 15 !==.
        {"compare.v.v |0xe00", R(1), S("1"), "bool 0"},
        {"compare.v.v |0xe00", R(1), R(1), "bool 1"},
        {"compare.v.v |0xe00", kTrue, R(1), "bool 1"},
        {"compare.v.v |0xf00", R(1), S("1"), "bool 1"},
        {"compare.v.v |0xf00", R(NAN), R(NAN), "bool 1"},
        {"compare.v.v |0xe00", kUnset, R(1), "ReferenceError: could not find variable before '==='/'!=='"},
        {"compare.v.v |0xe00", R(1), kUnset, "ReferenceError: could not find variable after '==='/'!=='"},
        {"compare.v.v |0xf00", kUnset, R(1), "ReferenceError: could not find variable before '==='/'!=='"},
        {"compare.v.v |0xf00", R(1), kUnset, "ReferenceError: could not find variable after '==='/'!=='"},
    };
    // The last argument is true for every row because each comparison leaves a 4-byte bool that
    // must be converted before it can be noted.
    for (const BinaryCase& c : cases)
        EXPECT_EQ(Binary(c.op, c.left, c.right, true), c.expected) << c.op << " " << c.expected;
}

TEST_F(VMObjectFormsTest, UnaryFormsAndConversions) {
    // The boolResult field says whether the form leaves a 4-byte bool. It has to agree with the
    // instruction, since it decides whether Unary adds conv.b.v: logical not and conversion 1 need
    // it, while bitwise not, negation and conversion 2 do not. In the table, ~5 is -6, the string
    // "-1" gives ~(-1) = 0, and the string "0" is true because only the empty string is false.
    struct Case {
        const char* op;
        Operand operand;
        bool boolResult;
        const char* expected;
    } cases[] = {
        {"neg.v |0x100", R(5), false, "real -5"},
        {"neg.v |0x100", S("2"), false, "real -2"},
        {"neg.v |0x100", kValueOf, false, "real -5"},
        {"neg.v |0x100", kPlain, false, "TypeError: Unary - could not convert expr to a number"},
        {"neg.v |0x100", kUnset, false, "ReferenceError: could not find lhs variable in unary-"},
        {"neg.v |0x200", kUnset, false, "ReferenceError: could not find lhs variable in unary - #2"},
        // Not 1: logical, a 4-byte bool; Not 2: bitwise.
        {"not.v |0x100", R(0), true, "bool 1"},
        {"not.v |0x100", S(""), true, "bool 1"},
        {"not.v |0x100", R(NAN), true, "bool 1"},
        {"not.v |0x100", kPlain, true, "bool 0"},
        {"not.v |0x100", kUnset, true, "ReferenceError: could not find lhs variable in logical not"},
        {"not.v |0x200", R(5), false, "real -6"},
        {"not.v |0x200", S("-1"), false, "real 0"},
        {"not.v |0x200", kPlain, false, "TypeError: Unary ~ could not convert expr to a number"},
        {"not.v |0x200", kUnset, false, "ReferenceError: could not find lhs variable in binary not"},
        // Conv 1: to a 4-byte bool; Conv 2: to a number.
        {"conv.v.v |0x100", S(""), true, "bool 0"},
        {"conv.v.v |0x100", S("0"), true, "bool 1"},
        {"conv.v.v |0x100", R(NAN), true, "bool 0"},
        {"conv.v.v |0x100", kNull, true, "bool 0"},
        {"conv.v.v |0x100", kUnset, true, "ReferenceError: could not find lhs variable on conv"},
        {"conv.v.v |0x200", S(" 12 "), false, "real 12"},
        {"conv.v.v |0x200", kTrue, false, "real 1"},
        {"conv.v.v |0x200", kUndef, false, "real nan"},
        {"conv.v.v |0x200", kPlain, false, "TypeError: DoConv - could not convert expr to a number"},
        {"conv.v.v |0x200", kUnset, false, "ReferenceError: could not find lhs variable on conv"},
    };
    for (const Case& c : cases) EXPECT_EQ(Unary(c.op, c.operand, c.boolResult), c.expected) << c.op << " " << c.expected;
}

TEST_F(VMObjectFormsTest, TypedOperandsAreTakenAsValues) {
    // The code pushes typed stack entries directly and ignores the script arguments. In an
    // instruction such as add.s.i the first letter names the entry on top, the right operand, and
    // the second the one below it. So an int32 1 under a string "2" gives "12", and swapping the
    // letters would read the entries with the wrong types. For add.9.d only the double is pushed,
    // since type 9 takes no entry.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        // double + int32, int64 + bool, int32 + string (a string entry), a short.
        {"push.d 1.5\npush.i 2\nadd.i.d |0x100", "real 3.5"},
        {"push.l 3\npush.b 1\nadd.b.l |0x100", "real 4"},
        // A bool entry is a bool value: it joins a string as its name.
        {"push.b 1\npush.d 2\nconv.d.s\nadd.s.b |0x100", "string true2"},
        {"push.d 2\nconv.d.s\npush.b 0\nadd.b.s |0x100", "string 2false"},
        {"push.i 1\npush.d 2\nconv.d.s\nadd.s.i |0x100", "string 12"},
        {"push.e #7\nneg.e |0x100", "real -7"},
        // A type without a stack entry is undefined.
        {"push.d 1\nadd.9.d |0x100", "real nan"},
        {"push.d 1\ncompare.9.d |0xc00\nconv.b.v", "bool 0"},
        {"push.i 0\nnot.i |0x100\nconv.b.v", "bool 1"},
        {"push.b 1\nconv.b.v |0x200", "real 1"},
        {"push.d 2\nconv.d.s\npush.i 2\nconv.i.s\ncompare.s.s |0xe00\nconv.b.v", "bool 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code, kUndef, kUndef), c.expected) << c.code;
}

TEST_F(VMObjectFormsTest, BadReferencesThrowUnlessTheSwitchIsOn) {
    // Each row gives the note with the switch off and with it on. A read takes its object from the
    // top of the stack, with the key beneath it in the o[k] form; a store has the value below
    // those. Variable 100000 has no registered name, hence "<unknown variable>" in the messages. A
    // store leaves no result, so those rows push 2 afterwards: "real 2" shows that the store was
    // skipped and the program went on.
    struct Case {
        const char* what;
        const char* code;
        Operand a0;
        Operand a1;
        const char* off;  // the switch off
        const char* on;   // the switch on
    } cases[] = {
        {"o.name of undefined", "push.v v:-13:0\npush.v v:-9:100000", kUndef, kUndef,
         "TypeError: Variable <unknown_object>.<unknown variable>(100000, -2147483648) cannot be resolved.", "undefined"},
        {"o.name of unset", "push.v v:-13:0\npush.v v:-9:100000", kUnset, kUndef,
         "ReferenceError: Variable <unknown_object>.<unknown variable>(100000, -2147483648) cannot be resolved.", "undefined"},
        {"o[k] of undefined", "push.v v:-13:1\npush.v v:-13:0\npush.v v:-10:100000", kUndef, S("k"),
         "TypeError: Variable <unknown_object>.<unknown variable>(100000, -2147483648) cannot be resolved.", "undefined"},
        {"o.name = 1 on undefined", "push.d 1\nconv.d.v\npush.v v:-13:0\npop.v.v v:-9:100000\npush.d 2\nconv.d.v",
         kUndef, kUndef, "TypeError: Variable <unknown_object>.<unknown variable>(100000, -2147483648) cannot be resolved.",
         "real 2"},
        {"o[k] = 1 on a number", "push.d 1\nconv.d.v\npush.v v:-13:1\npush.v v:-13:0\npop.v.v v:-10:100000\n"
                                 "push.d 2\nconv.d.v",
         R(3), S("k"), "TypeError: Variable <unknown_object>[<unknown variable>](100000, -2147483648) cannot be resolved.",
         "real 2"},
        {"a call of a number", "push.d 9\nconv.d.v\npush.v v:-13:1\npush.v v:-13:0\ncall.v #1", R(4), kWithA,
         "TypeError: Invalid callv target #2", "undefined"},
        // Not affected by the switch.
        {"a call of unset", "push.d 9\nconv.d.v\npush.v v:-13:1\npush.v v:-13:0\ncall.v #1", kUnset, kWithA,
         "ReferenceError: Invalid callv target", "ReferenceError: Invalid callv target"},
        {"a call of a function with no body", "push.v v:-13:1\npush.v v:-13:0\ncall.v #0", kEmpty, kWithA,
         "TypeError: Invalid callv target #1", "TypeError: Invalid callv target #1"},
        {"popnull of unset", "push.v v:-13:0\npopnull.v\npush.d 2\nconv.d.v", kUnset, kUndef,
         "ReferenceError: DoPopNull : Could not find variable", "ReferenceError: DoPopNull : Could not find variable"},
        {"null is no unresolved reference", "push.v v:-13:0\npush.v v:-9:100000", kNull, kUndef,
         "TypeError: unable to convert to object", "TypeError: unable to convert to object"},
    };
    for (const Case& c : cases) {
        // The switch is global and the previous row left it on, so it is set again before each
        // run. Run also builds the operands anew, so the second run sees no effects of the first.
        VMState.ignoreBadRefs = false;
        EXPECT_EQ(Run(c.code, c.a0, c.a1), c.off) << c.what << " (switch off)";
        VMState.ignoreBadRefs = true;
        EXPECT_EQ(Run(c.code, c.a0, c.a1), c.on) << c.what << " (switch on)";
    }
}

TEST_F(VMObjectFormsTest, StoringAnUnsetValueIsAReferenceErrorAScriptCatches) {
    // o.p = 4, then o.p = argument 0, then o.p read (o is argument 1).
    const std::string store =
        "push.d 4\nconv.d.v\npush.v v:-13:1\npop.v.v v:-9:100000\n"
        "push.v v:-13:0\npush.v v:-13:1\npop.v.v v:-9:100000\n";
    // The closing push of 2 is there to give a normal finish something to note. With an unset
    // argument the second store throws first, so the note is the error.
    EXPECT_EQ(Run(store + "push.d 2\nconv.d.v", kUnset, kPlain),
              "ReferenceError: Attempting to set variable <unknown variable> to an invalid value");
    // Reading the property back must give 3. A note of 4 would mean that the second store had been
    // lost.
    EXPECT_EQ(Run(store + "push.v v:-13:1\npush.v v:-9:100000", R(3), kPlain), "real 3");
}

TEST_F(VMObjectFormsTest, ACallThroughAValueConvertsItsThisToAnObject) {
    // The function called returns the class name of its this, so the note shows what the operand
    // was turned into before the call. Undefined and null have no wrapper, so the call throws; the
    // kind number in the message is 5 for undefined and 12 for null.
    struct Case {
        Operand self;
        const char* expected;
    } cases[] = {
        {kWithA, "string Object"},  // an object is used as it is
        {R(5), "string Number"},        // a number becomes its wrapper
        {S("s"), "string String"},
        {kTrue, "string Boolean"},
        {kUndef, "TypeError: could not convert rvalue of kind=5 to object"},
        {kNull, "TypeError: could not convert rvalue of kind=12 to object"},
    };
    // This is pushed first and the function last, with no arguments between them as "#0" says.
    for (const Case& c : cases)
        EXPECT_EQ(Run("push.v v:-13:1\npush.v v:-13:0\ncall.v #0", kFn, c.self), c.expected) << c.expected;
}

}  // namespace vm_object_forms_tests
