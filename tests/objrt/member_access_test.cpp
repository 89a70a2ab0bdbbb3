// Member access from bytecode on objects of the runtime: o.name (target -9)
// and o[key] (target -10) read through getters and the prototype chain,
// write through setters and attributes, delete, and throw for containers
// that are no objects. Each program gets the container as argument 0 and a
// key as argument 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/js_array.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// Runs short assembled programs against a small object and an Array that SetUp builds anew for
// each test. Id turns a property name into the number a program needs, Run assembles the text and
// executes it with container and key as arguments, and Shown and ThrownError turn the outcome into
// text to compare. Run clears the exception flag first, so ThrownError has to be asked before the
// next Run. The accessor's setter reports through this global, since a native function has no
// access to the fixture.
double g_setterSaw = 0;

// Returns a number that no data property of the fixture holds, so a 7 in a result shows that the
// getter ran.
void Seven(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(7);
}
// A call without arguments leaves -1, which differs from the 0 that SetUp stores for "not called".
void Remember(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_setterSaw = argc > 0 ? args[0].val : -1;
}

class MemberAccessTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        InitBuiltinVariables();
        // Taken before JS_Install and put back in TearDown, so that changes to ScriptObjects don't
        // reach later tests.
        m_saved = ScriptObjects;
        JS_Install();
        JS_SetRuntimeOn(true);
        g_setterSaw = 0;
        // o = {a: 5, ro: 1 (read-only), acc: getter 7 / setter}, inheriting p = "p".
        ZKObjectBase* proto = JS_NewObject();
        // Lives only on the prototype: reading "p" from m_object succeeds only if the lookup
        // follows the chain.
        proto->AddString("p", "p", JS_ATTR_ALL);
        m_object = JS_NewObject();
        m_object->m_Prototype = proto;
        m_object->AddReal("a", 5, JS_ATTR_ALL);
        // Enumerable alone, thus neither writable nor configurable: the write test expects the
        // value to stay 1, the delete test expects a refusal.
        m_object->AddReal("ro", 1, JS_ATTR_ENUMERABLE);
        m_object->AddObject("acc", JS_CreateNativeAccessor(Seven, Remember), JS_ATTR_ALL);
        // arr = [10, 20, 30]
        std::vector<RValue> elements = {RValue::Real(10), RValue::Real(20), RValue::Real(30)};
        JS_NewArrayLiteral(m_array, nullptr, nullptr, 3, elements.data());
    }
    void TearDown() override {
        // Released here because gtest destroys the fixture's members only after TearDown, when the
        // base fixture has already been torn down.
        m_array.ReleaseAndClear();
        ScriptObjects = m_saved;
        FreeBuiltinVariables();
        ObjrtTest::TearDown();
    }
    // The id of a property name, for -9 references.
    static std::string Id(const char* name) {
        // References carry the slot plus 100000, so slot 3 becomes "100003". A name without a slot
        // gets one here, which does not create a property: "zz" still reads as undefined.
        return std::to_string(100000 + GetOrAddVariableSlot(JSRuntime.objectPrototype, name));
    }
    // Runs the code with (container, key); the result, or "<no result>".
    RValue Run(const std::string& text, RValue container, RValue key = RValue()) {
        const std::unique_ptr<CCode> code = AssembledCode(text, "member_test_code");
        // With no buffer there is nothing to execute; this return also leaves the exception flag
        // as the previous run set it.
        if (!code->m_pVMBuffer) return RValue();
        RValue args[2] = {container, key};
        RValue result;
        JSRuntime.exceptionRaised = false;
        VMExecute(code.get(), nullptr, nullptr, &result, nullptr, 2, args);
        return result;
    }
    static std::string Shown(const RValue& v) {
        if (v.Kind() == VALUE_UNDEFINED) return "undefined";
        RValue text;
        JS_ToString(&text, &v);
        return Text(text);
    }
    // "Name: message" of what the last run threw, or "" when nothing was.
    static std::string ThrownError() {
        RuntimeError_ClearRecorded();
        return JSRuntime.exceptionRaised ? PendingName() + ": " + PendingMessage() : "";
    }

    CScriptObjects m_saved;
    ZKObjectBase* m_object = nullptr;
    RValue m_array;
};

const char* const kMember = "push.v v:-13:0\npush.v v:-9:";                    // + id
// The key is pushed first and the container last, so the container is on top of the stack when the
// -10 reference is read.
const char* const kIndexed = "push.v v:-13:1\npush.v v:-13:0\npush.v v:-10:100000\nreturn.v";

TEST_F(MemberAccessTest, ReadsReachOwnInheritedAndAccessorMembers) {
    const struct {
        const char* name;
        bool array;
        const char* expected;
    } cases[] = {
        {"a", false, "5"},   {"p", false, "p"},         {"acc", false, "7"},
        {"zz", false, "undefined"}, {"length", true, "3"}, {"constructor", false, "undefined"},
    };
    for (const auto& c : cases) {
        const RValue container = c.array ? m_array : Obj(m_object);
        const RValue r = Run(std::string(kMember) + Id(c.name) + "\nreturn.v", container);
        EXPECT_EQ(Shown(r), c.expected) << c.name;
        // A missing member such as "zz" is a plain undefined, not an error.
        EXPECT_EQ(ThrownError(), "") << c.name;
    }
    // A string container is converted to its wrapper.
    EXPECT_EQ(Shown(Run(std::string(kMember) + Id("length") + "\nreturn.v", Str("abcd"))), "4");
}

// A key of 1 gives the second element, 20, and the text "0" finds the first, 10. Index 7 lies past
// the end, and 1.5 is not cut down to 1; both give undefined without an error.
TEST_F(MemberAccessTest, IndexedReadsTakeNumbersAsElementsAndOtherKeysAsNames) {
    const struct {
        RValue key;
        bool array;
        const char* expected;
    } cases[] = {
        {RValue::Real(1), true, "20"},   {RValue::Int64(2), true, "30"},
        {Str("0"), true, "10"},          {Str("length"), true, "3"},
        {RValue::Real(7), true, "undefined"}, {RValue::Real(1.5), true, "undefined"},
        {Str("a"), false, "5"},          {Str("acc"), false, "7"},
        {Str("p"), false, "p"},
    };
    for (const auto& c : cases) {
        const RValue r = Run(kIndexed, c.array ? m_array : Obj(m_object), c.key);
        EXPECT_EQ(Shown(r), c.expected) << Shown(c.key);
        EXPECT_EQ(ThrownError(), "") << Shown(c.key);
    }
}

TEST_F(MemberAccessTest, ContainersThatAreNoObjectsThrow) {
    const std::string read = std::string(kMember) + Id("a") + "\nreturn.v";
    Run(read, RValue());
    // Only the fixed start of the message is compared, as the rest describes the variable. Null,
    // below, has a complete message of its own.
    EXPECT_NE(ThrownError().find("TypeError: Variable "), std::string::npos);
    Run(read, Null());
    EXPECT_EQ(ThrownError(), "TypeError: unable to convert to object");
    Run(kIndexed, RValue(), Str("a"));
    EXPECT_NE(ThrownError().find("cannot be resolved."), std::string::npos);
    // A local never set is an unset container: a ReferenceError. (Local 0
    // holds the call's Arguments object while the runtime is on.)
    Run(std::string("push.v v:-7:100001\npush.v v:-9:") + Id("a") + "\nreturn.v", RValue());
    EXPECT_NE(ThrownError().find("ReferenceError: Variable "), std::string::npos);
    // Writing into a number by key.
    Run("push.d 1\nconv.d.v\npush.v v:-13:1\npush.v v:-13:0\npop.v.v v:-10:100000\npush.d 0\nreturn.d",
        RValue::Real(5), Str("x"));
    // The program pushed the value 1, then the key "x", then the container 5, and popped into the
    // -10 reference.
    const std::string thrown = ThrownError();
    EXPECT_EQ(thrown.rfind("TypeError: Variable ", 0), 0u) << thrown;
    EXPECT_NE(thrown.find("["), std::string::npos) << thrown;
}

TEST_F(MemberAccessTest, WritesGoThroughSettersAndAttributes) {
    // The value goes onto the stack before the container, and the pop into the -9 reference stores
    // it. The closing push and return only end the program with a result.
    auto write = [&](const char* name, double value) {
        Run("push.d " + std::to_string(value) + "\nconv.d.v\npush.v v:-13:0\npop.v.v v:-9:" + Id(name) +
                "\npush.d 0\nreturn.d",
            Obj(m_object));
    };
    // Despite its name this uses JS_Get, so it would also find inherited members and run getters.
    auto own = [&](const char* name) {
        RValue v;
        JS_Get(m_object, &v, name);
        return Shown(v);
    };
    write("a", 9);
    EXPECT_EQ(own("a"), "9");
    write("ro", 9);
    EXPECT_EQ(own("ro"), "1");  // not writable: unchanged, nothing thrown
    EXPECT_EQ(ThrownError(), "");
    write("acc", 4);
    EXPECT_EQ(g_setterSaw, 4);
    write("fresh", 3);
    RValue fresh;
    JS_GetOwnPropertyViaHook(m_object, &fresh, "fresh");
    // A property created by a plain write gets all attributes, unlike "ro", which was added with
    // fewer.
    EXPECT_EQ(fresh.flags, JS_ATTR_ALL);
    fresh.SetCleared();
    // An index write past the end of an Array grows it.
    Run("push.d 1\nconv.d.v\npush.v v:-13:1\npush.v v:-13:0\npop.v.v v:-10:100000\npush.d 0\nreturn.d", m_array,
        RValue::Real(5));
    RValue length;
    JS_Get(m_array.pObj, &length, "length");
    // Writing index 5 into three elements sets the length to 5 + 1 = 6.
    EXPECT_EQ(length.val, 6);
}

TEST_F(MemberAccessTest, DeletesRemoveConfigurableMembers) {
    const struct {
        // Deleting "a" succeeds, "ro" is refused because it is not configurable, and the absent
        // "zz" counts as deleted.
        const char* name;
        const char* deleted;
    } cases[] = {{"a", "1"}, {"ro", "0"}, {"zz", "1"}};
    for (const auto& c : cases) {
        const RValue r = Run(std::string("push.v v:-13:0\npop.v.8 v:-9:") + Id(c.name) + "\nreturn.v", Obj(m_object));
        // Wrapped in a Real so that the outcome prints as "1" or "0" even if the result is a
        // boolean.
        EXPECT_EQ(Shown(RValue::Real(r.val)), c.deleted) << c.name;
    }
    // Relies on the loop above having deleted "a": the 1 it returned must mean that the property
    // is really gone.
    EXPECT_EQ(Shown(Run(std::string(kMember) + Id("a") + "\nreturn.v", Obj(m_object))), "undefined");
    // The container here is local 1, which was never set; the key is argument 1 as usual, and
    // argument 0 goes unused.
    Run("push.v v:-13:1\npush.v v:-7:100001\npop.v.8 v:-10:100000\nreturn.v", RValue(), Str("a"));
    EXPECT_EQ(ThrownError(), "ReferenceError: Cannot find variable to delete");
}

}  // namespace
