// The runner's built-in variables seen from the script object runtime: the
// global-scope ones through the vt object, every other one as an accessor
// property of each new instance; the scope chain; and the resource object.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_sound.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/graphics/shader_assets.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_resource_object.h"
#include "engine/objrt/objrt_install.h"
#include "engine/room/room_table.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/scope_chain.h"
#include "engine/script/variable_names.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// Gives each test a new global object and a freshly initialized script environment, then checks
// which properties that environment exposes for engine state. SetUp fills the variable tables,
// installs the script hooks and creates g_pGlobal before JS_InitGlobalEnvironment runs; TearDown
// undoes this. The tests look at a property in two ways: Own shows the stored slot, so an accessor
// appears as its descriptor, while JS_Get yields the value behind it. The asset tables are global,
// so the resource test empties those it fills.
class BuiltinVariablesTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        InitBuiltinVariables();
        // Copied before JS_Install, so that TearDown can put back the hooks as they stood; a copy
        // taken later would hold what the install left there.
        m_saved = ScriptObjects;
        JS_Install();
        g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        JS_InitGlobalEnvironment();
    }
    void TearDown() override {
        ZKObjectBase::Release(g_pGlobal);
        g_pGlobal = nullptr;
        // The chain starts with the global object just released, so it is reset too and keeps no
        // link to it.
        ScopeChain_Reset(nullptr);
        ScriptObjects = m_saved;
        FreeBuiltinVariables();
        ObjrtTest::TearDown();
    }
    CScriptObjects m_saved;
};

TEST_F(BuiltinVariablesTest, InstanceVariablesAreAccessorsOfEachInstance) {
    auto* a = new CInstance(3, 4, 100001, -1, false);
    auto* b = new CInstance(8, 9, 100002, -1, false);
    const RValue x = Own(a, "x");
    ASSERT_TRUE(JS_IsAccessorDescriptor(&x));
    EXPECT_EQ(x.flags, JS_ATTR_ENUMERABLE);
    // Global-scope variables stay on the vt object.
    EXPECT_EQ(Own(a, "room").Kind(), VALUE_UNSET);
    EXPECT_TRUE(JS_IsAccessorDescriptor(L(Own(JSRuntime.vt, "room"))));
    EXPECT_EQ(Own(JSRuntime.vt, "x").Kind(), VALUE_UNSET);
    // Reads and writes reach each instance's own variable.
    RValue v;
    ASSERT_EQ(JS_Get(a, &v, "x"), JS_OK);
    EXPECT_EQ(v.val, 3);
    ASSERT_EQ(JS_Get(b, &v, "y"), JS_OK);
    EXPECT_EQ(v.val, 9);
    const RValue seven = RValue::Real(7);
    // Goes through the accessor to the C++ field: b's x changes from 8 to 7 while a's stays 3, so
    // the write acts on the object it was made through.
    JS_Put(b, &seven, "x", false);
    EXPECT_EQ(b->i_x, 7);
    EXPECT_EQ(a->i_x, 3);
    delete a;
    delete b;
    // With the runtime off an instance is made as ever.
    JS_SetRuntimeOn(false);
    // The switch must be off before this construction, since that is when an instance gets its
    // accessors. The test leaves it off; SetUp turns it on for the next one.
    auto* plain = new CInstance(0, 0, 100003, -1, false);
    EXPECT_EQ(Own(plain, "x").Kind(), VALUE_UNSET);
    delete plain;
}

TEST_F(BuiltinVariablesTest, TheScopeChainIsTheGlobalObjectThenVt) {
    EXPECT_EQ(ScopeChain_Count(), 2);
    JS_ResetRuntime();  // as at shutdown: nothing left naming freed objects
    EXPECT_EQ(ScopeChain_Count(), 0);
}

TEST_F(BuiltinVariablesTest, ResourceNamesHoldTheirIndexTheLaterFamilyWinning) {
    Object_InitRegistry();
    ASSERT_EQ(Object_Add(), 0);  // "__newobject0"
    ASSERT_EQ(Object_Add(), 1);  // "__newobject1"
    Room_FreeAll();
    ASSERT_EQ(Room_Add(), 0);  // "__newroom0"
    ASSERT_EQ(Room_Add(), 1);  // "__newroom1"
    // Of the three slots only slot 2 gets a sound, so "zap" is expected with index 2, while slots
    // 0 and 1 have a name but a null pointer.
    AudioAssets.sounds.resize(3);
    AudioAssets.sounds[2] = std::make_unique<CAudioSound>();
    AudioAssets.names = {"a0", "a1", "zap"};
    ShaderAssets.assets.resize(2);
    ShaderAssets.assets[0].id = 0;
    ShaderAssets.assets[0].name = "sh";
    ShaderAssets.assets[1].id = 1;
    // Clashes with object 0. A property holds one index, and the expected 1 is this shader's, not
    // the object's 0. Likewise "__newroom1" is room 1 and shader 2, and ends as 2.
    ShaderAssets.assets[1].name = "__newobject0";
    ShaderAssets.assets.resize(3);
    ShaderAssets.assets[2].id = 2;
    ShaderAssets.assets[2].name = "__newroom1";  // shaders come after rooms

    JS_CreateResourceObject();
    const RValue resource = Own(g_pGlobal, "resource");
    ASSERT_EQ(resource.Kind(), VALUE_OBJECT);
    EXPECT_EQ(resource.flags, JS_ATTR_ENUMERABLE);
    const struct {
        const char* name;
        double index;
    } cases[] = {{"__newobject0", 1}, {"__newobject1", 1}, {"zap", 2}, {"sh", 0}, {"__newroom0", 0}, {"__newroom1", 2}};
    for (const auto& c : cases) {
        const RValue v = Own(resource.pObj, c.name);
        EXPECT_EQ(v.Kind(), VALUE_REAL) << c.name;
        EXPECT_EQ(v.val, c.index) << c.name;
        EXPECT_EQ(v.flags, JS_ATTR_ENUMERABLE) << c.name;
    }
    EXPECT_EQ(Own(resource.pObj, "a0").Kind(), VALUE_UNSET);  // no sound in that slot

    ShaderAssets.assets.clear();
    AudioAssets.sounds.clear();
    AudioAssets.names.clear();
    Object_FreeAll();
    Room_FreeAll();
}

}  // namespace
