// Closures and Arguments objects in bytecode: programs assembled from text
// make function objects of scripts ("@@script_ref@@") and call them through
// values, so each function captures the locals object of the call that made
// it, reads and writes the variables of the calls around it through its
// scope chain (-12) and their arguments through their Arguments objects
// (-13 with a depth), and keeps them alive as long as the collector reaches
// it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/js_lib_function.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/fixture_game.h"
#include "tests/objrt/objrt_fixture.h"

namespace closure_programs_tests {

// Values the programs hand to "note", and the locals objects of the calls
// that ran "locals".
std::vector<RValue> g_notes;
std::vector<ZKObjectBase*> g_locals;

void Note(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_notes.push_back(argc > 0 ? args[0] : RValue::Unset());
    result = RValue::Real(0);
}
// Notes self, the receiver of the call running the built-in.
void NoteSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue v;
    v.kind = VALUE_OBJECT;
    v.pObj = reinterpret_cast<ZKObjectBase*>(self);
    g_notes.push_back(v);
    result = RValue::Real(0);
}
void NoteLocals(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_locals.push_back(VMState.current ? VMState.current->locals : nullptr);
    result = RValue::Real(0);
}

// The compiled form every script has: never run (the tests give each
// script bytecode).
RValue* Unused(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

constexpr int kScripts = 10;
// Every code has locals 0 (the call's Arguments object) to 3.
constexpr int32_t kLocals = 4;

// Pushes the function object of script k.
std::string Ref(int k) {
    return "push.i " + std::to_string(100000 + k) + "\nconv.i.v\ncall.i {ref} #1\n";
}
// Calls the function in local `id` with itself as this and n arguments
// (pushed before).
std::string Call(int id, int n) {
    const std::string local = "push.v v:-7:" + std::to_string(id) + "\n";
    return local + local + "call.v #" + std::to_string(n) + "\n";
}

class ClosureProgramsTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        InitBuiltinVariables();
        m_saved = ScriptObjects;
        JS_Install();
        JS_SetRuntimeOn(true);
        m_builtins = BuiltinFunctionCount();
        AddBuiltinFunction("@@script_ref@@", JS_CreateScriptFunction, 1, false);
        AddBuiltinFunction("note", Note, 1, false);
        AddBuiltinFunction("locals", NoteLocals, 0, false);
        AddBuiltinFunction("self", NoteSelf, 0, false);
        for (int k = 0; k < kScripts; ++k) game.AddScript("closure_script_" + std::to_string(k), Unused);
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SCPT"}, &error)) << error;
        for (int k = 0; k < kScripts; ++k) m_savedCodes.push_back(Script_Get(k)->m_pCode);
        g_notes.clear();
        g_locals.clear();
        // Collections keep the environment: the global object reaches it.
        g_pGlobal = JS_NewObject();
        std::vector<ZKObjectBase*> environment = {JSRuntime.functionPrototype, JSRuntime.arrayPrototype,
                                                  JSRuntime.booleanPrototype,  JSRuntime.numberPrototype,
                                                  JSRuntime.stringPrototype,   JSRuntime.errorPrototype};
        for (ZKObjectBase* o : JSRuntime.errorTypePrototypes) environment.push_back(o);
        for (size_t i = 0; i < environment.size(); ++i)
            g_pGlobal->AddObject(("environment" + std::to_string(i)).c_str(), environment[i], 0);
    }
    void TearDown() override {
        for (int k = 0; k < kScripts; ++k) Script_Get(k)->m_pCode = m_savedCodes[static_cast<size_t>(k)];
        for (RValue& v : g_notes) v.ReleaseAndClear();
        g_notes.clear();
        g_pGlobal = nullptr;
        TruncateBuiltinFunctions(m_builtins);
        FreeBuiltinVariables();
        ScriptObjects = m_saved;
        JS_SetRuntimeOn(true);
        ObjrtTest::TearDown();
    }
    static std::string Index(const char* name) {
        int32_t index = -1;
        FindBuiltinFunction(name, &index);
        return std::to_string(index);
    }
    static std::string Expand(std::string text) {
        const std::pair<const char*, const char*> names[] = {
            {"{ref}", "@@script_ref@@"}, {"{note}", "note"}, {"{locals}", "locals"}, {"{self}", "self"}};
        for (const auto& [key, name] : names)
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, std::string(key).size(), Index(name));
        return text;
    }
    // The id of a property name, for -9 references.
    static std::string Id(const char* name) {
        return std::to_string(100000 + GetOrAddVariableSlot(JSRuntime.objectPrototype, name));
    }
    CCode* Assemble(const std::string& text, const char* name) {
        return m_codes.emplace_back(AssembledCode(Expand(text), name, kLocals)).get();
    }
    // Script k runs the code, declaring `args` arguments, with the code flags.
    void Script(int k, const std::string& text, int32_t args = 0, int32_t flags = 0) {
        CCode* code = Assemble(text, Script_GetName(k));
        code->m_argsCount = args;
        code->m_argFlags = flags;
        Script_Get(k)->m_pCode = code;
    }
    // Runs the code as an event's code would run; its result.
    RValue Run(const std::string& text, bool* ok = nullptr) {
        CCode* code = Assemble(text, "closure_main");
        RValue result;
        const bool ran = VMExecute(code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        if (ok) *ok = ran;
        return result;
    }
    static std::string Errors() {
        std::string text;
        for (const std::string& m : RuntimeError_RecordedMessages()) text += m + "\n";
        return text;
    }
    static CScriptRef* Function(const RValue& v) {
        return v.Kind() == VALUE_OBJECT && JS_IsFunctionObject(v.pObj) ? static_cast<CScriptRef*>(v.pObj) : nullptr;
    }

    FixtureGame game;
    CScriptObjects m_saved;
    int32_t m_builtins = 0;
    std::vector<CCode*> m_savedCodes;
    std::vector<std::unique_ptr<CCode>> m_codes;
};

// The counter: count = count + 1, through the scope chain, then count.
const char* const kCounter =
    "push.v v:-12:100001\npush.d 1\nadd.d.v\npop.v.v v:-12:100001\npush.v v:-12:100001\nreturn.v";
// The factory: count = 0 in its own locals, then a new counter over them.
const std::string kMakeCounter = "push.d 0\npop.v.d v:-7:100001\n" + Ref(0) + "return.v";

TEST_F(ClosureProgramsTest, CountersMadeByAFactoryKeepTheirOwnCountsAcrossCalls) {
    Script(0, kCounter);
    Script(1, kMakeCounter);
    // c = mk(); d = mk(); c(); c(); d(); return c() * 10 + d().
    const std::string main = Ref(1) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "pop.v.v v:-7:100002\n" +
                             Call(100001, 0) + "pop.v.v v:-7:100003\n" + Call(100002, 0) + "popnull.v\n" +
                             Call(100002, 0) + "popnull.v\n" + Call(100003, 0) + "popnull.v\n" +
                             Call(100002, 0) + "push.d 10\nmul.d.v\n" + Call(100003, 0) + "add.v.v\nreturn.v";
    const RValue r = Run(main);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.val, 32);
}

// A counter made by a program and kept past its run: its factory's call
// returned, so only the counter holds that call's locals object. It is kept
// across a collection while something reaches the counter, also after the
// pooled objects are freed, and counts on when the runtime calls it (a
// nested run); once nothing reaches it, it is collected.
TEST_F(ClosureProgramsTest, ACounterOutlivingItsCallIsKeptWhileReachableAndCollectedAfter) {
    Script(0, kCounter);
    Script(1, kMakeCounter);
    RValue counter = Run(Ref(1) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "return.v");
    ASSERT_EQ(Errors(), "");
    CScriptRef* c = Function(counter);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_Callable.Kind(), VALUE_OBJECT);
    ZKObjectBase* scope = c->m_Callable.pObj;

    g_pGlobal->AddValue("counter", &counter, 0);
    ZKObjectBase::FreePool();
    GC_Collect(nullptr);
    ASSERT_GE(scope->m_SlotTableIndex, 0);
    EXPECT_STREQ(scope->m_ClassName, "Locals");
    RValue result;
    for (const double expected : {1, 2}) {
        EXPECT_EQ(JS_CallFunction(nullptr, &result, c, 0, nullptr), JS_OK);
        EXPECT_EQ(result.val, expected);
    }
    EXPECT_EQ(Errors(), "");

    RValue none;
    g_pGlobal->AddValue("counter", &none, 0);
    counter.ReleaseAndClear();
    EXPECT_TRUE(GC_Collect(scope));
    GC_Collect(nullptr);
    EXPECT_EQ(scope->m_SlotTableIndex, -1);
}

// Three functions deep: outer(x) makes middle, middle makes inner, and
// inner reads and writes x two scope links out: x = x * 10; outer then
// gives inner's result plus arguments[0].
TEST_F(ClosureProgramsTest, AClosureTwoFunctionsDeepReadsAndWritesTheOuterArgument) {
    Script(3, "push.v v:-13:512\npush.d 10\nmul.d.v\npop.v.v v:-13:512\npush.v v:-13:512\nreturn.v");
    Script(4, Ref(3) + "return.v");
    Script(5,
           Ref(4) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "pop.v.v v:-7:100002\n" + Call(100002, 0) +
               "push.d 0\nconv.d.v\npush.v v:-7:100000\npush.v v:-10:100000\nadd.v.v\nreturn.v",
           1, 1);
    const RValue r = Run(Ref(5) + "pop.v.v v:-7:100001\npush.d 3\nconv.d.v\n" + Call(100001, 1) + "return.v");
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.val, 60);
}

// The inner function of the program above, kept past its run: the
// collector reaches the outer call's locals object (and its Arguments
// object) through the scope parent of the middle one.
TEST_F(ClosureProgramsTest, TheCollectorKeepsEveryScopeOfAKeptClosure) {
    Script(3, "push.v v:-13:512\npush.d 10\nmul.d.v\npop.v.v v:-13:512\npush.v v:-13:512\nreturn.v");
    Script(4, Ref(3) + "return.v");
    Script(5, Ref(4) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "return.v", 1, 1);
    RValue inner = Run(Ref(5) + "pop.v.v v:-7:100001\npush.d 3\nconv.d.v\n" + Call(100001, 1) + "return.v");
    ASSERT_EQ(Errors(), "");
    CScriptRef* f = Function(inner);
    ASSERT_NE(f, nullptr);
    g_pGlobal->AddValue("inner", &inner, 0);
    GC_Collect(nullptr);
    ZKObjectBase::FreePool();
    RValue result;
    for (const double expected : {30, 300}) {
        EXPECT_EQ(JS_CallFunction(nullptr, &result, f, 0, nullptr), JS_OK);
        EXPECT_EQ(result.val, expected);
    }
    EXPECT_EQ(Errors(), "");
    inner.ReleaseAndClear();
}

// -12 over a chain built by hand: inner (whose slot 2 holds 1) and outer
// (slot 1 holds 5, deletable; slot 2 holds 7). Slot 3 is set nowhere.
TEST_F(ClosureProgramsTest, TheScopeChainTargetReadsWritesAndDeletesTheFirstSetSlot) {
    struct Case {
        const char* code;
        const char* result;  // the value returned, as "kind value"
        const char* error;   // the start of the error raised, or ""
        double outer1, outer2, inner1, inner2;  // the slots afterwards (-1: unset)
    } cases[] = {
        {"push.v v:-12:100001\nreturn.v", "real 5", "", 5, 7, -1, 1},
        {"push.v v:-12:100002\nreturn.v", "real 1", "", 5, 7, -1, 1},
        {"push.v v:-12:100003\nreturn.v", "unset", "", 5, 7, -1, 1},
        {"push.d 9\npop.v.d v:-12:100001\npush.d 0\nreturn.d", "real 0", "", 9, 7, -1, 1},
        {"push.d 9\npop.v.d v:-12:100002\npush.d 0\nreturn.d", "real 0", "", 5, 7, -1, 9},
        {"push.d 9\npop.v.d v:-12:100003\npush.d 0\nreturn.d", "none",
         "Pop :: Execution Error - Variable set failed", 5, 7, -1, 1},
        {"pop.v.8 v:-12:100001\nreturn.v", "bool 1", "", -2, 7, -1, 1},
        {"pop.v.8 v:-12:100002\nreturn.v", "bool 0", "", 5, 7, -1, 1},
        {"pop.v.8 v:-12:100003\nreturn.v", "bool 0", "", 5, 7, -1, 1},
    };
    auto slot = [](ZKObjectBase* o, int32_t s) {
        const RValue* cell = o->LocateSlot(s);
        if (cell->Kind() == VALUE_UNSET) return -1.0;
        return cell->Kind() == VALUE_UNDEFINED ? -2.0 : cell->val;  // -2: undefined
    };
    for (const Case& c : cases) {
        ZKObjectBase* outer = CreateLocalsObject(kLocals);
        ZKObjectBase* inner = CreateLocalsObject(kLocals);
        inner->m_ScopeParent = outer;
        *outer->LocateSlot(1) = RValue::Real(5);
        outer->LocateSlot(1)->flags = 2;
        *outer->LocateSlot(2) = RValue::Real(7);
        *inner->LocateSlot(2) = RValue::Real(1);
        CCode* code = Assemble(c.code, "scope_chain");
        RValue result = RValue::Unset();
        RuntimeError_ClearRecorded();
        const bool ok = VMExecute(code, nullptr, nullptr, &result, inner, 0, nullptr);
        std::string shown = "none";
        if (ok) {
            char text[64];
            if (result.Kind() == VALUE_UNSET) {
                std::snprintf(text, sizeof text, "unset");
            } else {
                std::snprintf(text, sizeof text, "%s %g", result.Kind() == VALUE_BOOL ? "bool" : "real", result.val);
            }
            shown = text;
        }
        EXPECT_EQ(shown, c.result) << c.code;
        if (*c.error) {
            EXPECT_EQ(Errors().rfind(c.error, 0), 0u) << c.code << "\n" << Errors();
        } else {
            EXPECT_EQ(Errors(), "") << c.code;
        }
        EXPECT_EQ(slot(outer, 1), c.outer1) << c.code;
        EXPECT_EQ(slot(outer, 2), c.outer2) << c.code;
        EXPECT_EQ(slot(inner, 1), c.inner1) << c.code;
        EXPECT_EQ(slot(inner, 2), c.inner2) << c.code;
        ZKObjectBase::Release(inner);
        ZKObjectBase::Release(outer);
    }
}

// A function whose code asks for an Arguments object (flag 1) finds it in
// local 0, called by bytecode and by the runtime alike: "length" (the
// arguments padded up to the function's declared 3), the elements, then
// "callee".
TEST_F(ClosureProgramsTest, AFunctionReadsItsArgumentsObject) {
    std::string body = "push.v v:-7:100000\npush.v v:-9:" + Id("length") + "\ncall.i {note} #1\npopnull.v\n";
    for (int i = 0; i < 4; ++i)
        body += "push.d " + std::to_string(i) +
                "\nconv.d.v\npush.v v:-7:100000\npush.v v:-10:100000\ncall.i {note} #1\npopnull.v\n";
    body += "push.v v:-7:100000\npush.v v:-9:" + Id("callee") + "\ncall.i {note} #1\npopnull.v\npush.d 0\nreturn.d";
    Script(2, body, 3, 1);
    // note(f); f(5, 7); f(5, 7, 9, 11).
    RValue fn = Run(Ref(2) + "pop.v.v v:-7:100001\npush.v v:-7:100001\ncall.i {note} #1\npopnull.v\n"
                             "push.d 7\nconv.d.v\npush.d 5\nconv.d.v\n" + Call(100001, 2) + "popnull.v\n"
                             "push.d 11\nconv.d.v\npush.d 9\nconv.d.v\npush.d 7\nconv.d.v\npush.d 5\nconv.d.v\n" +
                    Call(100001, 4) + "popnull.v\npush.v v:-7:100001\nreturn.v");
    EXPECT_EQ(Errors(), "");
    CScriptRef* f = Function(fn);
    ASSERT_NE(f, nullptr);
    RValue two[2] = {RValue::Real(5), RValue::Real(7)};
    RValue result;
    EXPECT_EQ(JS_CallFunction(nullptr, &result, f, 2, two), JS_OK);
    EXPECT_EQ(Errors(), "");

    auto shown = [&](const RValue& v) {
        if (v.Kind() == VALUE_OBJECT) return std::string(v.pObj == f ? "the function" : "another object");
        if (v.Kind() == VALUE_UNDEFINED) return std::string("undefined");
        if (v.Kind() == VALUE_REAL) return std::to_string(static_cast<int>(v.val));
        return std::string("kind ") + std::to_string(v.Kind());
    };
    std::vector<std::string> notes;
    for (const RValue& v : g_notes) notes.push_back(shown(v));
    const std::vector<std::string> expected = {
        "the function",
        "3", "5", "7", "undefined", "undefined", "the function",  // f(5, 7) by bytecode
        "4", "5", "7", "9", "11", "the function",                 // f(5, 7, 9, 11)
        "3", "5", "7", "undefined", "undefined", "the function",  // f(5, 7) by the runtime
    };
    EXPECT_EQ(notes, expected);
}

// A bound function called through a value: its bound this is self, its
// bound arguments come first, and the Arguments object holds them, as when
// the runtime calls it.
TEST_F(ClosureProgramsTest, ABoundFunctionCalledThroughAValueTakesItsBoundThisAndArguments) {
    std::string body = "call.i {self} #0\npopnull.v\n";
    for (int i = 0; i < 3; ++i)
        body += "push.d " + std::to_string(i) +
                "\nconv.d.v\npush.v v:-7:100000\npush.v v:-10:100000\ncall.i {note} #1\npopnull.v\n";
    Script(9, body + "push.v v:-13:1\nreturn.v", 3, 1);
    CScriptRef* f = JS_MakeScriptFunction(Script_Get(9), Script_Get(9)->GetCode());
    ZKObjectBase* receiver = JS_NewObject();
    RValue bindArgs[2] = {Obj(receiver), RValue::Real(1)};
    RValue bound;
    JS_FunctionBind(bound, reinterpret_cast<CInstance*>(static_cast<ZKObjectBase*>(f)), nullptr, 2, bindArgs);
    ASSERT_NE(Function(bound), nullptr);
    // bound(4), by bytecode and by the runtime.
    CCode* code = Assemble("push.d 4\nconv.d.v\npush.v v:-13:0\npush.v v:-13:0\ncall.v #1\nreturn.v", "bound_main");
    RValue result;
    EXPECT_TRUE(VMExecute(code, nullptr, nullptr, &result, nullptr, 1, &bound));
    EXPECT_EQ(result.val, 4);
    RValue four = RValue::Real(4);
    EXPECT_EQ(JS_CallFunction(nullptr, &result, Function(bound), 1, &four), JS_OK);
    EXPECT_EQ(result.val, 4);
    EXPECT_EQ(Errors(), "");
    std::vector<std::string> notes;
    for (const RValue& v : g_notes) {
        if (v.Kind() == VALUE_OBJECT) {
            notes.push_back(v.pObj == receiver ? "the bound this" : "another object");
        } else if (v.Kind() == VALUE_REAL) {
            notes.push_back(std::to_string(static_cast<int>(v.val)));
        } else {
            notes.push_back(v.Kind() == VALUE_UNDEFINED ? "undefined" : "kind " + std::to_string(v.Kind()));
        }
    }
    const std::vector<std::string> once = {"the bound this", "1", "4", "undefined"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(notes, twice);
}

// Which calls keep their locals object once they return: the code flags
// (1 an Arguments object, 2 locals that outlive the call) and a function
// made during the call; kept ones go once the collector finds nothing
// reaching them.
TEST_F(ClosureProgramsTest, ALocalsObjectOutlivesItsCallOnlyWhenKeptOrCaptured) {
    const struct {
        int32_t flags;
        bool makesFunction;
        bool kept;
    } cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {0, true, true}};
    for (const auto& c : cases) {
        Script(6, "call.i {locals} #0\npopnull.v\n" + std::string(c.makesFunction ? Ref(0) + "popnull.v\n" : "") +
                      "push.d 0\nreturn.d",
               0, c.flags);
        g_locals.clear();
        // Called by bytecode, then by the runtime (a nested run).
        RValue fn = Run(Ref(6) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "popnull.v\npush.v v:-7:100001\nreturn.v");
        ASSERT_NE(Function(fn), nullptr);
        ASSERT_EQ(g_locals.size(), 1u);
        // Checked before anything is made: a released object is reused.
        EXPECT_EQ(g_locals[0]->m_SlotTableIndex >= 0, c.kept) << c.flags << " " << c.makesFunction;
        RValue result;
        JS_CallFunction(nullptr, &result, Function(fn), 0, nullptr);
        fn.ReleaseAndClear();
        EXPECT_EQ(Errors(), "");
        ASSERT_EQ(g_locals.size(), 2u);
        EXPECT_EQ(g_locals[1]->m_SlotTableIndex >= 0, c.kept) << c.flags << " " << c.makesFunction;
        GC_Collect(nullptr);
        for (ZKObjectBase* locals : g_locals) EXPECT_EQ(locals->m_SlotTableIndex, -1) << c.flags << " " << c.makesFunction;
    }
}

// A function that calls itself through a value forever runs into the
// machine's bound on script calls: the run ends with its error, and every
// call's locals object is released on the way out.
TEST_F(ClosureProgramsTest, RecursionThroughValuesEndsInTheMachinesDepthError) {
    Script(7, "push.v v:-12:100001\npush.v v:-12:100001\ncall.v #0\nreturn.v");
    const int32_t live = ObjectSlotTable().liveCount;
    bool ok = true;
    Run(Ref(7) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "return.v", &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(RuntimeError_RecordedMessages().size(), 1u) << Errors();
    EXPECT_EQ(RuntimeError_RecordedMessages()[0],
              "Bytecode stack overflow (" + std::to_string(CVMState{}.maxCallDepth) + " calls deep)");
    // Left: the program's locals (captured by the function), the function
    // and its prototype object.
    EXPECT_EQ(ObjectSlotTable().liveCount, live + 3);
}

// -13 with a depth: a missing scope (no locals object, or the chain runs
// out) is its own error on a write; a scope without an Arguments object
// fails the read or write. Code whose flags keep no locals has none.
TEST_F(ClosureProgramsTest, AnArgumentOfAScopeThatIsNotThereIsAnError) {
    const struct {
        int32_t flags;
        const char* code;
        const char* error;
    } cases[] = {
        {4, "push.d 1\npop.v.d v:-13:256\npush.d 0\nreturn.d",
         "Unable to find any instance for argument scope '0 / 1'"},
        // Code flag 4: the call runs without a locals object, so not even
        // its own arguments have a scope.
        {4, "push.d 1\npop.v.d v:-13:0\npush.d 0\nreturn.d",
         "Unable to find any instance for argument scope '0 / 0'"},
        {4, "push.d 1\npop.v.d v:-7:100001\npush.v v:-7:100001\nreturn.v", "Push :: Execution Error - Variable Get"},
        {0, "push.d 1\npop.v.d v:-13:514\npush.d 0\nreturn.d",
         "Unable to find any instance for argument scope '2 / 2'"},
        {0, "push.d 1\npop.v.d v:-13:256\npush.d 0\nreturn.d", "Pop :: Execution Error - Variable set failed"},
        // With a locals object, an argument the call was not given fails the write.
        {0, "push.d 1\npop.v.d v:-13:1\npush.d 0\nreturn.d", "Pop :: Execution Error - Variable set failed"},
        {0, "push.v v:-13:256\nreturn.v", "Push :: Execution Error - Variable Get"},
    };
    for (const auto& c : cases) {
        Script(8, c.code, 0, c.flags);
        RuntimeError_ClearRecorded();
        // One argument: the call has an argument 0 to write.
        Run(Ref(8) + "pop.v.v v:-7:100001\npush.d 3\nconv.d.v\n" + Call(100001, 1) + "return.v");
        ASSERT_EQ(RuntimeError_RecordedMessages().size(), 1u) << c.code << "\n" << Errors();
        EXPECT_EQ(RuntimeError_RecordedMessages()[0].rfind(c.error, 0), 0u)
            << c.code << "\n" << RuntimeError_RecordedMessages()[0];
    }
}

}  // namespace closure_programs_tests
