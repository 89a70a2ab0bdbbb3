// The names whose slots the runtime keeps (an Array's "length" and its
// holder's "constructor", a match's "index" and "input", a RegExp's "global"
// and "lastIndex"): what exec reads and writes through them stays what a
// lookup by name reads and writes, after the names move to other slots and
// when a RegExp's properties are no longer the plain data they were made.
#include <string>
#include <vector>

#include "engine/objrt/js_object.h"
#include "engine/script/variable_names.h"
#include "tests/objrt/string_library_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class KeptNameSlotsTest : public StringLibraryTest {
protected:
    static RValue Exec(const RValue& r, const char* subject) { return CallOn(r.pObj, "exec", {Str(subject)}); }
    static RValue Re(const char* pattern, const char* flags = nullptr) {
        RValue r = NewRegExp(pattern, flags);
        EXPECT_EQ(r.Kind(), VALUE_OBJECT) << pattern;
        return r;
    }
    // The own properties of an object, read by name through its hook.
    static std::string Own(const RValue& o, const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(o.pObj, &v, name);
        std::string text = v.Kind() == VALUE_UNSET ? "absent" : v.Kind() == VALUE_REAL ? std::to_string(v.val) : Text(v);
        v.SetCleared();
        return text;
    }
};

// The data file may give a name its slot after the runtime kept another
// one for it: the next results keep their properties where a lookup by name
// finds them.
TEST_F(KeptNameSlotsTest, ExecResultsFollowTheirNamesToNewSlots) {
    const RValue r = Re("(\\w)@", "g");
    const RValue first = Exec(r, "a@ b@");
    EXPECT_EQ(Own(first, "index"), "0.000000");
    EXPECT_EQ(Own(first, "input"), "a@ b@");
    const int32_t slots = Variable_InstanceNameCount();
    AddVariableName("index", VARIABLE_SCOPE_INSTANCE, slots + 3);
    AddVariableName("input", VARIABLE_SCOPE_INSTANCE, slots + 4);
    const RValue second = Exec(r, "a@ b@");
    EXPECT_EQ(Elements(second), (Texts{"b@", "b"}));
    EXPECT_EQ(Own(second, "index"), "3.000000");
    EXPECT_EQ(Own(second, "input"), "a@ b@");
    EXPECT_EQ(Property(second, "length").val, 2);
    // The holder's constructor is the Array itself.
    ZKObjectBase* holder = JS_PrototypeSlotObject(second.pObj);
    ASSERT_NE(holder, nullptr);
    RValue constructor;
    JS_GetOwnPropertyViaHook(holder, &constructor, "constructor");
    EXPECT_EQ(constructor.Kind(), VALUE_OBJECT);
    EXPECT_EQ(constructor.pObj, second.pObj);
    constructor.SetCleared();
}

// A lastIndex made read-only is no longer written through its kept slot:
// the match's write of it fails with a TypeError (its throw flag is set),
// the failed search's write is ignored.
TEST_F(KeptNameSlotsTest, AReadOnlyLastIndexIsNotWritten) {
    const RValue r = Re("b", "g");
    Exec(r, "abc");
    EXPECT_EQ(Property(r, "lastIndex").val, 2);
    RValue* cell = r.pObj->FindVarByName("lastIndex");
    ASSERT_NE(cell, nullptr);
    cell->flags = 0;
    *cell = RValue::Real(0);
    cell->flags = 0;
    Exec(r, "abc");
    EXPECT_TRUE(Threw("TypeError", "NoMessage"));
    EXPECT_EQ(Property(r, "lastIndex").val, 0);
    *cell = RValue::Real(2);
    cell->flags = 0;
    EXPECT_EQ(Exec(r, "abc").Kind(), VALUE_NULL);
    EXPECT_FALSE(JSRuntime.exceptionRaised);
    EXPECT_EQ(Property(r, "lastIndex").val, 2);
}

}  // namespace
