// Try lists on the bytecode machine: a thrown script exception leaves the
// frames and calls between the throw and the nearest try handler, releasing
// what their stacks own, and resumes at the catch or finally block.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/js_operators.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// What the test built-ins saw, in order.
std::vector<std::string> g_notes;
// The script function one level of `descend` calls.
CScriptRef* g_level = nullptr;

// note(v): records the value's text.
void Note(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue text;
    JS_ToString(&text, &args[0]);
    g_notes.emplace_back(text.Kind() == VALUE_STRING && text.pString ? text.pString->m_Text : "?");
    text.ReleaseAndClear();
    result = RValue::Real(0);
}

// descend(n): n > 0 calls the level function with n - 1; 0 throws "boom".
void Descend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double n = args[0].val;
    if (n <= 0) {
        RValue boom;
        SetStringValue(&boom, "boom");
        JS_Throw(&boom);
        boom.ReleaseAndClear();
        return;
    }
    RValue next = RValue::Real(n - 1);
    RValue r;
    JS_CallFunction(nullptr, &r, g_level, 1, &next);
    r.ReleaseAndClear();
    result = RValue::Real(0);
}

class TryListsTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        InitBuiltinVariables();
        m_builtins = BuiltinFunctionCount();
        AddBuiltinFunction("@@try_hook@@", JS_OpTryHook, 2, false);
        AddBuiltinFunction("@@try_unhook@@", JS_OpTryUnhook, 0, false);
        AddBuiltinFunction("@@finish_catch@@", JS_OpFinishCatch, 0, false);
        AddBuiltinFunction("@@finish_finally@@", JS_OpFinishFinally, 0, false);
        AddBuiltinFunction("@@throw@@", JS_OpThrow, 1, false);
        AddBuiltinFunction("note", Note, 1, false);
        AddBuiltinFunction("descend", Descend, 1, false);
        g_notes.clear();
        // One level: an owned string on its stack across the call below it;
        // notes 6 only when the call returns normally.
        g_level = Function(Expand(
            "push.d 5\nconv.d.s\npush.v v:-13:0\ncall.i {descend} #1\npopnull.v\n"
            "push.d 6\nconv.d.v\ncall.i {note} #1\npopnull.v\npopnull.s\npush.d 0\nreturn.d"));
    }
    void TearDown() override {
        g_level = nullptr;
        TruncateBuiltinFunctions(m_builtins);
        FreeBuiltinVariables();
        ObjrtTest::TearDown();
    }
    static std::string Index(const char* name) {
        int32_t index = -1;
        FindBuiltinFunction(name, &index);
        return std::to_string(index);
    }
    // Code text with {name} replaced by the built-in's index.
    static std::string Expand(std::string text) {
        for (const char* name : {"@@try_hook@@", "@@try_unhook@@", "@@finish_catch@@", "@@finish_finally@@",
                                 "@@throw@@", "note", "descend"}) {
            const std::string key = std::string("{") + name + "}";
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), Index(name));
        }
        return text;
    }
    CCode* Code(const std::string& text) {
        return m_codes.emplace_back(AssembledCode(Expand(text), "try_test_code")).get();
    }
    CScriptRef* Function(const std::string& text) {
        CCode* code = Code(text);
        code->m_argsCount = 1;
        return JS_MakeScriptFunction(nullptr, code);
    }
    // Runs the code twice; the second run must give back all it took.
    bool RunWithoutLeak(CCode* code, RValue* result, const char* what) {
        VMExecute(code, nullptr, nullptr, result, nullptr, 0, nullptr);
        g_notes.clear();
        RuntimeError_ClearRecorded();
        result->ReleaseAndClear();
        const int64_t before = MemoryManager::BytesInUse();
        const bool ok = VMExecute(code, nullptr, nullptr, result, nullptr, 0, nullptr);
        EXPECT_EQ(MemoryManager::BytesInUse(), before) << what;
        return ok;
    }
    int32_t m_builtins = 0;
    std::vector<std::unique_ptr<CCode>> m_codes;
};

// A try over `body` (which leaves the stack as it found it) with a catch
// that notes the value and a finally that notes "finally"; an owned string
// lies below the try and one inside it. Ends by returning 42.
std::string TryCatchFinally(const std::string& body, const char* catchAt = "=catch", const char* finallyAt = "=fin") {
    return std::string("push.d 7\nconv.d.s\n") +  // below the try: kept
           "push.i " + finallyAt + "\nconv.i.v\npush.i " + catchAt + "\nconv.i.v\n" +
           "call.i {@@try_hook@@} #2\npopnull.v\n"
           "push.d 9\nconv.d.s\n" +  // inside the try: released by the unwinding
           body +
           "popnull.s\n"
           "call.i {@@try_unhook@@} #0\npopnull.v\n"
           "push.d 0\nconv.d.v\nbranch @fin\n"
           "catch: call.i {note} #1\npopnull.v\n"
           "call.i {@@finish_catch@@} #0\npopnull.v\n"
           "call.i {@@try_unhook@@} #0\npopnull.v\n"
           "push.d 0\nconv.d.v\n"
           "fin: popnull.v\n"
           "push.d 1\nconv.d.v\ncall.i {note} #1\npopnull.v\n"
           "call.i {@@finish_finally@@} #0\npopnull.v\n"
           "popnull.s\npush.d 42\nreturn.d\n";
}

TEST_F(TryListsTest, AThrowThreeCallsDeepIsCaughtInTheOutermostFrame) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> notes;
    } cases[] = {
        // outer -> descend(2) -> level -> descend(1) -> level -> descend(0) throws
        {"three calls deep", "push.d 2\nconv.d.v\ncall.i {descend} #1\npopnull.v\n", {"boom", "1"}},
        {"thrown in the try's own code", "push.d 3\nconv.d.v\ncall.i {@@throw@@} #1\npopnull.v\n", {"3", "1"}},
        {"no throw: the finally still runs", "", {"1"}},
    };
    for (const Case& c : cases) {
        CCode* code = Code(TryCatchFinally(c.body));
        ASSERT_NE(code, nullptr);
        RValue result;
        const bool ok = RunWithoutLeak(code, &result, c.what);
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(result.val, 42) << c.what;
        EXPECT_EQ(g_notes, c.notes) << c.what;
        EXPECT_TRUE(RuntimeError_RecordedMessages().empty()) << c.what;
        EXPECT_FALSE(JSRuntime.exceptionRaised) << c.what;
        EXPECT_FALSE(VMState.unwinding) << c.what;
        EXPECT_EQ(VMState.current, nullptr);
        result.ReleaseAndClear();
    }
}

TEST_F(TryListsTest, AThrowWithNoHandlerIsReportedUnhandled) {
    CCode* code = Code("push.d 2\nconv.d.v\ncall.i {descend} #1\npopnull.v\npush.d 1\nreturn.d");
    RValue result;
    VMExecute(code, nullptr, nullptr, &result, nullptr, 0, nullptr);
    ASSERT_EQ(RuntimeError_RecordedMessages().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedMessages()[0].find("Unable to find a handler for exception boom"), 0u)
        << RuntimeError_RecordedMessages()[0];
    EXPECT_FALSE(VMState.unwinding);

    // A try with only a finally: the finally runs, then the exception goes
    // on outwards, where nothing takes it.
    RuntimeError_ClearRecorded();
    code = Code(TryCatchFinally("push.d 2\nconv.d.v\ncall.i {descend} #1\npopnull.v\n", "-1"));
    EXPECT_TRUE(RunWithoutLeak(code, &result, "finally only"));
    EXPECT_EQ(result.val, 42);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"1"}));
    ASSERT_EQ(RuntimeError_RecordedMessages().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedMessages()[0].find("Unable to find a handler for exception boom"), 0u);
}

TEST_F(TryListsTest, ARethrowFromACatchReachesTheNextOuterHandler) {
    // The inner try's catch notes the value and throws it again: the outer
    // try's catch gets it, after the inner finally ran.
    const std::string inner =
        "push.i =ifin\nconv.i.v\npush.i =icatch\nconv.i.v\ncall.i {@@try_hook@@} #2\npopnull.v\n"
        "push.d 2\nconv.d.v\ncall.i {descend} #1\npopnull.v\n"
        "call.i {@@try_unhook@@} #0\npopnull.v\npush.d 0\nconv.d.v\nbranch @ifin\n"
        "icatch: dup.v #0\ncall.i {note} #1\npopnull.v\ncall.i {@@throw@@} #1\npopnull.v\n"
        "push.d 0\nconv.d.v\n"
        "ifin: popnull.v\npush.d 8\nconv.d.v\ncall.i {note} #1\npopnull.v\n"
        "call.i {@@finish_finally@@} #0\npopnull.v\n";
    CCode* code = Code(TryCatchFinally(inner));
    ASSERT_NE(code, nullptr);
    RValue result;
    EXPECT_TRUE(RunWithoutLeak(code, &result, "rethrow"));
    EXPECT_EQ(result.val, 42);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"boom", "8", "boom", "1"}));
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty());
    EXPECT_FALSE(JSRuntime.exceptionRaised);
}

TEST_F(TryListsTest, PreparationRefusesATryHookWithoutConstantHandlers) {
    CCode* code = Code("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.i {@@try_hook@@} #2\npopnull.v\n"
                       "push.d 0\nreturn.d");
    EXPECT_FALSE(VMPrepareCode(code->m_pVMBuffer));
    EXPECT_NE(code->m_pVMBuffer->m_error.find("try hook without its constant handler offsets"), std::string::npos)
        << code->m_pVMBuffer->m_error;
    code = Code(TryCatchFinally("", "5"));  // inside an instruction
    EXPECT_FALSE(VMPrepareCode(code->m_pVMBuffer));
}

}  // namespace
