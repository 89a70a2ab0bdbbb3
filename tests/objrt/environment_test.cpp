// The global environment's shape: what the global object and the vt object
// hold, with which attributes, and the prototype chains.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_property.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/constants.h"
#include "engine/script/global_object.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

void Twice(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    r = RValue::Real(argc > 0 ? 2 * args[0].val : 0);
}

// Builds a complete global environment for each test and takes it down again. The built-in and the
// two constants are registered before JS_InitGlobalEnvironment runs, so the environment is set up
// with them already in the tables, and the tests then look for them on the vt object.
class EnvironmentTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        // The count is taken before the test's own built-in is added, so TearDown can cut the
        // table back to this length and drop just what was added here.
        m_builtins = BuiltinFunctionCount();
        AddBuiltinFunction("objrt_twice", Twice, 1, false);
        AddRealConstant("objrt_answer", 42);
        // Shares its name with the global object's own "global" property. The vt test uses it to
        // check that such a constant is not copied onto vt.
        AddRealConstant("global", 1);
        // Has to exist before the environment is initialised, because the property "global" ends
        // up pointing at this very object.
        g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        JS_InitGlobalEnvironment();
    }
    void TearDown() override {
        ZKObjectBase::Release(g_pGlobal);
        g_pGlobal = nullptr;
        // Unlike the built-ins, which are cut back to a saved count, the constants are cleared as
        // a whole.
        ClearConstants();
        TruncateBuiltinFunctions(m_builtins);
        ObjrtTest::TearDown();
    }
    // Fetches a property of the global object by name and returns it by value. The attributes come
    // along in flags, which is what most tests here look at, so a change to this helper must keep
    // them.
    static RValue Global(const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(JSRuntime.global, &v, name);
        RValue copy = v;
        v.SetCleared();
        return copy;
    }
    int32_t m_builtins = 0;
};

TEST_F(EnvironmentTest, VtIsEnumerableAndTheConstructorsAreNot) {
    // In flags the bit 1 marks a property as enumerable. A value of 1 is therefore enumerable and
    // nothing else, while 0 has no attribute set.
    EXPECT_EQ(Global("vt").flags, 1u);
    EXPECT_EQ(Global("global").flags, 1u);
    EXPECT_EQ(Global("global").pObj, g_pGlobal);
    for (const char* name : {"Object", "Function", "Array", "String", "Boolean", "Number", "Math", "Error",
                             "TypeError", "RangeError", "URIError", "undefined", "NaN", "Infinity"}) {
        const RValue v = Global(name);
        // The kind is checked beside the flags because a flags value of 0 alone would not prove
        // that the name is bound. Even "undefined" passes, since its value has a kind other than
        // VALUE_UNSET.
        EXPECT_NE(v.Kind(), VALUE_UNSET) << name;
        EXPECT_EQ(v.flags, 0u) << name;  // ES5 15.1.1.1-0 style: not enumerable
    }
    // 6 is 2 + 4, without the enumerable bit 1, so functions such as parseInt stay out of for-in
    // loops although their other two attribute bits are set.
    EXPECT_EQ(Global("parseInt").flags, 6u);
    // A NaN compares unequal to everything, itself included, so the 64 bits are compared as an
    // integer instead.
    EXPECT_EQ(static_cast<uint64_t>(Global("NaN").v64), 0x7FFFFFFFFFFFFFFFull);
}

TEST_F(EnvironmentTest, TheVtObjectHoldsBuiltinsAndConstants) {
    RValue twice;
    JS_GetProperty(JSRuntime.vt, &twice, "objrt_twice");
    ASSERT_TRUE(JS_IsCallable(&twice));
    EXPECT_EQ(twice.flags, 1u);
    RValue arg = RValue::Real(4);
    RValue result;
    JS_CallValue(nullptr, &result, &twice, 1, &arg);
    EXPECT_EQ(result.val, 8);
    RValue length;
    JS_GetProperty(twice.pObj, &length, "length");
    // The length is the argument count given to AddBuiltinFunction, here 1.
    EXPECT_EQ(length.val, 1);
    RValue answer;
    JS_GetProperty(JSRuntime.vt, &answer, "objrt_answer");
    EXPECT_EQ(answer.val, 42);
    RValue global;
    // Asks for an own property, so nothing further up the prototype chain can answer in place of
    // vt itself.
    JS_GetOwnPropertyViaHook(JSRuntime.vt, &global, "global");
    EXPECT_EQ(global.Kind(), VALUE_UNSET);  // the constant "global" is left out
}

TEST_F(EnvironmentTest, EveryChainEndsAtObjectPrototype) {
    ZKObjectBase* root = JSRuntime.objectPrototype;
    EXPECT_EQ(root->m_Prototype, nullptr);
    EXPECT_STREQ(root->m_ClassName, "[[Object]]");
    // Each of these is a single step away from the root, so the check compares m_Prototype
    // directly and does not walk a chain.
    for (ZKObjectBase* p : {JSRuntime.functionPrototype, JSRuntime.arrayPrototype, JSRuntime.stringPrototype,
                            JSRuntime.booleanPrototype, JSRuntime.numberPrototype, JSRuntime.errorPrototype,
                            JSRuntime.global, JSRuntime.vt}) {
        EXPECT_EQ(p->m_Prototype, root) << p->m_ClassName;
    }
    // The prototype of a specific error type sits one step deeper: it leads to errorPrototype,
    // which the loop above has tied to the root.
    EXPECT_EQ(JSRuntime.errorTypePrototypes[JS_ERROR_TYPE]->m_Prototype, JSRuntime.errorPrototype);
    RValue object = Global("Object");
    // A constructor has two separate links. Its own m_Prototype is functionPrototype, because it
    // is a function, while its prototype slot holds the object its instances inherit from, which
    // for Object is the root.
    EXPECT_EQ(object.pObj->m_Prototype, JSRuntime.functionPrototype);
    EXPECT_EQ(JS_PrototypeSlotObject(object.pObj), root);
}

TEST_F(EnvironmentTest, ErrorTypesMakeErrorObjectsCalledOrConstructed) {
    RValue type = Global("TypeError");
    RValue x = Str("x");
    RValue called;
    JS_CallValue(nullptr, &called, &type, 1, &x);
    RValue constructed;
    // Runs the type's construct hook directly, with the same argument as the plain call above, so
    // both results can go through the same checks.
    JS_ConstructHook(static_cast<CScriptRef*>(type.pObj))(constructed, nullptr, nullptr, 1, &x);
    for (const RValue* e : {&called, &constructed}) {
        ASSERT_EQ(e->Kind(), VALUE_OBJECT);
        // The class name is "Error" for a TypeError too; the specific type shows only in the
        // prototype, checked next.
        EXPECT_STREQ(e->pObj->m_ClassName, "Error");
        EXPECT_EQ(e->pObj->m_Prototype, JSRuntime.errorTypePrototypes[JS_ERROR_TYPE]);
        RValue text;
        ASSERT_EQ(JS_ToString(&text, e), JS_OK);
        EXPECT_EQ(Text(text), "TypeError: x");  // through the prototype's toString
    }
    // With no message the text is the name alone, "Error", without the colon that separates the
    // two in "TypeError: x".
    RValue bare;
    JS_CallValue(nullptr, &bare, L(Global("Error")), 0, nullptr);
    RValue text;
    JS_ToString(&text, &bare);
    EXPECT_EQ(Text(text), "Error");
    // Thrown without a handler: reported by its text.
    JS_ThrowRangeError("too far");
    // An ASSERT, because back() on an empty list would be undefined behaviour. The next check
    // searches for a substring, so the report may carry other text around the exception.
    ASSERT_FALSE(RuntimeError_RecordedMessages().empty());
    EXPECT_NE(RuntimeError_RecordedMessages().back().find("exception RangeError: too far"), std::string::npos);
}

TEST_F(EnvironmentTest, ArrayIsArrayAndTheWrappersConstructors) {
    RValue isArray;
    JS_GetProperty(Global("Array").pObj, &isArray, "isArray");
    RValue a;
    JS_NewArray(&a, 0);
    RValue result;
    JS_CallValue(nullptr, &result, &isArray, 1, &a);
    EXPECT_EQ(result.val, 1.0);
    // Reuses the result that holds 1.0 from the call before, so a call that wrote nothing would
    // fail the check for 0.0.
    JS_CallValue(nullptr, &result, &isArray, 0, nullptr);
    EXPECT_EQ(result.val, 0.0);  // no argument: false
    RValue made;
    RValue twelve = Str("12");
    JS_ConstructHook(static_cast<CScriptRef*>(Global("Number").pObj))(made, nullptr, nullptr, 1, &twelve);
    EXPECT_STREQ(made.pObj->m_ClassName, "Number");
    EXPECT_EQ(made.pObj->m_Prototype, JSRuntime.numberPrototype);
    // Prototype slots and constant values carry their attributes.
    EXPECT_EQ(JS_PrototypeSlot(Global("Function").pObj)->flags, 6u);
    EXPECT_EQ(JS_PrototypeSlot(Global("Boolean").pObj)->flags, 6u);
    // Only the kind and the attributes of the Math constants are checked here, not their numeric
    // values.
    for (const char* name : {"E", "LN10", "LN2", "LOG2E", "LOG10E", "PI", "SQRT1_2", "SQRT2"}) {
        RValue c;
        JS_GetProperty(Global("Math").pObj, &c, name);
        EXPECT_EQ(c.Kind(), VALUE_REAL) << name;
        EXPECT_EQ(c.flags, 0u) << name;
        c.SetCleared();
    }
    RValue length;
    JS_GetProperty(JSRuntime.stringPrototype, &length, "length");
    EXPECT_EQ(length.Kind(), VALUE_REAL);
    EXPECT_EQ(length.val, 0);
    EXPECT_EQ(length.flags, 0u);
    length.SetCleared();
    // Number's constants, by their bits.
    const struct {
        const char* name;
        // Bit patterns pin the values exactly, with no rounding of decimal text, and let NaN be
        // compared as well. MIN_VALUE is the pattern 1, the smallest positive subnormal double,
        // and MAX_VALUE lies one pattern below positive infinity.
        uint64_t bits;
    } constants[] = {{"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull}, {"MIN_VALUE", 1},
                     {"NaN", 0x7FFFFFFFFFFFFFFFull}, {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
                     {"POSITIVE_INFINITY", 0x7FF0000000000000ull}};
    for (const auto& c : constants) {
        RValue v;
        JS_GetProperty(Global("Number").pObj, &v, c.name);
        uint64_t bits = 0;
        // Copying the bytes is the well-defined way to read a double as an integer; a pointer cast
        // would break the aliasing rules.
        std::memcpy(&bits, &v.val, sizeof bits);
        EXPECT_EQ(v.Kind(), VALUE_REAL) << c.name;
        EXPECT_EQ(bits, c.bits) << c.name;
        EXPECT_EQ(v.flags, 0u) << c.name;
        v.SetCleared();
    }
}

// The 128 names of the global-scope list: a built-in variable of one of these
// names is reached through the vt object, every other through each
// instance's own accessor.
TEST_F(EnvironmentTest, TheGlobalScopeVariableList) {
    const char* const names[] = {
        "application_surface", "argument", "argument0", "argument1", "argument2", "argument3", "argument4",
        "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11",
        "argument12", "argument13", "argument14", "argument15", "argument_count", "argument_relative",
        "async_load", "background_alpha", "background_blend", "background_color", "background_colour",
        "background_foreground", "background_height", "background_hspeed", "background_htiled",
        "background_index", "background_showcolor", "background_showcolour", "background_visible",
        "background_vspeed", "background_vtiled", "background_width", "background_x", "background_xscale",
        "background_y", "background_yscale", "browser_height", "browser_width", "caption_health",
        "caption_lives", "caption_score", "current_day", "current_hour", "current_minute", "current_month",
        "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite", "debug_mode",
        "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
        "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id",
        "game_project_name", "game_save_id", "vantor_version", "health", "instance_count", "instance_id",
        "keyboard_key", "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button",
        "mouse_lastbutton", "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version",
        "pointer_invalid", "pointer_null", "program_directory", "room", "room_caption", "room_first",
        "room_height", "room_last", "room_persistent", "room_speed", "room_width", "score", "secure_mode",
        "show_health", "show_lives", "show_score", "temp_directory", "transition_color", "transition_kind",
        "transition_steps", "undefined", "view_angle", "view_current", "view_enabled", "view_hborder",
        "view_hport", "view_hspeed", "view_hview", "view_object", "view_surface_id", "view_camera",
        "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview", "view_xport",
        "view_xview", "view_yport", "view_yview", "webgl_enabled", "working_directory"
    };
    // Stops the build when an edit changes the number of entries. It cannot notice a misspelt or
    // repeated name.
    static_assert(sizeof names / sizeof names[0] == 128);
    for (const char* name : names) EXPECT_TRUE(JS_IsExposedBuiltinVariable(name)) << name;
    // Near misses that must be refused: "argument16" is one past the last listed argument, "Room"
    // differs from "room" only in case, and "view_xview0" merely begins with a listed name. So the
    // match has to be case-sensitive and cover the whole name.
    for (const char* name : {"x", "y", "image_index", "argument16", "Room", "view_xview0", ""})
        EXPECT_FALSE(JS_IsExposedBuiltinVariable(name)) << name;
}

}  // namespace
