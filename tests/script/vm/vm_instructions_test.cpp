// Stack, variable, flow, call and with-block instructions, run by hand-
// assembled code over a loaded fixture game.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/declared_globals.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/fixture_game.h"
#include "tests/common/value_kind_text.h"
#include "tests/common/vm_assembler.h"
#include "tests/script/vm/vm_code_strings.h"
#include "tests/script/vm/vm_run_fixture.h"

namespace vm_instruction_tests {

constexpr int32_t kHp = 100000;  // instance slot 0, also global slot 0
constexpr int32_t kMp = 100001;  // instance slot 1, also global slot 1 (declared)

// What the built-ins and the fake callables saw.
std::vector<std::string> g_calls;

void SumArguments(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].val;
    g_calls.push_back("sum " + std::to_string(argc) + " self " + std::to_string(self ? self->i_id : -1));
    result = RValue::Real(sum);
}
void MarkSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
    self->i_marked = true;
}
bool Extension(int32_t id, int32_t argc, const RValue* args, RValue* result) {
    if (id != 7) return false;
    *result = RValue::Real(args[0].val * 10 + argc);
    return true;
}
bool AnyCallable(const RValue* value) {
    return value->Kind() == VALUE_REAL;
}
void CallNumber(ZKObjectBase* self, CInstance*, RValue* result, const RValue* function, int argc, RValue* args) {
    g_calls.push_back("value " + std::to_string(static_cast<int>(function->val)) + " self " +
                      std::to_string(self ? static_cast<CInstance*>(self)->i_id : -1) + " argc " +
                      std::to_string(argc) + " first " + std::to_string(static_cast<int>(args[0].val)));
    *result = RValue::Real(function->val + 1);
}

class VMInstructionTest : public VMRunTest {
protected:
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        VMRunTest::SetUp();
        Variable_FreeAll();
        InitVariableNames(2, 2);
        AddVariableName("g_hp", -5, 0);
        AddVariableName("g_mp", -5, 1);
        AddVariableName("hp", -1, 0);
        AddVariableName("mp", -1, 1);
        InitBuiltinVariables();
        a = game.AddObject("obj_a");
        b = game.AddObject("obj_b");
        empty = game.AddObject("obj_empty");
        script0 = game.AddScript("vtl_first", nullptr);
        script1 = game.AddScript("vtl_second", nullptr);
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SCPT"}, &error)) << error;
        GlobalObject_Create(2);
        Header_SetBytecodeFormat(true);
        // Global slot 1 is declared a global; slot 0 is not.
        SavedGlobals declared;
        declared.flags = {0, 1};
        ApplySavedGlobals(declared);
        strings.emplace(std::vector<const char*>{"alpha", "beta"});
        builtins = BuiltinFunctionCount();
        AddBuiltinFunction("vtl_sum", SumArguments, -1, false);
        AddBuiltinFunction("vtl_mark", MarkSelf, 0, false);
        for (int s : {script0, script1}) saved.push_back(Script_Get(s)->m_pCode);
        A = game.Spawn(a);
        B = game.Spawn(b);
        g_calls.clear();
    }
    void TearDown() override {
        Script_Get(script0)->m_pCode = saved[0];
        Script_Get(script1)->m_pCode = saved[1];
        TruncateBuiltinFunctions(builtins);
        BuiltinFunctions.callExtensionFunction = nullptr;
        ScriptObjects.isCallable = nullptr;
        ScriptObjects.callValue = nullptr;
        FreeGlobalVarDeclared();
        GlobalObject_Release();
        Header_SetBytecodeFormat(false);
        FreeBuiltinVariables();
        Variable_FreeAll();
        strings.reset();
        VMRunTest::TearDown();
    }
    CCode* Code(const std::string& text, const char* name = "vtl_code") {
        return VMRunTest::Code(Substitute(text), name);
    }
    void GiveScript(int index, const std::string& text) {
        Script_Get(index)->m_pCode = Code(text, index == script0 ? "vtl_first" : "vtl_second");
    }
    // Runs the text with self A and other B.
    RValue Run(const std::string& text, bool* ok = nullptr) override {
        return Execute(Code(text), A, B, ok);
    }
    // $a $b $empty: object indices; $A $B: instance ids; $sum $mark: the built-ins;
    // $s0 $s1: the scripts' call indices.
    std::string Substitute(std::string text) const {
        const std::pair<const char*, int32_t> names[] = {
            {"$empty", empty}, {"$sum", builtins}, {"$mark", builtins + 1}, {"$s0", 100000 + script0}, {"$s1", 100000 + script1},
            {"$a", a},         {"$b", b},          {"$A", A ? A->i_id : 0},    {"$B", B ? B->i_id : 0}};
        for (const auto& [name, value] : names)
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, std::string(name).size(), std::to_string(value));
        return text;
    }
    RValue Var(CInstance* instance, int32_t id, uint32_t index = ARRAY_INDEX_NONE) {
        RValue v = RValue::Unset();
        GetVariableById(instance, id, index, &v);
        return v;
    }
    RValue Global(int32_t id) {
        RValue v = RValue::Unset();
        GetGlobalVariable(id, ARRAY_INDEX_NONE, &v);
        return v;
    }

    FixtureGame game;
    int a = 0, b = 0, empty = 0, script0 = 0, script1 = 0;
    int32_t builtins = 0;
    CInstance* A = nullptr;
    CInstance* B = nullptr;
    std::vector<CCode*> saved;
};

TEST_F(VMInstructionTest, StoresAndReadsReachTheVariableOfEveryScope) {
    const ValueCase cases[] = {
        // Written through one target, read back through another.
        {"push.d 1\npop.v.d v:-1:100000\npush.v v:$a:100000\nreturn.v", "real 1"},
        {"push.d 2\npop.v.d v:-2:100000\npush.v v:$B:100000\nreturn.v", "real 2"},
        {"push.d 3\npop.v.d v:$B:100001\npush.v v:-2:100001\nreturn.v", "real 3"},
        {"push.d 4\npop.v.d v:-2:100000\npush.v v:$b:100000\nreturn.v", "real 4"},
        {"push.d 5\npop.v.d v:-5:100000\npushglobal.v 100000\nreturn.v", "real 5"},
        {"push.d 6\npop.v.d v:-6:100000\npush.v v:-1:100000\nreturn.v", "real 6"},   // not declared: self
        {"push.d 7\npop.v.d v:-6:100001\npushglobal.v 100001\nreturn.v", "real 7"},     // declared: global
        {"push.d 8\npop.v.d v:-7:100001\npushlocal.v 100001\nreturn.v", "real 8"},
        {"push.d 9\npop.v.d v:-8:100001\npushglobal.v 100001\nreturn.v", "real 9"},     // -8 writes as -6
        {"push.d 10\npop.v.d v:-1:100000\npush.v v:-8:100000\nreturn.v", "real 10"}, // no local: self
        {"push.d 11\npop.v.d v:-7:100000\npush.v v:-8:100000\nreturn.v", "real 11"}, // the local first
        {"push.d 12\npush.e #-1\npop.v.d v:s:100000\npush.e #-1\npush.v v:s:100000\nreturn.v", "real 12"},
        // Form 2 (value first) stores an int64 as a real; form 5 keeps it.
        {"push.l 5000000000\npop.i.l v:-1:100000\npush.v v:-1:100000\nreturn.v", "real 5000000000"},
        {"push.l 5000000000\npop.v.l v:-1:100000\npush.v v:-1:100000\nreturn.v", "int64 5000000000"},
        {"push.b 3\npop.v.b v:-1:100000\npush.v v:-1:100000\nreturn.v", "bool 1"},
        {"push.s 1\npop.v.s v:-1:100000\npush.v v:-1:100000\nreturn.v", "\"beta\""},
        {"push.i 7\npush.s 0\npop.i.s v:-1:100000\nreturn.i", "int32 7"},
        // Array elements: a store at index 2 grows the array.
        {"push.d 13\npush.i 2\npop.v.d v:-1:100000[]\npush.i 2\npush.v v:-1:100000[]\nreturn.v", "real 13"},
        // Elements read and written through the stack's array value at
        // keys of every numeric kind.
        {"push.d 14\npush.i 2\npop.v.d v:-1:100000[]\npush.l 2\nconv.l.v\npush.v v:-1:100000\npush.v v:-10:100000\nreturn.v",
         "real 14"},
        {"push.d 15\npush.i 2\npop.v.d v:-1:100000[]\npush.d 2.5\nconv.d.v\npush.v v:-1:100000\npush.v v:-10:100000\nreturn.v",
         "real 15"},
        {"push.d 17\npush.l 1\nconv.l.v\npush.v v:-1:100000\npop.v.d v:-10:100000\npush.i 1\npush.v v:-1:100000[]\nreturn.v",
         "real 17"},
        // Constants and shorts.
        {"push.e #-3\nreturn.i", "int32 -3"},
        {"pushshort.e #-5\nreturn.i", "int32 -5"},
        {"push.f 1.5\nreturn.f", "real 1.5"},
        // Dup copies the top n+1 entries, or (bit 15) the one entry n below the top.
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ndup.v #0x8002\nreturn.v", "real 1"},
        {"push.i 1\npush.i 2\ndup.i #1\nadd.i.i\nadd.i.i\nadd.i.i\nreturn.i", "int32 6"},
        {"push.s 0\ndup.s #0\npopnull.s\nreturn.s", "\"alpha\""},
        // Swap mode: the top value goes below the next one.
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ndup.v #0x0111\nreturn.v", "real 1"},
        // A rotation puts the top int32 two entries up.
        {"push.i 1\npush.i 2\npush.i 3\npop.e.i #2\nreturn.i", "int32 2"},
        {"push.i 1\npush.i 2\npush.i 3\npop.e.i #2\npopnull.i\npopnull.i\nreturn.i", "int32 3"},
        // PopNull of a type without an entry leaves the stack alone.
        {"push.i 7\npopnull.9\nreturn.i", "int32 7"},
        // Break -1 checks the index on top and leaves it there.
        {"push.i 31999\nbreak.e #-1\nreturn.i", "int32 31999"},
    };
    ExpectValues(cases);
    // Where the stores of the table went.
    EXPECT_EQ(ValueKindText(Var(B, kMp)), "real 3");
    EXPECT_EQ(ValueKindText(Global(kMp)), "real 9");
    EXPECT_EQ(ValueKindText(Var(A, kMp)), "unset") << "a declared global written through -6 or -8 reached self";
}

TEST_F(VMInstructionTest, ReadsAndStoresThatFailNameTheVariable) {
    const ErrorCase cases[] = {
        // The name registry names instance slots for self and other only.
        {"push.v v:-1:100001\nreturn.v", "Variable obj_a.mp(100001, -2147483648) not set before reading it."},
        {"push.v v:-4:100000\nreturn.v",
         "Variable <unknown_object>.<unknown variable>(100000, -2147483648) not set before reading it."},
        {"push.v v:$empty:100000\nreturn.v", "Unable to find any instance for object index '2' name 'obj_empty'"},
        {"push.v v:555:100000\nreturn.v", "Unable to find any instance for object index '555' name '<undefined>'"},
        {"push.v v:$b:100001\nreturn.v", "Variable obj_b.<unknown variable>(100001, -2147483648) not set before reading it."},
        {"push.d 1\npush.i 0\npop.v.d v:-1:100000[]\npush.i 5\npush.v v:-1:100000[]\nreturn.v",
         "Push :: Execution Error - Variable Index [0,5] out of range [1,1] - -1.hp(100000,5)"},
        {"pushlocal.v 100001\nreturn.v", "local variable <unknown variable>(100001, -2147483648) not set before reading it."},
        {"pushglobal.v 100000\nreturn.v", "global variable name 'g_hp' index (100000) not set before reading it."},
        {"push.d 1\npop.v.d v:-3:100000", "Pop :: Execution Error - Variable references invalid object (-3).<unknown variable>"},
        {"push.d 1\npop.v.d v:-4:100000", "Pop :: Execution Error - Variable references invalid object (-4).<unknown variable>"},
        {"push.i 32000\nbreak.e #-1", "Array index must be < 32000"},
        {"push.i -1\nbreak.e #-1", "Array index must be positive"},
        {"push.i -5\npushwith @end\nend: popwith @end", "Cannot use global in with statement"},
        {"push.i -7\npushwith @end\nend: popwith @end", "Cannot use local in with statement"},
        // The run has a locals object, so argument 5, which it was not
        // given, fails the write (the message names the id as a built-in).
        {"push.d 1\npop.v.d v:-13:5", "Pop :: Execution Error - Variable set failed ystart - read only variable?"},
    };
    ExpectErrors(cases);
}

// Swap mode moves value entries only; typed entries stay where they are.
TEST_F(VMInstructionTest, DupSwapOfTypedEntriesIsAnError) {
    bool ok = false;
    EXPECT_EQ(ValueKindText(Run("push.i 1\npush.i 2\ndup.i #0x0111\nreturn.i", &ok)), "int32 2");
    EXPECT_EQ(Errors(), "Argument type 2 currently unhandled by DoDup swap mode");
    RuntimeError_ClearRecorded();
    EXPECT_EQ(ValueKindText(Run("push.d 1\npush.d 2\ndup.d #0x0111\nreturn.d", &ok)), "real 2");
    EXPECT_EQ(Errors(), "Argument type 0 currently unhandled by DoDup swap mode");
}

TEST_F(VMInstructionTest, PushBuiltinPastTheLastVariableIsAnError) {
    const int32_t count = BuiltinVariableCount();
    // Preparation bounds the index; the handler names the bound if it is reached.
    std::string error;
    std::unique_ptr<VMWriteBuffer> buffer = VM_Assemble("pushbuiltin.v " + std::to_string(count) + "\nreturn.v", &error);
    ASSERT_TRUE(buffer) << error;
    EXPECT_FALSE(VMPrepareCode(buffer.get()));
    EXPECT_NE(buffer->m_error.find("variable id outside its table"), std::string::npos) << buffer->m_error;
}

// The instruction reads with no instance: instance variables read as the
// zeroed entry (their getters would read through a null instance), shared
// ones and globals through their getters. Every id runs.
TEST_F(VMInstructionTest, PushBuiltinReadsInstanceVariablesWithNoInstanceAsZero) {
    for (int32_t id = 0; id < BuiltinVariableCount(); ++id) {
        Run("pushbuiltin.v " + std::to_string(id) + "\nreturn.v");
        RuntimeError_ClearRecorded();
    }
    for (const char* name : {"x", "bbox_left", "sprite_width", "phy_speed_x", "layer"}) {
        EXPECT_EQ(ValueKindText(Run("pushbuiltin.v " + std::to_string(FindBuiltinVariable(name)) + "\nreturn.v")), "real 0")
            << name;
    }
    RValue shared;
    GetBuiltinVariable(FindBuiltinVariable("async_load"))->getter(nullptr, ARRAY_INDEX_NONE, &shared);
    EXPECT_EQ(ValueKindText(Run("pushbuiltin.v " + std::to_string(FindBuiltinVariable("async_load")) + "\nreturn.v")),
              ValueKindText(shared));
}

TEST_F(VMInstructionTest, BranchesAndCalls) {
    BuiltinFunctions.callExtensionFunction = Extension;
    ScriptObjects.isCallable = AnyCallable;
    ScriptObjects.callValue = CallNumber;
    GiveScript(script0, "pushlocal.v 100000\nreturn.v");  // never set: not reached when shadowed by arguments
    GiveScript(script1, "push.e #1\nconv.i.v\ncall.i 499999 #1\nreturn.v");
    struct Case {
        const char* code;
        const char* result;
        const char* calls;
    } cases[] = {
        {"push.b 0\nbranchfalse @t\npush.d 1\nreturn.d\nt: push.d 2\nreturn.d", "real 2", ""},
        {"push.i 2\nbranchfalse @t\npush.d 1\nreturn.d\nt: push.d 2\nreturn.d", "real 1", ""},
        {"push.i 2\nbranchtrue @t\npush.d 1\nreturn.d\nt: push.d 2\nreturn.d", "real 2", ""},
        {"push.i 0\nbranchtrue @t\npush.d 1\nreturn.d\nt: push.d 2\nreturn.d", "real 1", ""},
        {"branch @t\npush.d 1\nreturn.d\nt: push.d 2\nreturn.d", "real 2", ""},
        // A built-in with no argument pushes its result; three become one entry.
        {"call.i $sum #0\nreturn.v", "real 0", "sum 0 self 100001"},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 4\nconv.d.v\ncall.i $sum #3\nreturn.v", "real 7",
         "sum 3 self 100001"},
        // An int32 below the arguments is not disturbed by their alignment.
        {"push.i 5\npush.d 1\nconv.d.v\ncall.i $sum #1\npopnull.v\nreturn.i", "int32 5", "sum 1 self 100001"},
        // Extension function 7.
        {"push.d 4\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 500007 #2\nreturn.v", "real 12", ""},
        // A callable value: the callee on top, "this" below it, then the arguments.
        {"push.d 9\nconv.d.v\npush.d 0\nconv.d.v\npush.d 41\nconv.d.v\ncall.v #1\nreturn.v", "real 42",
         "value 41 self -1 argc 1 first 9"},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        bool ok = false;
        EXPECT_EQ(ValueKindText(Run(c.code, &ok)), c.result) << c.code;
        EXPECT_TRUE(ok) << c.code << ": " << Errors();
        std::string calls;
        for (const std::string& line : g_calls) calls += line;
        EXPECT_EQ(calls, c.calls) << c.code;
    }
    // script_execute: argument 0 names the script, the others are its arguments.
    GiveScript(script0, "push.v v:-13:0\nreturn.v");
    bool ok = false;
    const RValue r = Run("push.d 6\nconv.d.v\npush.i " + std::to_string(script0) +
                             "\nconv.i.v\ncall.i 499999 #2\nreturn.v",
                         &ok);
    EXPECT_TRUE(ok) << Errors();
    EXPECT_EQ(ValueKindText(r), "real 6");
    // An unknown extension function is an error.
    RuntimeError_ClearRecorded();
    Run("call.i 500003 #0\nreturn.v", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Errors(), "Extension function 3 is not available");
}

TEST_F(VMInstructionTest, WithBlocksVisitTheirTargetsAndRestoreSelfAndOther) {
    CInstance* A2 = game.Spawn(a);
    CInstance* A3 = game.Spawn(a);
    CInstance* B2 = game.Spawn(b);
    // Visit k stores k in self.hp; after the block, 99 goes to self.mp and
    // 98 to other.mp (self and other must be A and B again).
    struct Case {
        const char* target;
        const char* body;
        std::vector<CInstance*> visits;
    } cases[] = {
        {"push.i $a", "", {A3, A2, A}},  // three or more: the last collected first
        {"push.i $b", "", {B, B2}},      // two: in the order collected
        {"push.i -2", "", {B}},
        {"push.i -1", "", {A}},
        {"push.i $B", "", {B}},
        {"push.i $empty", "", {}},
        {"push.i -4", "", {}},
        {"push.i $a", "call.i $mark #0\npopnull.v\n", {A3, A2, A}},  // each marks itself
        {"push.i $a", "popwith.0.15\nbranch @after\n", {A3}},       // leaves after the first visit
    };
    for (const Case& c : cases) {
        for (CInstance* i : {A, A2, A3, B, B2}) {
            RValue zero = RValue::Real(0);
            SetVariableById(i, kHp, ARRAY_INDEX_NONE, &zero);
            i->i_marked = false;
        }
        std::string code = std::string("push.d 0\npop.v.d v:-5:100000\n") + c.target +
                           "\npushwith @end\n"
                           "top: pushglobal.v 100000\npush.d 1\nadd.d.v\ndup.v #0\n"
                           "pop.v.v v:-5:100000\npop.v.v v:-1:100000\n" +
                           c.body +
                           "end: popwith @top\n"
                           "after: push.d 99\npop.v.d v:-1:100001\npush.d 98\npop.v.d v:-2:100001";
        bool ok = false;
        Run(code, &ok);
        EXPECT_TRUE(ok) << c.target << ": " << Errors();
        for (size_t k = 0; k < c.visits.size(); ++k)
            EXPECT_EQ(ValueKindText(Var(c.visits[k], kHp)), "real " + std::to_string(k + 1)) << c.target << " visit " << k;
        double total = 0;
        for (CInstance* i : {A, A2, A3, B, B2}) total += Var(i, kHp).val;
        EXPECT_EQ(total, static_cast<double>(c.visits.size() * (c.visits.size() + 1) / 2)) << c.target;
        EXPECT_EQ(ValueKindText(Var(A, kMp)), "real 99") << c.target;
        EXPECT_EQ(ValueKindText(Var(B, kMp)), "real 98") << c.target;
    }
}

TEST_F(VMInstructionTest, ExitAndReturnInsideAWithBlockRestoreTheCaller) {
    game.Spawn(a);
    game.Spawn(a);
    struct Case {
        const char* script;
    } cases[] = {
        {"push.i $a\npushwith @e\nt: exit\ne: popwith @t\npush.d 1\nreturn.d"},
        {"push.i $a\npushwith @e\nt: push.s 0\nconv.s.v\nreturn.v\ne: popwith @t\npush.d 1\nreturn.d"},
        {"push.i -2\npushwith @e\nt: push.i $a\npushwith @f\nu: exit\nf: popwith @u\ne: popwith @t\nexit"},
    };
    for (const Case& c : cases) {
        GiveScript(script0, c.script);
        bool ok = false;
        Run("call.i $s0 #0\npopnull.v\npush.d 99\npop.v.d v:-1:100001\npush.d 98\npop.v.d v:-2:100001", &ok);
        EXPECT_TRUE(ok) << c.script << ": " << Errors();
        EXPECT_EQ(ValueKindText(Var(A, kMp)), "real 99") << c.script;
        EXPECT_EQ(ValueKindText(Var(B, kMp)), "real 98") << c.script;
    }
    // At the outermost call an exit inside the block ends the run; its list is freed.
    bool ok = false;
    Run("push.i $a\npushwith @e\nt: exit\ne: popwith @t", &ok);
    EXPECT_TRUE(ok) << Errors();
}

// Every way out of a code releases the strings and values it leaves on the
// stack: the memory in use is the same after the run as before it.
TEST_F(VMInstructionTest, EntriesLeftOnTheStackAreReleasedOnEveryWayOut) {
    const std::string owned = "push.s 0\npush.s 1\nconv.s.v\npush.i 3\n";
    struct Case {
        const char* what;
        std::string code;
        bool ok;
    } cases[] = {
        {"return", owned + "push.d 1\nreturn.d", true},
        {"exit", owned + "exit", true},
        {"end", owned, true},
        {"error", owned + "push.i 0\ndiv.i.i\npopnull.i", false},
        {"error inside a with", "push.i $a\npushwith @e\nt: " + owned + "push.i 0\ndiv.i.i\npopnull.i\n"
                                "popnull.v\npopnull.s\ne: popwith @t", false},
        {"failed store", owned + "pop.v.i v:-3:100000\npopnull.v\npopnull.s", false},
        {"bare error", "push.i 0\npush.i 0\ndiv.i.i\npopnull.i", false},
        {"callee returns", owned + "call.i $s0 #0\npopnull.v\npopnull.i\npopnull.v\npopnull.s", true},
        {"callee fails", owned + "push.s 1\nconv.s.v\ncall.i $s1 #1\npopnull.v\npopnull.i\npopnull.v\npopnull.s",
         false},
    };
    GiveScript(script0, owned + "push.d 1\nreturn.d");
    GiveScript(script1, owned + "push.i 0\ndiv.i.i\nreturn.i");
    for (CCode* script : {Script_Get(script0)->m_pCode, Script_Get(script1)->m_pCode})
        ASSERT_TRUE(VMPrepareCode(script->m_pVMBuffer)) << script->m_pVMBuffer->m_error;
    for (const Case& c : cases) {
        CCode* code = Code(c.code);
        ASSERT_TRUE(VMPrepareCode(code->m_pVMBuffer)) << code->m_pVMBuffer->m_error;
        // The second run: the error module then replaces a report it keeps
        // by one of the same size.
        VMExecute(code, A, B, nullptr, nullptr, 0, nullptr);
        const int64_t before = MemoryManager::BytesInUse();
        const bool ok = VMExecute(code, A, B, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(MemoryManager::BytesInUse(), before) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what << ": " << Errors();
        RuntimeError_ClearRecorded();
    }
}

TEST_F(VMInstructionTest, DeepRecursionMovesTheStackAndKeepsTheCallersEntries) {
    // n <= 0 ? 0 : f(n - 1) + 1, on argument 0.
    GiveScript(script0,
               "push.v v:-13:0\npush.d 0\ncompare.d.v le\nbranchfalse @rec\npush.d 0\nreturn.d\n"
               "rec: push.v v:-13:0\npush.d 1\nsub.d.v\ncall.i $s0 #1\npush.d 1\nadd.d.v\nreturn.v");
    RValue argument = RValue::Text("kept");
    RValue result;
    const bool ok = VMExecute(Code("push.i 77\npush.d 3000\nconv.d.v\ncall.i $s0 #1\n"
                                   "pop.v.v v:-1:100000\npush.v v:-13:0\npop.v.v v:-2:100000\nreturn.i"),
                              A, B, &result, nullptr, 1, &argument);
    EXPECT_TRUE(ok) << Errors();
    EXPECT_EQ(ValueKindText(result), "int32 77");
    EXPECT_EQ(ValueKindText(Var(A, kHp)), "real 3000");
    EXPECT_EQ(ValueKindText(Var(B, kHp)), "\"kept\"");
    EXPECT_EQ(StackTrace_Top(), nullptr);
}

TEST_F(VMInstructionTest, RecursionIsBoundedAndTheStackGrowsByDoubling) {
    // A guard: code that recursed without a bound would run into this instead.
    VMState.stepLimit = 2000000;
    // No arguments: the stack never moves, only calls pile up.
    GiveScript(script0, "call.i $s0 #0\nreturn.v");
    bool ok = true;
    Run("call.i $s0 #0\nreturn.v", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Errors(), "Bytecode stack overflow (100000 calls deep)");
    // One argument each: the stack moves to larger blocks as it deepens.
    RuntimeError_ClearRecorded();
    GiveScript(script0, "push.v v:-13:0\npush.d 1\nadd.d.v\ncall.i $s0 #1\nreturn.v");
    VMState.stackMoves = 0;
    Run("push.d 0\nconv.d.v\ncall.i $s0 #1\nreturn.v", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Errors(), "Bytecode stack overflow (100000 calls deep)");
    // 100,000 calls of some 40 bytes each: a handful of moves, not hundreds.
    EXPECT_GT(VMState.stackMoves, 0);
    EXPECT_LE(VMState.stackMoves, 12);
    VMState.stepLimit = 0;
    EXPECT_EQ(VMState.frameDepth, 0);
    EXPECT_EQ(StackTrace_Top(), nullptr);
}

TEST_F(VMInstructionTest, TheCallersArgumentCountComesBackAfterACall) {
    // The outer code has two arguments; the script it calls has none. After
    // the call the outer code still reads its second argument.
    GiveScript(script0, "push.d 5\nreturn.d");
    RValue args[2] = {RValue::Real(10), RValue::Real(20)};
    RValue result;
    const bool ok = VMExecute(Code("call.i $s0 #0\npopnull.v\npush.v v:-13:1\nreturn.v"), A, B, &result, nullptr,
                              2, args);
    EXPECT_TRUE(ok) << Errors();
    EXPECT_EQ(ValueKindText(result), "real 20");
    // Ending without a return: the same.
    GiveScript(script0, "push.d 5\npopnull.d");
    result.ReleaseAndClear();
    EXPECT_TRUE(VMExecute(Code("call.i $s0 #0\npopnull.v\npush.v v:-13:1\nreturn.v"), A, B, &result, nullptr, 2,
                          args));
    EXPECT_EQ(ValueKindText(result), "real 20");
}

TEST_F(VMInstructionTest, ACallWithTheMostArgumentsTheCountHoldsRuns) {
    // 32,767 arguments (the count field's largest value): half a megabyte of stack.
    std::string text;
    for (int i = 0; i < 32767; ++i) text += "push.d 1\nconv.d.v\n";
    text += "call.i $sum #32767\nreturn.v";
    bool ok = false;
    EXPECT_EQ(ValueKindText(Run(text, &ok)), "real 32767");
    EXPECT_TRUE(ok) << Errors();
}

}  // namespace vm_instruction_tests
