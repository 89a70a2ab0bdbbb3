// json_encode of a map holding script objects, with the script object
// runtime installed as the runner installs it.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins/file/file_builtins.h"
#include "engine/data/runner_load.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_json.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"
#include "tests/common/builtin_call.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// The three members hold copies of global hook tables, taken before the script object runtime is
// installed and put back afterwards, so that a later test in the same process does not inherit
// them.
class JsonEncodeObjects : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        m_json = DsJsonHooks;
        m_objects = ScriptObjects;
        m_load = DataLoadHooks;
        JS_Install();
        FreeBuiltinFunctions();
        RegisterFileFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        // The test never deletes its map, so the stores are emptied here, before the saved hooks
        // return.
        DS_FreeAll();
        DsJsonHooks = m_json;
        ScriptObjects = m_objects;
        DataLoadHooks = m_load;
        ObjrtTest::TearDown();
    }

    CDsJsonHooks m_json;
    CScriptObjects m_objects;
    CDataLoadHooks m_load;
};

TEST_F(JsonEncodeObjects, AMapWritesItsScriptObjects) {
    ZKObjectBase* inner = JS_NewObject();
    inner->AddValue("s", L(Str("x")), JS_ATTR_ALL);
    ZKObjectBase* object = JS_NewObject();
    object->AddReal("n", 2, JS_ATTR_ALL);
    object->AddValue("inner", L(Obj(inner)), JS_ATTR_ALL);

    auto* map = new CDS_Map();
    map->Add(L(Str("object")), L(Obj(object)));
    const int32_t handle = Ds.maps.Store(map);
    // The object also holds the map that holds it: that turn ends as null.
    RValue back = RValue::Real(handle);
    // The mark is OR-ed into the kind: the value stays a real holding the handle, and also says
    // that it names a map.
    back.kind |= DS_MARK_MAP;
    // This closes the ring map, object, inner, map, which is possible only now that Store has
    // given the handle.
    inner->AddValue("map", &back, JS_ATTR_ALL);

    const RValue text = CallBuiltin("json_encode", {RValue::Real(handle)});
    ASSERT_EQ(text.Kind(), VALUE_STRING);
    // Members appear in the order they were added, and the real 2 is written with six decimals.
    EXPECT_STREQ(text.pString->Text(), R"({ "object": { "n": 2.000000, "inner": { "s": "x", "map": null } } })");
}

}  // namespace
