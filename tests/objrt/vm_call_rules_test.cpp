// The bytecode machine's calls out of itself while the script object
// runtime is on: a built-in or a native function that throws leaves the
// stack as the call found it for the exception's delivery (the call
// instruction runs by hand on a frame whose try handler takes the
// exception); a native function called through a value gets the frame's
// other as its other. And what the machine keeps on the collector's context
// stack meanwhile: an empty entry during those calls and during variable
// reads, the object being written during a store (seen from accessors).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/vm/vm_handlers.h"
#include "tests/common/assembled_code.h"
#include "tests/common/vm_assembler.h"
#include "tests/objrt/objrt_fixture.h"

namespace vm_call_rules_tests {

// What the last native or built-in saw.
struct Seen {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int32_t contextCount = -1;
    ZKObjectBase* contextTop = nullptr;
};
Seen g_seen;

void Look(CInstance* self, CInstance* other) {
    g_seen = Seen{self, other, GCContext_Count(), GCContext_Top()};
}

// An accessor sees the context stack with its receiver on top (a native
// body runs with this as the context); what the machine pushed lies below.
int32_t g_accessorCount = -1;
ZKObjectBase* g_accessorBelow = nullptr;
void LookBelowReceiver() {
    g_accessorCount = GCContext_Count();
    ZKObjectBase* receiver = GCContext_Top();
    GCContext_Pop();
    g_accessorBelow = GCContext_Top();
    GCContext_Push(receiver);
}
// A built-in variable whose getter and setter look at the context stack.
bool ProbeGet(CInstance*, uint32_t, RValue* out) {
    g_seen.contextCount = GCContext_Count();
    g_seen.contextTop = GCContext_Top();
    *out = RValue::Real(1);
    return true;
}
bool ProbeSet(CInstance*, uint32_t, const RValue*) {
    g_seen.contextCount = GCContext_Count();
    g_seen.contextTop = GCContext_Top();
    return true;
}

void Getter(RValue& result, CInstance*, CInstance*, int, RValue*) {
    LookBelowReceiver();
    result = RValue::Real(8);
}
void Setter(RValue& result, CInstance*, CInstance*, int, RValue*) {
    LookBelowReceiver();
    result = RValue();
}

void Throws(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    Look(self, other);
    result = RValue::Real(7);  // written before the throw: never reaches the stack
    JS_ThrowTypeError("thrown by the callee");
}
void Answers(RValue& result, CInstance* self, CInstance* other, int argc, RValue*) {
    Look(self, other);
    result = RValue::Real(100 + argc);
}

ZKObjectBase* NewObject() {
    return JS_NewObject();
}
CInstance* AsInstance(ZKObjectBase* o) {
    return reinterpret_cast<CInstance*>(o);
}

class VMCallRulesTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        AddVariableName("p", -1, 0);
        // Argument reads name their slot by a raw id, which preparation
        // checks against the built-in variable table.
        InitBuiltinVariables();
        m_saved = ScriptObjects;
        JS_Install();
        JS_SetRuntimeOn(true);
        m_builtins = BuiltinFunctionCount();
        AddBuiltinFunction("throws", Throws, 0, false);
        AddBuiltinFunction("answers", Answers, 0, false);
        FindBuiltinFunction("throws", &m_throws);
        FindBuiltinFunction("answers", &m_answers);
        g_seen = Seen{};
    }
    void TearDown() override {
        VMState.unwinding = false;
        VMState.catchFrame = nullptr;
        VMState.current = nullptr;
        TruncateBuiltinFunctions(m_builtins);
        FreeBuiltinVariables();
        ScriptObjects = m_saved;
        JS_SetRuntimeOn(true);
        ObjrtTest::TearDown();
    }

    // A frame made by hand, its stack empty, with a try handler that takes
    // any exception thrown while it is current.
    struct HandFrame {
        alignas(16) uint8_t block[1024] = {};
        VMFrame f;
        explicit HandFrame(CInstance* self, CInstance* other) {
            f.block = block;
            f.blockSize = sizeof block;
            f.stackBottom = block + sizeof block;
            f.self = self;
            f.other = other;
            VMState.current = &f;
            VM_TryHook(0, -1, f.stackBottom);
        }
        ~HandFrame() {
            VMState.current = nullptr;
            MemoryManager::Free(f.tries);
        }
        HandFrame(const HandFrame&) = delete;
        HandFrame& operator=(const HandFrame&) = delete;
    };

    // Runs the one instruction of the text on the stack at sp.
    static uint8_t* RunCall(const std::string& text, uint8_t* sp, VMFrame* f) {
        std::string error;
        std::unique_ptr<VMWriteBuffer> code = VM_Assemble(text, &error);
        EXPECT_NE(code, nullptr) << error;
        if (!code) return sp;
        uint32_t word = 0;
        std::memcpy(&word, code->m_pCode, 4);
        return VM_Call(word, sp, code->m_pCode + 4, f);
    }
    // Pushes a value entry, moving the value onto the stack.
    static uint8_t* Push(uint8_t* sp, RValue v) {
        sp -= 16;
        std::memcpy(sp, static_cast<const void*>(&v), 16);
        v.SetCleared();
        return sp;
    }
    static RValue Take(const uint8_t* at) {
        RValue v;
        std::memcpy(static_cast<void*>(&v), at, 16);
        return v;
    }
    // Releases the value entries from sp to the frame's bottom.
    static void ReleaseValues(uint8_t* sp, const VMFrame& f) {
        for (; sp + 16 <= f.stackBottom; sp += 16) Take(sp);
    }

    CScriptObjects m_saved;
    int32_t m_builtins = 0;
    int32_t m_throws = -1;
    int32_t m_answers = -1;
};

TEST_F(VMCallRulesTest, ABuiltinThatThrowsLeavesTheStackAsTheCallFoundIt) {
    struct Case {
        int argc;
        bool misaligned;  // an int32 entry below the arguments
    } cases[] = {{0, false}, {1, false}, {3, false}, {1, true}, {2, true}};
    for (const Case& c : cases) {
        HandFrame frame(nullptr, nullptr);
        uint8_t* sp = frame.f.stackBottom;
        if (c.misaligned) {
            sp -= 4;
            std::memset(sp, 0x5a, 4);
        }
        std::vector<RefString*> texts;
        for (int i = c.argc - 1; i >= 0; --i) {
            sp = Push(sp, Str(("argument " + std::to_string(i)).c_str()));
            RValue v = Take(sp);
            texts.push_back(v.pString);
            v.SetCleared();
        }
        const std::vector<uint8_t> before(sp, frame.f.stackBottom);
        const std::string call = "call.i " + std::to_string(m_throws) + " #" + std::to_string(c.argc);
        uint8_t* after = RunCall(call, sp, &frame.f);
        const std::string what = std::to_string(c.argc) + (c.misaligned ? " misaligned" : "");
        ASSERT_TRUE(VMState.unwinding) << what;
        EXPECT_EQ(after, sp) << what;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), sp)) << what;
        for (RefString* s : texts) EXPECT_EQ(s->m_RefCount, 1) << what;
        VMState.unwinding = false;
        ReleaseValues(sp, frame.f);
    }
}

TEST_F(VMCallRulesTest, ABuiltinThatReturnsReplacesItsArgumentsByTheResult) {
    HandFrame frame(nullptr, nullptr);
    uint8_t* sp = frame.f.stackBottom - 4;
    for (int i = 0; i < 2; ++i) sp = Push(sp, Str("argument"));
    uint8_t* after = RunCall("call.i " + std::to_string(m_answers) + " #2", sp, &frame.f);
    EXPECT_FALSE(VMState.unwinding);
    EXPECT_EQ(after, sp + 16);
    RValue result = Take(after);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.val, 102);
}

TEST_F(VMCallRulesTest, ANativeThatThrowsThroughAValueLeavesTheStackAsTheCallFoundIt) {
    for (const bool misaligned : {false, true}) {
        HandFrame frame(nullptr, nullptr);
        uint8_t* sp = frame.f.stackBottom;
        if (misaligned) {
            sp -= 4;
            std::memset(sp, 0x5a, 4);
        }
        sp = Push(sp, Str("argument 1"));
        sp = Push(sp, Str("argument 0"));
        ZKObjectBase* self = NewObject();
        sp = Push(sp, Obj(self));                                      // this
        sp = Push(sp, Obj(JS_CreateNativeFunction(Throws, 0, false)));  // the callee
        const std::vector<uint8_t> before(sp, frame.f.stackBottom);
        uint8_t* after = RunCall("call.v #2", sp, &frame.f);
        ASSERT_TRUE(VMState.unwinding) << misaligned;
        EXPECT_EQ(after, sp) << misaligned;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), sp)) << misaligned;
        EXPECT_EQ(g_seen.self, AsInstance(self));
        VMState.unwinding = false;
        ReleaseValues(sp, frame.f);
    }
}

TEST_F(VMCallRulesTest, ANativeCalledThroughAValueGetsTheFramesOther) {
    ZKObjectBase* frameSelf = NewObject();
    ZKObjectBase* frameOther = NewObject();
    ZKObjectBase* receiver = NewObject();
    HandFrame frame(AsInstance(frameSelf), AsInstance(frameOther));
    uint8_t* sp = frame.f.stackBottom;
    sp = Push(sp, RValue::Real(1));
    sp = Push(sp, Obj(receiver));
    sp = Push(sp, Obj(JS_CreateNativeFunction(Answers, 0, false)));
    uint8_t* after = RunCall("call.v #1", sp, &frame.f);
    EXPECT_EQ(g_seen.self, AsInstance(receiver));
    EXPECT_EQ(g_seen.other, AsInstance(frameOther));
    ASSERT_EQ(after, frame.f.stackBottom - 16);
    EXPECT_EQ(Take(after).val, 101);
}

TEST_F(VMCallRulesTest, CallsOutOfTheMachineRunOverAnEmptyCollectorContext) {
    ZKObjectBase* receiver = NewObject();
    ZKObjectBase* outer = NewObject();
    struct Case {
        const char* what;
        std::string call;
    } cases[] = {
        {"a built-in", "call.i " + std::to_string(m_answers) + " #0"},
        {"a native through a value", "call.v #0"},
    };
    for (const Case& c : cases) {
        HandFrame frame(nullptr, nullptr);
        uint8_t* sp = frame.f.stackBottom;
        if (c.call == "call.v #0") {
            sp = Push(sp, Obj(receiver));
            sp = Push(sp, Obj(JS_CreateNativeFunction(Answers, 0, false)));
        }
        // What was receiving values before the call stays below the empty entry.
        GCContext_Push(outer);
        const int32_t count = GCContext_Count();
        uint8_t* after = RunCall(c.call, sp, &frame.f);
        EXPECT_EQ(g_seen.contextCount, count + 1) << c.what;
        EXPECT_EQ(g_seen.contextTop, nullptr) << c.what;
        EXPECT_EQ(GCContext_Count(), count) << c.what;
        GCContext_Pop();
        ReleaseValues(after, frame.f);
    }
}

TEST_F(VMCallRulesTest, ReadsRunOverAnEmptyEntryAndStoresOverTheObjectWritten) {
    // Argument 0: an object whose "p" runs the accessors; argument 1: "p".
    struct Case {
        const char* what;
        const char* code;
        bool write;
    } cases[] = {
        {"o.p", "push.v v:-13:0\npush.v v:-9:100000\nreturn.v", false},
        {"o[k]", "push.v v:-13:1\npush.v v:-13:0\npush.v v:-10:100000\nreturn.v", false},
        {"o.p = 5", "push.d 5\nconv.d.v\npush.v v:-13:0\npop.v.v v:-9:100000\npush.d 0\nreturn.d", true},
        {"o[k] = 5",
         "push.d 5\nconv.d.v\npush.v v:-13:1\npush.v v:-13:0\npop.v.v v:-10:100000\npush.d 0\nreturn.d", true},
    };
    for (const Case& c : cases) {
        ZKObjectBase* o = NewObject();
        o->AddObject("p", JS_CreateNativeAccessor(Getter, Setter), 7);
        const std::unique_ptr<CCode> code = AssembledCode(c.code, "context_test");
        ASSERT_TRUE(code->m_pVMBuffer);
        RValue args[2] = {Obj(o), Str("p")};
        RValue result;
        g_accessorCount = -1;
        g_accessorBelow = reinterpret_cast<ZKObjectBase*>(&g_accessorCount);  // neither null nor o
        const int32_t base = GCContext_Count();
        EXPECT_TRUE(VMExecute(code.get(), nullptr, nullptr, &result, nullptr, 2, args))
            << c.what << " " << code->m_pVMBuffer->m_error
            << (RuntimeError_RecordedMessages().empty() ? "" : RuntimeError_RecordedMessages()[0]);
        EXPECT_EQ(g_accessorCount, base + 2) << c.what;
        EXPECT_EQ(g_accessorBelow, c.write ? o : nullptr) << c.what;
        EXPECT_EQ(GCContext_Count(), base) << c.what;
        for (RValue& a : args) a.ReleaseAndClear();
        result.ReleaseAndClear();
    }
}

TEST_F(VMCallRulesTest, VariablesOfSelfAndOtherAreWrittenOverThatObject) {
    AddBuiltinVariable("vm_context_probe", ProbeGet, ProbeSet, false);
    const std::string id = std::to_string(FindBuiltinVariable("vm_context_probe"));
    ZKObjectBase* self = NewObject();
    ZKObjectBase* other = NewObject();
    struct Case {
        const char* target;
        bool write;
        ZKObjectBase* top;
    } cases[] = {
        {"-1", true, self}, {"-2", true, other}, {"-6", true, self}, {"-8", true, self},
        {"-1", false, nullptr}, {"-2", false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string reference = std::string("v:") + c.target + ":" + id;
        const std::string text = c.write ? "push.d 5\nconv.d.v\npop.v.v " + reference + "\npush.d 0\nreturn.d"
                                         : "push.v " + reference + "\nreturn.v";
        const std::unique_ptr<CCode> code = AssembledCode(text, "context_test");
        ASSERT_TRUE(code->m_pVMBuffer);
        RValue result;
        g_seen = Seen{};
        g_seen.contextTop = NewObject();  // neither null nor either object
        const int32_t base = GCContext_Count();
        EXPECT_TRUE(VMExecute(code.get(), AsInstance(self), AsInstance(other), &result, nullptr, 0, nullptr)) << text;
        EXPECT_EQ(g_seen.contextCount, base + 1) << text;
        EXPECT_EQ(g_seen.contextTop, c.top) << text;
        result.ReleaseAndClear();
    }
}

}  // namespace vm_call_rules_tests
