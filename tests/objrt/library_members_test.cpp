// The members the environment gives Function.prototype, Object,
// Object.prototype, Math, Boolean.prototype, Number.prototype, Array,
// RegExp.prototype and the global object's functions: every name with its
// declared "length" and its attributes, and nothing else callable; and the
// constructors' own "length".
#include <set>
#include <string>
#include <vector>

#include "engine/objrt/js_for_in.h"
#include "tests/objrt/library_fixture.h"

namespace {

// Compares the built environment with tables written out by hand. Holder turns a table's name into
// an object, the fixture's Own reads a property of it together with its flags, and NumberIn makes
// a "length" comparable as a double. The first test goes both ways, from the table to the holder
// and from the holder's keys back to the table, so a lost function and an added one both show up.
// The second follows the links between prototypes, constructors and global bindings. The functions
// are looked at but not called.
class LibraryMembersTest : public LibraryTest {};

struct Family {
    const char* holder;
    // One value for the whole family: a member that needs other flags than its siblings has to go
    // into a family of its own.
    uint32_t attributes;
    std::vector<std::pair<const char*, double>> members;
};

// The prototypes come straight from JSRuntime; other names, such as "Math" or "Array", are read as
// own properties of the global object. The result is null when that property is no object, so
// callers check it or compare it with a known pointer.
ZKObjectBase* Holder(const std::string& name) {
    if (name == "Function.prototype") return JSRuntime.functionPrototype;
    if (name == "Object.prototype") return JSRuntime.objectPrototype;
    if (name == "Boolean.prototype") return JSRuntime.booleanPrototype;
    if (name == "Number.prototype") return JSRuntime.numberPrototype;
    if (name == "RegExp.prototype") return JSRuntime.regExpPrototype;
    if (name == "global") return JSRuntime.global;
    RValue v;
    JS_GetOwnPropertyViaHook(JSRuntime.global, &v, name.c_str());
    ZKObjectBase* o = v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    // Cleared by hand after the hook filled it, as the fixture's Own does; only the bare pointer
    // leaves this function.
    v.SetCleared();
    return o;
}

TEST_F(LibraryMembersTest, EveryHolderHasItsMembersAndNoOthers) {
    const Family families[] = {
        {"Function.prototype", 6, {{"toString", 0}, {"apply", 1}, {"call", 1}, {"bind", 1}}},
        {"Object",
         6,
         {{"getPrototypeOf", 1},
          {"getOwnPropertyDescriptor", 2},
          {"getOwnPropertyNames", 1},
          {"create", 2},
          {"defineProperty", 3},
          {"defineProperties", 2},
          {"seal", 1},
          {"freeze", 1},
          {"preventExtensions", 1},
          {"isSealed", 1},
          {"isFrozen", 1},
          {"isExtensible", 1},
          {"keys", 1}}},
        {"Object.prototype",
         6,
         {{"toString", 0},
          {"toLocaleString", 0},
          {"valueOf", 0},
          {"hasOwnProperty", 0},
          {"isPrototypeOf", 0},
          {"propertyIsEnumerable", 0}}},
        {"Math",
         0,
         {{"abs", 0}, {"acos", 0},  {"asin", 0},   {"atan", 0},  {"atan2", 0}, {"ceil", 0},
          {"cos", 0}, {"exp", 0},   {"floor", 0},  {"log", 0},   {"max", 0},   {"min", 0},
          {"pow", 0}, {"random", 0}, {"round", 0}, {"sin", 0},   {"sqrt", 0},  {"tan", 0}}},
        {"Boolean.prototype", 0, {{"toString", 0}, {"valueOf", 0}}},
        {"Number.prototype",
         6,
         {{"toString", 0},
          {"toLocaleString", 0},
          {"valueOf", 0},
          {"toFixed", 1},
          {"toExponential", 1},
          {"toPrecision", 1}}},
        {"Array", 0, {{"isArray", 0}}},
        {"RegExp.prototype", 6, {{"toString", 0}, {"exec", 1}, {"test", 1}}},
        // The global functions (the global object holds the constructors
        // too, so only the listed names are checked there).
        {"global",
         6,
         {{"isNaN", 0},
          {"isFinite", 0},
          {"parseInt", 0},
          {"parseFloat", 0},
          {"decodeURI", 0},
          {"decodeURIComponent", 0},
          {"encodeURI", 0},
          {"encodeURIComponent", 0}}},
    };
    for (const Family& family : families) {
        ZKObjectBase* holder = Holder(family.holder);
        ASSERT_NE(holder, nullptr) << family.holder;
        std::set<std::string> expected;
        for (const auto& [name, length] : family.members) {
            expected.insert(name);
            const RValue f = Own(holder, name);
            // An ASSERT, because the next lines go through f.pObj, which is meaningful only when f
            // holds an object.
            ASSERT_TRUE(JS_IsCallable(&f)) << family.holder << "." << name;
            EXPECT_EQ(f.flags, family.attributes) << family.holder << "." << name;
            const RValue declared = Own(f.pObj, "length");
            // A missing "length" can't pass for 0: Own then gives an unset value, which NumberIn
            // turns into -12345.678.
            EXPECT_EQ(NumberIn(declared), length) << family.holder << "." << name;
            EXPECT_EQ(declared.flags, 0u) << family.holder << "." << name;
        }
        // Nothing else callable on the holder, "constructor" aside.
        if (family.holder == std::string("global")) continue;
        // The walk belongs to this test and is freed below. The loop therefore uses EXPECT, which
        // carries on after a failure, where an ASSERT would return and skip the free.
        ForInIterator* walk = ForInIterator_New(holder, 0, false, false);
        std::string key;
        while (ForInIterator_Next(walk, &key)) {
            if (key == "constructor") continue;
            // Reads the key again on the holder itself, so that only its own properties count.
            // Values that are not callable pass without being listed.
            const RValue v = Own(holder, key.c_str());
            if (JS_IsCallable(&v)) {
                EXPECT_TRUE(expected.count(key)) << family.holder << " has extra " << key;
            }
        }
        ForInIterator_Free(walk);
    }
}

TEST_F(LibraryMembersTest, TheConstructorsKeepTheirShape) {
    // Object.prototype's "constructor" is Object (attributes 6); the
    // prototypes of Function, Boolean, Number and Error name theirs with 0.
    const struct {
        ZKObjectBase* prototype;
        const char* constructor;
        uint32_t attributes;
    } cases[] = {
        {JSRuntime.objectPrototype, "Object", 6},
        {JSRuntime.functionPrototype, "Function", 0},
        {JSRuntime.booleanPrototype, "Boolean", 0},
        {JSRuntime.numberPrototype, "Number", 0},
        {JSRuntime.errorPrototype, "Error", 0},
    };
    for (const auto& c : cases) {
        const RValue back = Own(c.prototype, "constructor");
        // Compares object identity: the prototype's "constructor" must be the very object that the
        // global name is bound to, not merely an equal one.
        EXPECT_EQ(back.pObj, Holder(c.constructor)) << c.constructor;
        EXPECT_EQ(back.flags, c.attributes) << c.constructor;
    }
    // Each constructor's own "length" (attributes 0) and its global binding
    // (attributes 0).
    const std::pair<const char*, double> lengths[] = {
        {"Function", 0}, {"Object", 1}, {"Array", 0}, {"String", 1}, {"Boolean", 0}, {"Number", 0},
    };
    for (const auto& [name, length] : lengths) {
        const RValue binding = Own(JSRuntime.global, name);
        ASSERT_TRUE(JS_IsCallable(&binding)) << name;
        EXPECT_EQ(binding.flags, 0u) << name;
        // Read from the constructor itself, while the flags checked just above belong to the
        // global object's binding of it.
        const RValue declared = Own(binding.pObj, "length");
        EXPECT_EQ(NumberIn(declared), length) << name;
        EXPECT_EQ(declared.flags, 0u) << name;
    }
}

}  // namespace
