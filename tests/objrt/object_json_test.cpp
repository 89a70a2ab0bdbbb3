// Script objects as json-c values in the engine's conversion of values into
// JSON: members of each kind, Arrays, nesting, and structures that reach
// themselves or nest without end (null there, never endless recursion).
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_object_json.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_json.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// Builds script objects, Arrays and ds maps, turns them into json-c trees and compares the printed
// text, or for long chains the nesting depth, with what is expected. While a test runs, the
// engine's global hook for objects points at the on-path converter, so an object met inside a ds
// map comes back to the object code with its ancestors still known. Each test gets that hook
// through SetUp, and TearDown puts the former hooks back before the ds structures and the runtime
// go.
class ObjectJsonTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        m_hooks = DsJsonHooks;
        DsJsonHooks.objectToJson = JS_ObjectToJsonOnPath;
    }
    void TearDown() override {
        DsJsonHooks = m_hooks;
        DS_FreeAll();
        ObjrtTest::TearDown();
    }

    // json-c's spaced text of the object's JSON form.
    static std::string Json(const RValue& object) {
        // json-c keeps the printed text inside the json object, so it is copied into a std::string
        // before the reference is dropped.
        json_object* json = JS_ObjectToJson(&object);
        std::string text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED);
        json_object_put(json);
        return text;
    }
    static RValue NewArray(std::vector<RValue> elements) {
        RValue a;
        ZKObjectBase* store = JS_NewArray(&a, static_cast<uint32_t>(elements.size()));
        // The Array is created at its final length, so an empty vector gives length 0 and this
        // loop does not run.
        for (size_t i = 0; i < elements.size(); ++i) JS_ArraySetElement(store, static_cast<uint32_t>(i), &elements[i]);
        return a;
    }
    static ZKObjectBase* With(const char* name, const RValue& value) {
        ZKObjectBase* o = JS_NewObject();
        o->AddValue(name, &value, JS_ATTR_ALL);
        return o;
    }
    // A chain of objects, each holding the next under "a".
    static RValue Chain(int depth) {
        // The depth counts objects, head included: Chain(3) is three objects with two "a" links,
        // and the last has no "a". Building in a loop keeps even very long chains off the call
        // stack.
        ZKObjectBase* head = JS_NewObject();
        ZKObjectBase* o = head;
        for (int i = 1; i < depth; ++i) {
            ZKObjectBase* next = JS_NewObject();
            o->AddValue("a", L(Obj(next)), JS_ATTR_ALL);
            o = next;
        }
        return Obj(head);
    }

    CDsJsonHooks m_hooks;
};

TEST_F(ObjectJsonTest, MembersNestedObjectsAndArrays) {
    ZKObjectBase* kinds = JS_NewObject();
    kinds->AddReal("real", 1.5, JS_ATTR_ALL);
    kinds->AddValue("text", L(Str("a/b\"")), JS_ATTR_ALL);
    kinds->AddValue("int", L(RValue::Int32(-7)), JS_ATTR_ALL);
    kinds->AddValue("long", L(RValue::Int64(0x100000005LL)), JS_ATTR_ALL);  // the low 32 bits
    kinds->AddValue("bool", L(RValue::Bool(true)), JS_ATTR_ALL);
    kinds->AddValue("undefined", L(Undefined()), JS_ATTR_ALL);
    kinds->AddValue("null", L(Null()), JS_ATTR_ALL);
    kinds->AddValue("getter", L(Obj(JS_NewAccessorPair(nullptr, nullptr))), JS_ATTR_ALL);  // not called
    kinds->AddReal("hidden", 1, JS_ATTR_WRITABLE);      // not enumerable
    kinds->AddReal("[[Internal]]", 1, JS_ATTR_ALL);     // internal name

    RValue withHole = NewArray({RValue::Real(1), Obj(With("s", Str("x")))});
    // Writing index 3 of a two-element Array leaves index 2 unset; that hole must print as null so
    // that false keeps its position.
    JS_ArraySetElement(JS_ElementStore(withHole.pObj), 3, L(RValue::Bool(false)));

    auto* map = new CDS_Map();
    map->Add(L(Str("k")), L(RValue::Real(2)));
    RValue mapRef = RValue::Real(Ds.maps.Store(map));
    // The handle is a plain real, so only this mark in the kind tells the converter to follow it
    // to a map and not print a number.
    mapRef.kind |= DS_MARK_MAP;

    struct Case {
        const char* what;
        RValue object;
        const char* json;
    };
    const Case cases[] = {
        {"empty", Obj(JS_NewObject()), "{ }"},
        {"a value of each kind", Obj(kinds),
         R"({ "real": 1.500000, "text": "a\/b\"", "int": -7, "long": 5, "bool": true, "undefined": null, )"
         R"("null": null, "getter": null })"},
        {"nested objects", Obj(With("o", Obj(With("p", Obj(JS_NewObject()))))), R"({ "o": { "p": { } } })"},
        {"an Array with a hole", withHole, R"([ 1.000000, { "s": "x" }, null, false ])"},
        {"an empty Array", NewArray({}), "[ ]"},
        {"a ds map inside", Obj(With("map", mapRef)), R"({ "map": { "k": 2.000000 } })"},
    };
    for (const Case& c : cases) EXPECT_EQ(Json(c.object), c.json) << c.what;

    // json-c represents JSON null as a null pointer, so nullptr is the answer for a value that is
    // no object.
    EXPECT_EQ(JS_ObjectToJson(L(RValue::Real(1))), nullptr);
    EXPECT_EQ(JS_ObjectToJson(L(Undefined())), nullptr);
}

TEST_F(ObjectJsonTest, StructuresReachingThemselvesEndThere) {
    ZKObjectBase* self = JS_NewObject();
    self->AddValue("self", L(Obj(self)), JS_ATTR_ALL);
    // Added after the cycle, so its presence in the text shows that the members following a cut
    // are still written.
    self->AddReal("n", 1, JS_ATTR_ALL);

    ZKObjectBase* first = JS_NewObject();
    ZKObjectBase* second = With("back", Obj(first));
    first->AddValue("next", L(Obj(second)), JS_ATTR_ALL);

    RValue array = NewArray({RValue::Real(1)});
    // Index 1 is one past the end, so the Array grows to two elements, the second being itself.
    JS_ArraySetElement(JS_ElementStore(array.pObj), 1, &array);

    // object → ds map → the same object
    ZKObjectBase* holder = JS_NewObject();
    auto* map = new CDS_Map();
    map->Add(L(Str("back")), L(Obj(holder)));
    RValue mapRef = RValue::Real(Ds.maps.Store(map));
    mapRef.kind |= DS_MARK_MAP;
    // The map already refers to holder, so this closes the loop; finding it needs the path to
    // survive the step through the map.
    holder->AddValue("map", &mapRef, JS_ATTR_ALL);

    // Not a cycle: neither occurrence is an ancestor of the other. Remembering every object seen,
    // instead of just those on the current path, would turn the second into null.
    ZKObjectBase* shared = With("n", RValue::Real(1));

    struct Case {
        const char* what;
        RValue object;
        const char* json;
    };
    const Case cases[] = {
        {"itself", Obj(self), R"({ "self": null, "n": 1.000000 })"},
        {"through a further object", Obj(first), R"({ "next": { "back": null } })"},
        {"through an Array", array, "[ 1.000000, null ]"},
        {"through a ds map", Obj(holder), R"({ "map": { "back": null } })"},
        {"one object twice side by side", NewArray({Obj(shared), Obj(shared)}),
         R"([ { "n": 1.000000 }, { "n": 1.000000 } ])"},
    };
    for (const Case& c : cases) EXPECT_EQ(Json(c.object), c.json) << c.what;
}

TEST_F(ObjectJsonTest, NestingBeyondTheBoundIsNull) {
    // Depth of the innermost object written, and whether a null ends it.
    auto depth = [](const RValue& chain, bool* endsInNull) {
        json_object* json = JS_ObjectToJson(&chain);
        int levels = 0;
        json_object* at = json;
        json_object* next = nullptr;
        // The lookup succeeds for a key whose value is null and then sets next to nullptr, so a
        // cut-off chain ends with at null, while a complete one ends on an object without "a".
        // With a bound of 3, a chain of 3 gives two steps plus one, and a chain of 4 gives three
        // steps plus none: both count 3.
        while (at && json_object_object_get_ex(at, "a", &next)) {
            ++levels;
            at = next;
        }
        *endsInNull = at == nullptr;
        json_object_put(json);
        return levels + (at ? 1 : 0);
    };
    bool endsInNull = false;
    EXPECT_EQ(depth(Chain(DS_JSON_MAX_DEPTH), &endsInNull), DS_JSON_MAX_DEPTH);
    EXPECT_FALSE(endsInNull);
    // The count equals that of the chain that just fits, so only endsInNull tells the two apart.
    EXPECT_EQ(depth(Chain(DS_JSON_MAX_DEPTH + 1), &endsInNull), DS_JSON_MAX_DEPTH);
    EXPECT_TRUE(endsInNull);
    // Far deeper than any stack could recurse: cut off at the bound as well.
    EXPECT_EQ(depth(Chain(200000), &endsInNull), DS_JSON_MAX_DEPTH);
    EXPECT_TRUE(endsInNull);
}

}  // namespace
