// JSON: text to script values through json-c and back, the errors of parse,
// and the refusals of stringify (cycles, nesting without end).
//
// Cases transcribed from the ES5 conformance suite (test262, ES5 ids) name
// their case. Where this runtime differs from ES5 on purpose:
//   - json-c reads the text: it also accepts single-quoted strings, leading
//     zeros, NaN and Infinity, and vertical tab and form feed as white space,
//     and nests at most 32 deep;
//   - true and false parse as the reals 1 and 0, null as undefined;
//   - stringify takes no replacer or indent, writes json-c's spaced text with
//     json-c's number forms ("1.0"), and writes undefined (also a missing
//     argument) as null;
//   - parse and stringify have "length" 0.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_lib_json.h"
#include "engine/objrt/js_lib_date.h"
#include "engine/script/global_object.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class JsonTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        JSRuntime.global = JS_NewObject();
        JS_InitJSON();
    }

    // parse of the text; the error's name and message when it throws.
    static RValue Parse(const std::string& text, std::string* error = nullptr) {
        RValue arg = Str(text.c_str());
        return ParseValue(arg, error);
    }
    static RValue ParseValue(RValue arg, std::string* error = nullptr) {
        JSRuntime.pendingException.ReleaseAndClear();
        RValue result;
        JS_JsonParse(result, nullptr, nullptr, 1, &arg);
        if (error) {
            *error = JSRuntime.pendingException.Kind() == VALUE_OBJECT ? PendingName() + ": " + PendingMessage() : "";
        }
        return result;
    }
    static std::string ParseError(const std::string& text) {
        std::string error;
        Parse(text, &error);
        return error;
    }
    // stringify of the value; the error's name when it throws.
    static std::string Stringify(const RValue& value) {
        JSRuntime.pendingException.ReleaseAndClear();
        RValue arg = value;
        RValue result;
        JS_JsonStringify(result, nullptr, nullptr, 1, &arg);
        if (JSRuntime.pendingException.Kind() == VALUE_OBJECT) return PendingName();
        return Text(result);
    }
    static RValue Own(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(o, &v, name);
        RValue copy = v;
        v.SetCleared();
        return copy;
    }
    static RValue Element(const RValue& array, double index) {
        RValue out;
        const RValue key = RValue::Real(index);
        JS_ArrayGetElement(&array, &key, &out);
        RValue copy = out;
        out.SetCleared();
        return copy;
    }
    static uint32_t Length(const RValue& array) { return JS_StoreLength(JS_ElementStore(array.pObj)); }
    static RValue NewArray(std::vector<RValue> elements) {
        RValue a;
        ZKObjectBase* store = JS_NewArray(&a, static_cast<uint32_t>(elements.size()));
        for (size_t i = 0; i < elements.size(); ++i) JS_ArraySetElement(store, static_cast<uint32_t>(i), &elements[i]);
        return a;
    }
};

TEST_F(JsonTest, ScalarsBecomeRealsStringsAndUndefined) {
    EXPECT_EQ(Parse("null").Kind(), VALUE_UNDEFINED);
    const struct {
        const char* text;
        double value;
    } reals[] = {
        {"true", 1}, {"false", 0}, {"1", 1}, {"-1.5e2", -150}, {" 7 ", 7},
        {"3000000000", 3000000000.0},  // beyond 32 bits, kept
        {"-9007199254740992", -9007199254740992.0},
        {"1e400", HUGE_VAL},
    };
    for (const auto& c : reals) {
        const RValue v = Parse(c.text);
        EXPECT_EQ(v.Kind(), VALUE_REAL) << c.text;  // booleans too: not bools
        EXPECT_EQ(v.val, c.value) << c.text;
    }
    const struct {
        const char* text;
        const char* value;
    } strings[] = {
        {R"("abc")", "abc"},
        {R"("")", ""},                // test262 15.12.1.1-g2-5
        {R"("\u0058")", "X"},         // test262 15.12.1.1-g5-1
        {R"("\u00e9\u20ac")", "\xc3\xa9\xe2\x82\xac"},
        {R"("\/")", "/"},             // test262 15.12.1.1-g6-1
        {R"("\\")", "\\"},            // -g6-2
        {R"("\b")", "\b"},            // -g6-3
        {R"("\f")", "\f"},            // -g6-4
        {R"("\n")", "\n"},            // -g6-5
        {R"("\r")", "\r"},            // -g6-6
        {R"("\t")", "\t"},            // -g6-7
    };
    for (const auto& c : strings) EXPECT_EQ(Text(Parse(c.text)), c.value) << c.text;
    // test262 15.12.1.1-g1-1 … -g1-4: tab, carriage return, line feed and
    // space are white space around a token.
    for (const char* text : {"\t1234", "\r1234", "\n1234", " 1234", "1234\t\r\n "}) EXPECT_EQ(Parse(text).val, 1234);
    // A number argument is read as its text.
    EXPECT_EQ(ParseValue(RValue::Real(25)).val, 25);
}

TEST_F(JsonTest, ObjectsAndArraysNestInTextOrder) {
    // test262 15.12.1.1-0-9: white space around every token.
    const RValue v = Parse(
        "\t\r \n{\t\r \n\"property\"\t\r \n:\t\r \n{\t\r \n}\t\r \n,\t\r \n\"prop2\"\t\r \n:\t\r \n[\t\r \ntrue\t\r "
        "\n,\t\r \nnull\t\r \n,123.456\t\r \n]\t\r \n}\t\r \n");
    ASSERT_EQ(v.Kind(), VALUE_OBJECT);
    EXPECT_EQ(v.pObj->m_Prototype, JSRuntime.objectPrototype);
    EXPECT_STREQ(v.pObj->m_ClassName, "Object");
    const RValue prop2 = Own(v.pObj, "prop2");
    EXPECT_EQ(prop2.flags, 7u);
    ASSERT_EQ(prop2.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(prop2.pObj->m_ClassName, "Array");
    EXPECT_EQ(prop2.pObj->m_Prototype, JSRuntime.arrayPrototype);
    EXPECT_EQ(Length(prop2), 3u);
    EXPECT_EQ(Element(prop2, 0).val, 1);
    EXPECT_EQ(Element(prop2, 1).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Element(prop2, 2).val, 123.456);
    EXPECT_EQ(JS_StoreCell(JS_ElementStore(prop2.pObj), 2)->flags, 6u);

    const RValue nested = Parse(R"([[1,[2]],{"b":{"c":[3]},"a":4,"b2":5,"a":6}])");
    ASSERT_EQ(Length(nested), 2u);
    EXPECT_EQ(Element(Element(Element(nested, 0), 1), 0).val, 2);
    const RValue second = Element(nested, 1);
    EXPECT_EQ(Element(Own(Own(second.pObj, "b").pObj, "c"), 0).val, 3);
    EXPECT_EQ(Own(second.pObj, "a").val, 6);  // a repeated name keeps one member
    // The members in the text's order (the repeated name at its first place).
    EXPECT_EQ(Stringify(second), R"({ "b": { "c": [ 3.0 ] }, "a": 6.0, "b2": 5.0 })");
    EXPECT_EQ(Length(Parse("[]")), 0u);
}

TEST_F(JsonTest, MalformedTextThrowsSyntaxError) {
    const std::string garbage = "SyntaxError: JSON.parse - error parsing input data";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[1] x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 4 of input"},
        {"{} {}", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 3 of input"},
        // test262 15.12.1.1-0-1: white space separates tokens.
        {"12\t\r\n 34", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 6 of input"},
        {"[1,2", garbage},
        {"", garbage},
        {"   ", garbage},
        {"tru", garbage},
        {"{\"a\":}", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 5 of input"},
        {R"("\u005")", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 6 of input"},  // -g5-2
    };
    for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << c.text;
    for (const std::string text : {
             "\xc2\xa0" "1234",          // test262 15.12.1.1-0-4: no-break space is not white space
             "\xe2\x80\x8b" "1234",      // -0-5: zero width space
             "\xef\xbb\xbf" "1234",      // -0-6: byte order mark
             "\xe2\x80\xa8" "1234",      // -0-7: line separator
             "\xe2\x80\xa9" "1234",      // -0-8: paragraph separator
             "12\xe2\x80\xa8" "34",
             R"(\u0022abc\u0022)",       // -g2-3: escaped quotes do not delimit
             "\"ab'",                    // -g2-4: both ends need double quotes
             R"("\u0X50")",              // -g5-3
             "{\"a\" 1}", "[1,]x", "undefined", "{", "]",
         }) {
        EXPECT_EQ(ParseError(text).rfind("SyntaxError: ", 0), 0u) << text;
    }
    // No argument reads as the text "undefined".
    JSRuntime.pendingException.ReleaseAndClear();
    RValue result;
    JS_JsonParse(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(PendingName(), "SyntaxError");
}

TEST_F(JsonTest, DeepNestingIsRefusedWithoutRecursion) {
    EXPECT_EQ(ParseError(std::string(32, '[') + std::string(32, ']')), "");
    EXPECT_EQ(ParseError(std::string(33, '[') + std::string(33, ']')).rfind("SyntaxError", 0), 0u);
    EXPECT_EQ(ParseError(std::string(1000000, '[')).rfind("SyntaxError", 0), 0u);
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_EQ(ParseError(objects).rfind("SyntaxError", 0), 0u);
}

void ThrowingToString(RValue&, CInstance*, CInstance*, int, RValue*) {
    JS_ThrowTypeError("toString threw");
}

TEST_F(JsonTest, TheArgumentMustBecomeText) {
    // A conversion that throws passes its exception on.
    ZKObjectBase* throws = JS_NewObject();
    Method(throws, "toString", ThrowingToString);
    std::string error;
    JSHandlerSearch.find = [] { return true; };  // as if a try block were open
    const RValue result = ParseValue(Obj(throws), &error);
    JSHandlerSearch.find = nullptr;
    EXPECT_TRUE(VMState.unwinding);
    VMState.unwinding = false;
    EXPECT_EQ(error, "TypeError: toString threw");
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    // An object with neither toString nor valueOf has no text.
    ZKObjectBase* bare = JS_NewObject();
    bare->m_Prototype = nullptr;
    ParseValue(Obj(bare), &error);
    EXPECT_EQ(error, "TypeError: Could not convert JSON.parse argument to string before parsing");
}

TEST_F(JsonTest, StringifyWritesNestedValues) {
    RValue undefined;
    EXPECT_EQ(Stringify(undefined), "null");
    EXPECT_EQ(Stringify(Null()), "null");
    EXPECT_EQ(Stringify(RValue::Real(1.5)), "1.5");
    EXPECT_EQ(Stringify(RValue::Bool(true)), "true");
    EXPECT_EQ(Stringify(RValue::Int32(-7)), "-7");
    EXPECT_EQ(Stringify(RValue::Int64(0x100000005LL)), "5");  // the low 32 bits
    EXPECT_EQ(Stringify(Str("a/b\"c\n")), R"("a\/b\"c\n")");
    RValue none;
    JS_JsonStringify(none, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Text(none), "null");

    ZKObjectBase* inner = JS_NewObject();
    inner->AddValue("s", L(Str("x")), JS_ATTR_ALL);
    inner->AddReal("hidden", 1, JS_ATTR_WRITABLE);  // not enumerable: left out
    RValue withHole = NewArray({RValue::Real(1), Obj(inner)});
    JS_ArraySetElement(JS_ElementStore(withHole.pObj), 3, L(RValue::Bool(false)));
    ZKObjectBase* outer = JS_NewObject();
    outer->AddValue("list", &withHole, JS_ATTR_ALL);
    outer->AddValue("none", L(Undefined()), JS_ATTR_ALL);
    outer->AddValue("empty", L(Obj(JS_NewObject())), JS_ATTR_ALL);
    outer->AddValue("getter", L(Obj(JS_NewAccessorPair(nullptr, nullptr))), JS_ATTR_ALL);
    EXPECT_EQ(Stringify(Obj(outer)),
              R"({ "list": [ 1.0, { "s": "x" }, null, false ], "none": null, "empty": { }, "getter": null })");
    // A ds map reference writes as the map's own JSON form.
    auto* map = new CDS_Map();
    map->Add(L(Str("k")), L(RValue::Real(2)));
    RValue mapRef = RValue::Real(Ds.maps.Store(map));
    mapRef.kind |= DS_MARK_MAP;
    ZKObjectBase* holder = JS_NewObject();
    holder->AddValue("map", &mapRef, JS_ATTR_ALL);
    EXPECT_EQ(Stringify(Obj(holder)), R"({ "map": { "k": 2.000000 } })");
    DS_FreeAll();
    // A Date's time value is internal.
    JS_InitDate();
    EXPECT_EQ(Stringify(Obj(JS_NewDateObject(0))), "{ }");

    // What stringify writes, parse reads back.
    const RValue back = Parse(Stringify(Obj(outer)));
    EXPECT_EQ(Stringify(back), R"({ "list": [ 1.0, { "s": "x" }, null, 0.0 ], "none": null, "empty": { }, "getter": null })");
}

// The text is json-c's text of the json-c value the script value stands for.
TEST_F(JsonTest, StringifyWritesJsonCsText) {
    auto jsonC = [](json_object* j) {
        std::string text = json_object_to_json_string_ext(j, JSON_C_TO_STRING_SPACED);
        json_object_put(j);
        return text;
    };
    for (double d : {0.0, -0.0, 1.0, -1.5, 0.1, 1e16, 1e17, 1e21, -1e-7, 5e-324, 1.7976931348623157e308, 123456789012.0,
                     1e300, 2.5e-5, HUGE_VAL, -HUGE_VAL, static_cast<double>(NAN)}) {
        EXPECT_EQ(Stringify(RValue::Real(d)), jsonC(json_object_new_double(d))) << d;
    }
    for (const char* s : {"", "plain", "a/b", "q\"uote", "back\\slash", "\b\f\n\r\t", "\x01\x1f\x7f",
                          "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "</script>"}) {
        EXPECT_EQ(Stringify(Str(s)), jsonC(json_object_new_string(s))) << s;
    }
    for (int32_t i : {0, -1, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(Stringify(RValue::Int32(i)), jsonC(json_object_new_int(i))) << i;
    }
    json_object* object = json_object_new_object();
    json_object* list = json_object_new_array();
    json_object_array_add(list, nullptr);
    json_object_array_add(list, json_object_new_boolean(1));
    json_object_array_add(list, json_object_new_object());
    json_object_array_add(list, json_object_new_array());
    json_object_object_add(object, "k/\"", list);
    ZKObjectBase* o = JS_NewObject();
    o->AddValue("k/\"", L(NewArray({Null(), RValue::Bool(true), Obj(JS_NewObject()), NewArray({})})), JS_ATTR_ALL);
    EXPECT_EQ(Stringify(Obj(o)), jsonC(object));
}

TEST_F(JsonTest, StringifyRefusesCyclesAndEndlessNesting) {
    // test262 15.12.3_4-1-1: an object that holds itself.
    ZKObjectBase* self = JS_NewObject();
    self->AddValue("prop", L(Obj(self)), JS_ATTR_ALL);
    EXPECT_EQ(Stringify(Obj(self)), "TypeError");
    // test262 15.12.3_4-1-2: a cycle through further objects.
    ZKObjectBase* p2 = JS_NewObject();
    ZKObjectBase* p1 = JS_NewObject();
    ZKObjectBase* obj = JS_NewObject();
    p1->AddValue("p2", L(Obj(p2)), JS_ATTR_ALL);
    obj->AddValue("p1", L(Obj(p1)), JS_ATTR_ALL);
    p2->AddValue("prop", L(Obj(obj)), JS_ATTR_ALL);
    EXPECT_EQ(Stringify(Obj(obj)), "TypeError");
    // test262 15.12.3_4-1-3: a cycle through an Array.
    RValue array = NewArray({RValue::Real(1)});
    JS_ArraySetElement(JS_ElementStore(array.pObj), 1, &array);
    EXPECT_EQ(Stringify(array), "TypeError");
    // One object reached twice side by side is no cycle.
    ZKObjectBase* shared = JS_NewObject();
    shared->AddReal("n", 1, JS_ATTR_ALL);
    EXPECT_EQ(Stringify(NewArray({Obj(shared), Obj(shared)})), R"([ { "n": 1.0 }, { "n": 1.0 } ])");

    // A chain deeper than the bound is refused, one within it written.
    auto chain = [](int depth) {
        ZKObjectBase* head = JS_NewObject();
        ZKObjectBase* o = head;
        for (int i = 1; i < depth; ++i) {
            ZKObjectBase* next = JS_NewObject();
            o->AddValue("a", L(Obj(next)), JS_ATTR_ALL);
            o = next;
        }
        return Obj(head);
    };
    EXPECT_NE(Stringify(chain(JS_JSON_MAX_DEPTH)), "RangeError");
    EXPECT_EQ(Stringify(chain(JS_JSON_MAX_DEPTH + 1)), "RangeError");
    EXPECT_EQ(Stringify(chain(200000)), "RangeError");
}

// Keys of parsed text take ids of their own: parsing many distinct keys
// leaves the instance names (which size every instance's saved variables and
// every call's locals) as they were, while the objects, their listing and
// their text keep every key. An instance or the global object given such a
// name still keeps it under an instance name.
TEST_F(JsonTest, ParsedKeysCostTheGameNameTableNothing) {
    Parse("[]");  // the runtime's own names of an Array
    const int32_t names = Variable_InstanceNameCount();
    std::string text = "{";
    for (int i = 0; i < 5000; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    text += ",\"inner\":{\"key7\":\"seven\"}}";
    const RValue parsed = Parse(text);
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Variable_InstanceNameCount(), names);
    EXPECT_EQ(Own(parsed.pObj, "key0").val, 0);
    EXPECT_EQ(Own(parsed.pObj, "key4999").val, 4999);
    const RValue inner = Own(parsed.pObj, "inner");
    ASSERT_EQ(inner.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Text(Own(inner.pObj, "key7")), "seven");

    // The same keys again, and a member defined by name on a new object,
    // find the ids the keys have.
    const int32_t keys = Variable_KeyCount();
    const RValue again = Parse(R"({"key3": 30, "key4999": true})");
    EXPECT_EQ(Variable_KeyCount(), keys);
    EXPECT_EQ(Own(again.pObj, "key3").val, 30);
    ZKObjectBase* plain = JS_NewObject();
    RValue descriptor = RValue::Real(12);
    descriptor.flags = JS_ATTR_ALL;
    JS_DefineOwnProperty(plain, "key12", &descriptor, false);
    EXPECT_EQ(Own(plain, "key12").val, 12);
    EXPECT_EQ(Variable_InstanceNameCount(), names);

    // Listed and written back by name.
    EXPECT_EQ(Stringify(Parse(R"({"key1": 1, "key2": [2]})")), R"({ "key1": 1.0, "key2": [ 2.0 ] })");

    // The global object keeps the name under an instance slot of its own,
    // named as the key; the parsed objects still read theirs.
    ZKObjectBase* global = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    g_pGlobal = global;
    const int32_t slot = FindVariableSlot(global, "key7");
    EXPECT_EQ(slot, -1);
    global->AddReal("key7", 77, JS_ATTR_ALL);
    const int32_t kept = FindVariableSlot(global, "key7");
    EXPECT_EQ(kept, names);
    EXPECT_EQ(Variable_InstanceNameCount(), names + 1);
    EXPECT_STREQ(Variable_InstanceSlotName(kept), "key7");
    EXPECT_EQ(Own(global, "key7").val, 77);
    EXPECT_EQ(Own(parsed.pObj, "key7").val, 7);
    EXPECT_EQ(Text(Own(inner.pObj, "key7")), "seven");
    g_pGlobal = nullptr;
    ZKObjectBase::Release(global);
}

TEST_F(JsonTest, TheJsonObject) {
    // test262 15.12-0-1 … -0-4: JSON is a plain object, neither callable nor
    // constructible, whose functions are not enumerable.
    const RValue json = Own(JSRuntime.global, "JSON");
    ASSERT_EQ(json.Kind(), VALUE_OBJECT);
    EXPECT_EQ(json.flags, 0u);
    EXPECT_STREQ(json.pObj->m_ClassName, "JSON");
    EXPECT_FALSE(JS_IsCallable(&json));
    for (const char* name : {"parse", "stringify"}) {
        const RValue f = Own(json.pObj, name);
        ASSERT_TRUE(JS_IsCallable(&f)) << name;  // test262 15.12.2-0-1, 15.12.3-0-1
        EXPECT_EQ(f.flags, 6u) << name;
        EXPECT_EQ(Own(f.pObj, "length").val, 0) << name;
    }
}

}  // namespace
