// Array.prototype's members called the way script code calls them: through
// the function objects on Array.prototype, with a this and argument values.
#include <set>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_for_in.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/objrt/library_fixture.h"

namespace array_members_test {

// What the native callbacks below saw.
struct Seen {
    int calls = 0;
    std::vector<std::string> args;  // "element@index" per call
    ZKObjectBase* thisObject = nullptr;
    ZKObjectBase* array = nullptr;
};
Seen g_seen;

std::string TextOf(const RValue& v) {
    RValue t;
    if (v.Kind() == VALUE_UNSET) return "<absent>";
    if (JS_ToString(&t, &v) != JS_OK || t.Kind() != VALUE_STRING) return "<?>";
    return t.pString->Text();
}

void Record(CInstance* self, int argc, RValue* args) {
    ++g_seen.calls;
    g_seen.thisObject = reinterpret_cast<ZKObjectBase*>(self);
    if (argc >= 2) g_seen.args.push_back(TextOf(args[0]) + "@" + TextOf(args[1]));
    if (argc >= 3 && args[2].Kind() == VALUE_OBJECT) g_seen.array = args[2].pObj;
}

// x > 1
void GreaterThanOne(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Record(self, argc, args);
    result = RValue::Bool(argc > 0 && args[0].Kind() == VALUE_REAL && args[0].val > 1);
}
// x * 10
void TimesTen(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Record(self, argc, args);
    result = RValue::Real(args[0].val * 10);
}
// (accumulator, x) → accumulator text followed by x's text
void Concatenate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_seen.calls;
    g_seen.args.push_back(TextOf(args[0]) + "+" + TextOf(args[1]) + "@" + TextOf(args[2]));
    const std::string text = TextOf(args[0]) + TextOf(args[1]);
    SetStringValue(&result, text.c_str());
    (void)argc;
}
// Throws on the element 2.
void ThrowsOnTwo(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Record(self, argc, args);
    if (args[0].val == 2) {
        JS_ThrowTypeError("boom");
        return;
    }
    result = RValue::Bool(true);
}
// Descending numeric order.
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ++g_seen.calls;
    result = RValue::Real(args[1].val - args[0].val);
}
// (a - b) / 10: below one in size for neighbouring numbers.
void TenthOfTheDifference(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue::Real((args[0].val - args[1].val) / 10);
}
// An adversarial comparison: every record claims to be smaller.
void AlwaysLess(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ++g_seen.calls;
    result = RValue::Real(-1);
}

class ArrayMembersTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        g_seen = Seen{};
    }
    static RValue M(const char* name, const RValue& self, std::initializer_list<RValue> args = {}) {
        return CallMember(JSRuntime.arrayPrototype, name, self.pObj, args);
    }
    static RValue Fn(ScriptRefNative body) { return Obj(JS_CreateNativeFunction(body, 1, false)); }
    static RValue Nums(std::initializer_list<double> values) {
        std::vector<RValue> list;
        for (double d : values) list.push_back(Num(d));
        RValue a;
        JS_NewArrayLiteral(a, nullptr, nullptr, static_cast<int>(list.size()), list.data());
        return a;
    }
    static std::string Joined(const RValue& a) {
        std::string out;
        for (const std::string& e : Elements(a)) out += (out.empty() ? "" : "|") + e;
        return out;
    }
    static double Length(const RValue& a) {
        RValue v;
        JS_Get(a.pObj, &v, "length");
        return NumberIn(v);
    }
    static void Put(const RValue& o, const char* name, const RValue& v) { JS_Put(o.pObj, &v, name, false); }
    // A plain object {0: "a", 1: "b", ..., length: n}.
    static RValue ArrayLike(std::initializer_list<const char*> texts) {
        RValue o = Obj(JS_NewObject());
        int i = 0;
        for (const char* t : texts) Put(o, std::to_string(i++).c_str(), Str(t));
        Put(o, "length", Num(i));
        return o;
    }
    static std::string ArrayLikeText(const RValue& o) {
        std::string out;
        for (int i = 0; i < static_cast<int>(Length(o)); ++i) {
            RValue e;
            JS_Get(o.pObj, &e, std::to_string(i).c_str());
            out += std::string(i ? "|" : "").append(TextOf(e));
        }
        return out;
    }
};

TEST_F(ArrayMembersTest, PrototypeHoldsEveryMemberWithItsLengthAndAttributes) {
    const std::vector<std::pair<const char*, double>> members = {
        {"toString", 0}, {"toLocaleString", 0}, {"concat", 1},  {"join", 0},        {"pop", 0},
        {"push", 1},     {"reverse", 0},        {"shift", 0},   {"slice", 2},       {"sort", 1},
        {"splice", 2},   {"unshift", 1},        {"indexOf", 1}, {"lastIndexOf", 1}, {"every", 1},
        {"some", 1},     {"forEach", 1},        {"map", 1},     {"filter", 1},      {"reduce", 1},
        {"reduceRight", 1}};
    std::set<std::string> expected;
    for (const auto& [name, length] : members) {
        expected.insert(name);
        const RValue f = Own(JSRuntime.arrayPrototype, name);
        ASSERT_TRUE(JS_IsCallable(&f)) << name;
        EXPECT_EQ(f.flags, 6u) << name;
        const RValue declared = Own(f.pObj, "length");
        EXPECT_EQ(NumberIn(declared), length) << name;
    }
    ForInIterator* walk = ForInIterator_New(JSRuntime.arrayPrototype, 0, false, false);
    std::string key;
    while (ForInIterator_Next(walk, &key)) {
        const RValue v = Own(JSRuntime.arrayPrototype, key.c_str());
        if (key != "constructor" && JS_IsCallable(&v)) {
            EXPECT_TRUE(expected.count(key)) << "extra " << key;
        }
    }
    ForInIterator_Free(walk);
}

// join as it reads element by element, every index of the length: the
// result a faster walk must keep.
std::string JoinByEveryIndex(const RValue& a, const std::string& separator) {
    RValue length;
    JS_Get(a.pObj, &length, "length");
    const auto len = static_cast<uint32_t>(length.val);
    std::string out;
    bool previousAbsent = false;
    for (uint32_t i = 0; i < len; ++i) {
        if (i > 0 && !previousAbsent) out += separator;
        RValue e;
        JS_Get(a.pObj, &e, std::to_string(i).c_str());
        previousAbsent = e.Kind() == VALUE_UNSET;
        if (e.Kind() == VALUE_STRING) out += e.pString->Text();
    }
    return out;
}

// Past the store's dense part, join steps over the absent stretches whole;
// an element the prototype chain supplies there is still read.
TEST_F(ArrayMembersTest, JoinOverAHugeLengthWalksOnlyTheElementsThatExist) {
    RValue a = ArrayOf({Str("first")});
    Put(a, "length", Num(1000000));
    for (const char* i : {"300000", "700000", "700001", "999999"}) Put(a, i, Str(i));
    EXPECT_EQ(Text(M("join", a, {Str("-")})), JoinByEveryIndex(a, "-"));

    // The longest length: the records it makes at once read undefined and
    // take a separator each, the absent stretch up to the element one more.
    RValue huge = ArrayOf({});
    Put(huge, "length", Num(4294967295.0));
    Put(huge, "2147483646", Str("end"));
    const std::string joined = Text(M("join", huge, {Str("a")}));
    ASSERT_GT(joined.size(), 65000u);
    EXPECT_LT(joined.size(), 65536u + 8);  // one separator per record made, no more
    // The element, then one separator before the absent rest.
    EXPECT_EQ(joined.substr(joined.size() - 4), "enda");
    EXPECT_EQ(joined.find_first_not_of('a'), joined.size() - 4);

    // An index the prototype chain holds is read where the array has none.
    RValue proto = Obj(JSRuntime.objectPrototype);
    Put(proto, "800000", Str("inherited"));
    const std::string withInherited = Text(M("join", a, {Str("-")}));
    EXPECT_NE(withInherited.find("inherited"), std::string::npos);
    EXPECT_EQ(withInherited, JoinByEveryIndex(a, "-"));
    JS_DeleteProperty(JSRuntime.objectPrototype, "800000", false);
}

TEST_F(ArrayMembersTest, JoinDropsTheSeparatorAfterAHoleOnly) {
    // Element 3 of an empty Array: three undefined elements before it.
    RValue a = ArrayOf({});
    Put(a, "3", Str("x"));
    EXPECT_EQ(Length(a), 4);
    EXPECT_EQ(Text(M("join", a)), ",,,x");

    // Length 5 leaves two holes: the separator after a hole is dropped.
    RValue s = ArrayOf({Str("a"), Str("b"), Str("c")});
    Put(s, "length", Num(5));
    EXPECT_EQ(Text(M("join", s)), "a,b,c,");
    // A deleted element reads undefined and keeps its separators.
    RValue t = ArrayOf({Str("a"), Str("b"), Str("c")});
    JS_DeleteProperty(t.pObj, "1", false);
    EXPECT_EQ(Text(M("join", t)), "a,,c");

    const RValue n = Nums({1, 2});
    EXPECT_EQ(Text(M("join", n)), "1,2");
    EXPECT_EQ(Text(M("join", n, {Undefined()})), "1undefined2");
    EXPECT_EQ(Text(M("join", n, {Str(" - ")})), "1 - 2");
    EXPECT_EQ(Text(M("join", ArrayOf({Null(), Undefined(), Num(0)}))), ",,0");
    // toString goes through join; toLocaleString uses each element's own.
    EXPECT_EQ(Text(M("toString", n)), "1,2");
    EXPECT_EQ(Text(M("toLocaleString", ArrayOf({Num(1), Null(), Num(2.5)}))), "1,,2.5");
    // An element whose toLocaleString is no function adds nothing.
    RValue mute = Obj(JS_NewObject());
    Put(mute, "toLocaleString", Num(1));
    EXPECT_EQ(Text(M("toLocaleString", ArrayOf({Num(1), mute, Num(2)}))), "1,,2");
}

TEST_F(ArrayMembersTest, ToStringWithoutACallableJoinGivesTheObjectForm) {
    RValue o = Obj(JS_NewObject());
    Put(o, "join", Num(1));
    EXPECT_EQ(Text(M("toString", o)), "[object Object]");
}

TEST_F(ArrayMembersTest, ConcatTurnsEveryItemThatIsNotAnArrayIntoAString) {
    const RValue r = M("concat", Nums({1}), {Num(2), Nums({3})});
    EXPECT_EQ(Joined(r), "1|2|3");
    RValue second;
    JS_Get(r.pObj, &second, "1");
    EXPECT_EQ(second.Kind(), static_cast<uint32_t>(VALUE_STRING));
    // Holes of an Array item are skipped: later elements move down.
    RValue holed = Nums({7});
    Put(holed, "2", Num(9));
    JS_DeleteProperty(holed.pObj, "1", false);
    RValue holes = Nums({});
    Put(holes, "length", Num(2));
    EXPECT_EQ(Joined(M("concat", holes, {holed})), "7|undefined|9");
}

TEST_F(ArrayMembersTest, PushAndPop) {
    RValue a = Nums({1, 2});
    EXPECT_EQ(NumberIn(M("push", a, {Num(3)})), 3);
    EXPECT_EQ(NumberIn(M("push", a, {Num(4), Num(5)})), 5);
    EXPECT_EQ(Joined(a), "1|2|3|4|5");
    EXPECT_EQ(NumberIn(M("pop", a)), 5);
    EXPECT_EQ(Length(a), 4);
    // Popping an empty object gives undefined and writes no "length".
    RValue empty = Obj(JS_NewObject());
    EXPECT_EQ(M("pop", empty).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Own(empty.pObj, "length").Kind(), static_cast<uint32_t>(VALUE_UNSET));
    // The general path on an array-like object.
    RValue like = ArrayLike({"a"});
    EXPECT_EQ(NumberIn(M("push", like, {Str("b")})), 2);
    EXPECT_EQ(ArrayLikeText(like), "a|b");
}

TEST_F(ArrayMembersTest, GenericMembersWorkOnArrayLikeObjects) {
    RValue like = ArrayLike({"a", "b", "c", "d"});
    M("reverse", like);
    EXPECT_EQ(ArrayLikeText(like), "d|c|b|a");
    EXPECT_EQ(Text(M("shift", like)), "d");
    EXPECT_EQ(ArrayLikeText(like), "c|b|a");
    EXPECT_EQ(Joined(M("slice", like, {Num(1)})), "b|a");
    EXPECT_EQ(Joined(M("splice", like, {Num(0), Num(1), Str("x"), Str("y")})), "c");
    EXPECT_EQ(ArrayLikeText(like), "x|y|b|a");
    EXPECT_EQ(Text(M("join", like, {Str("")})), "xyba");
    // Shifting an object without elements gives undefined and writes its
    // "length" as 0.
    RValue empty = Obj(JS_NewObject());
    EXPECT_EQ(M("shift", empty).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(NumberIn(Own(empty.pObj, "length")), 0);
}

TEST_F(ArrayMembersTest, ReverseMovesHolesWithTheirPlaces) {
    RValue a = Nums({1, 0, 3, 0});
    ZKObjectBase* store = JS_ElementStore(a.pObj);
    JS_StoreCell(store, 1)->kind = VALUE_UNSET;  // holes at 1 and 3
    JS_StoreCell(store, 3)->kind = VALUE_UNSET;
    M("reverse", a);
    // A present element moves into the hole; deleting an Array element
    // leaves undefined behind.
    EXPECT_EQ(Joined(a), "undefined|3|undefined|1");
}

TEST_F(ArrayMembersTest, SliceAndSpliceCountNegativeArgumentsFromTheEnd) {
    const struct {
        const char* member;
        std::vector<double> args;
        const char* result;
        const char* after;
    } cases[] = {
        {"slice", {}, "0|1|2|3|4", "0|1|2|3|4"},
        {"slice", {-2}, "3|4", "0|1|2|3|4"},
        {"slice", {1, -1}, "1|2|3", "0|1|2|3|4"},
        {"slice", {3, 1}, "", "0|1|2|3|4"},
        {"slice", {-9, 99}, "0|1|2|3|4", "0|1|2|3|4"},
        {"splice", {1, 2}, "1|2", "0|3|4"},
        {"splice", {-2}, "", "0|1|2|3|4"},
        {"splice", {-2, 9}, "3|4", "0|1|2"},
        {"splice", {1, 0, 7, 8}, "", "0|7|8|1|2|3|4"},
        {"splice", {1, 3, 7}, "1|2|3", "0|7|4"},
        {"splice", {4, -1, 7}, "", "0|1|2|3|7|4"},
    };
    for (const auto& c : cases) {
        RValue a = Nums({0, 1, 2, 3, 4});
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        RValue f;
        JS_Get(JSRuntime.arrayPrototype, &f, c.member);
        RValue r;
        JS_CallValue(a.pObj, &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(Joined(r), c.result) << c.member << " " << c.args.size();
        EXPECT_EQ(Joined(a), c.after) << c.member << " " << c.args.size();
    }
}

TEST_F(ArrayMembersTest, ShiftAndUnshift) {
    RValue a = Nums({1, 2, 3});
    EXPECT_EQ(NumberIn(M("shift", a)), 1);
    EXPECT_EQ(Joined(a), "2|3");
    EXPECT_EQ(NumberIn(M("unshift", a, {Num(8), Num(9)})), 4);
    EXPECT_EQ(Joined(a), "8|9|2|3");
    EXPECT_EQ(NumberIn(M("unshift", a)), 4);
    RValue empty = Nums({});
    EXPECT_EQ(M("shift", empty).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Length(empty), 0);
}

TEST_F(ArrayMembersTest, SortOrdersTextsAndPutsUndefinedLast) {
    RValue a = ArrayOf({Num(3), Num(1), Undefined(), Num(2)});
    const RValue r = M("sort", a);
    EXPECT_EQ(r.pObj, a.pObj);
    EXPECT_EQ(Joined(a), "1|2|3|undefined");
    RValue b = Nums({10, 9, 1});
    M("sort", b);
    EXPECT_EQ(Joined(b), "1|10|9");
    RValue c = Nums({5, 1, 4, 2, 3, 2});
    M("sort", c, {Fn(Descending)});
    EXPECT_EQ(Joined(c), "5|4|3|2|2|1");
    // The comparison's result is truncated: a fraction of one either way
    // counts as equal.
    RValue e = Nums({2, 1});
    M("sort", e, {Fn(TenthOfTheDifference)});
    EXPECT_EQ(Joined(e), "2|1");
    // Holes go after undefined.
    RValue d = ArrayOf({Str("b"), Num(0), Undefined(), Str("a")});
    JS_StoreCell(JS_ElementStore(d.pObj), 1)->kind = VALUE_UNSET;
    M("sort", d);
    EXPECT_EQ(Joined(d), "a|b|undefined|<absent>");
}

TEST_F(ArrayMembersTest, SortRejectsAComparefnThatIsNotAFunction) {
    const RValue values[] = {Undefined(), Null(), Num(1), Str("f"), Obj(JS_NewObject())};
    for (const RValue& v : values) {
        RValue a = Nums({2, 1});
        M("sort", a, {v});
        EXPECT_EQ(Thrown(), "TypeError: Could not call comparison function from Array.prototype.sort");
        EXPECT_EQ(Joined(a), "2|1");
    }
    const auto unknownKind = [] {
        int n = 0;
        for (const std::string& m : RuntimeError_RecordedMessages()) n += m == "unhandled type for JS_IsCallable 3";
        return n;
    };
    EXPECT_EQ(unknownKind(), 0);
    // A kind the callable test does not know is reported first.
    RValue ptr = RValue::Unset();
    ptr.kind = VALUE_PTR;
    M("sort", Nums({2, 1}), {ptr});
    EXPECT_EQ(unknownKind(), 1);
    EXPECT_EQ(Thrown(), "TypeError: Could not call comparison function from Array.prototype.sort");
}

TEST_F(ArrayMembersTest, AnAdversarialComparisonCannotMakeSortQuadratic) {
    // Every record claims to be smaller than the pivot: each partition
    // splits off one record. n = 3000 would take n²/2 = 4.5 million calls.
    const int n = 3000;
    RValue a = Nums({});
    for (int i = 0; i < n; ++i) M("push", a, {Num(i)});
    M("sort", a, {Fn(AlwaysLess)});
    EXPECT_LT(g_seen.calls, 60 * n);
    std::set<std::string> kept;
    for (const std::string& e : Elements(a)) kept.insert(e);
    EXPECT_EQ(kept.size(), static_cast<size_t>(n));  // a permutation: nothing lost or doubled
}

TEST_F(ArrayMembersTest, IndexOfAndLastIndexOf) {
    const RValue a = ArrayOf({Num(1), Str("1"), Num(1), Undefined()});
    const struct {
        const char* member;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"indexOf", {Num(1)}, 0},
        {"indexOf", {Str("1")}, 1},
        {"indexOf", {Num(1), Num(1)}, 2},
        {"indexOf", {Num(1), Num(-1)}, -1},  // a negative start finds nothing
        {"indexOf", {Num(1), Num(4)}, -1},
        {"indexOf", {}, 3},                   // searches for undefined
        {"lastIndexOf", {Num(1)}, 2},
        {"lastIndexOf", {Num(1), Num(99)}, 2},  // a start past the end: from the last
        {"lastIndexOf", {Num(1), Num(1)}, 0},
        {"lastIndexOf", {Num(1), Num(-1)}, -1},
        {"lastIndexOf", {Num(2)}, -1},
    };
    for (const auto& c : cases) {
        RValue f;
        JS_Get(JSRuntime.arrayPrototype, &f, c.member);
        std::vector<RValue> args(c.args);
        RValue r;
        JS_CallValue(a.pObj, &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(NumberIn(r), c.expected) << c.member << " " << c.args.size();
    }
    EXPECT_EQ(NumberIn(M("indexOf", Nums({}), {Undefined()})), -1);
}

TEST_F(ArrayMembersTest, IterationMembersSkipHolesAndPassElementIndexAndArray) {
    RValue a = Nums({1, 2});
    Put(a, "3", Num(4));
    JS_StoreCell(JS_ElementStore(a.pObj), 2)->kind = VALUE_UNSET;  // a hole at 2
    ZKObjectBase* thisArg = JS_NewObject();

    M("forEach", a, {Fn(GreaterThanOne), Obj(thisArg)});
    EXPECT_EQ(g_seen.args, (std::vector<std::string>{"1@0", "2@1", "4@3"}));
    EXPECT_EQ(g_seen.thisObject, thisArg);
    EXPECT_EQ(g_seen.array, a.pObj);

    const struct {
        const char* member;
        const char* result;
        int calls;
    } cases[] = {
        {"every", "false", 1}, {"some", "true", 2}, {"map", "10|20|<absent>|40", 3}, {"filter", "2|4", 3},
    };
    for (const auto& c : cases) {
        g_seen = Seen{};
        const RValue r = M(c.member, a, {Fn(std::string(c.member) == "map" ? TimesTen : GreaterThanOne)});
        EXPECT_EQ(r.Kind() == VALUE_OBJECT ? Joined(r) : TextOf(r), c.result) << c.member;
        EXPECT_EQ(g_seen.calls, c.calls) << c.member;
        EXPECT_EQ(g_seen.thisObject, nullptr) << c.member;
    }
    EXPECT_EQ(TextOf(M("every", Nums({5, 6}), {Fn(GreaterThanOne)})), "true");
    EXPECT_EQ(TextOf(M("some", Nums({0, 1}), {Fn(GreaterThanOne)})), "false");
}

TEST_F(ArrayMembersTest, ReduceAndReduceRight) {
    RValue a = ArrayOf({Str("a"), Str("b"), Str("c")});
    EXPECT_EQ(Text(M("reduce", a, {Fn(Concatenate)})), "abc");
    EXPECT_EQ(g_seen.args, (std::vector<std::string>{"a+b@1", "ab+c@2"}));
    EXPECT_EQ(Text(M("reduce", a, {Fn(Concatenate), Str(">")})), ">abc");
    EXPECT_EQ(Text(M("reduceRight", a, {Fn(Concatenate)})), "cba");
    g_seen = Seen{};
    EXPECT_EQ(Text(M("reduceRight", a, {Fn(Concatenate), Str("<")})), "<cba");
    EXPECT_EQ(g_seen.args, (std::vector<std::string>{"<+c@2", "<c+b@1", "<cb+a@0"}));
    // An empty Array without an initial value: the unset value, no error.
    for (const char* member : {"reduce", "reduceRight"}) {
        EXPECT_EQ(M(member, Nums({}), {Fn(Concatenate)}).Kind(), static_cast<uint32_t>(VALUE_UNSET));
        EXPECT_FALSE(Threw()) << member;
    }
}

TEST_F(ArrayMembersTest, EachIterationMemberNamesItselfWhenTheCallbackIsNotAFunction) {
    for (const char* member : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
        for (const bool withArgument : {false, true}) {
            RValue f;
            JS_Get(JSRuntime.arrayPrototype, &f, member);
            RValue arg = Num(1);
            RValue r;
            JSRuntime.exceptionRaised = false;
            JS_CallValue(Nums({1}).pObj, &r, &f, withArgument ? 1 : 0, &arg);
            EXPECT_EQ(Thrown(), std::string("TypeError: Could not call comparison function from Array.prototype.") +
                                    member);
        }
    }
}

// Neither method gives a primitive: no string can be made of it.
void GivesAnObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
    JS_SetObjectValue(&result, JS_NewObject());
}

TEST_F(ArrayMembersTest, AnElementOrSeparatorWithNoStringFormIsTheMembersTypeError) {
    ZKObjectBase* stubborn = JS_NewObject();
    Method(stubborn, "valueOf", GivesAnObject);
    Method(stubborn, "toString", GivesAnObject);
    RValue pointer;
    pointer.kind = VALUE_PTR;  // a kind no object is made of
    const struct {
        const char* member;
        std::vector<RValue> elements;
        std::vector<RValue> args;
        const char* error;
    } cases[] = {
        {"join", {Num(1)}, {Obj(stubborn)}, "Array.join : toString on seperator caused exception"},
        {"join", {Obj(stubborn)}, {}, "Array.join : toString on element caused exception"},
        {"concat", {Num(1)}, {Obj(stubborn)}, "Array.concat : toString on element caused exception"},
        {"sort", {Obj(stubborn), Num(1)}, {}, "Could not convert array entry to string in call to Array.prototype.sort."},
        {"toLocaleString", {pointer}, {}, "Array.toLocaleString : toString on element caused exception"},
    };
    for (const auto& c : cases) {
        JSRuntime.exceptionRaised = false;
        std::vector<RValue> elements = c.elements;
        RValue a;
        JS_NewArrayLiteral(a, nullptr, nullptr, static_cast<int>(elements.size()), elements.data());
        std::vector<RValue> args = c.args;
        RValue f;
        JS_Get(JSRuntime.arrayPrototype, &f, c.member);
        RValue r;
        JS_CallValue(a.pObj, &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_TRUE(JSRuntime.exceptionRaised) << c.error;
        EXPECT_EQ(Thrown(), std::string("TypeError: ") + c.error);
        RuntimeError_ClearRecorded();
    }
}

TEST_F(ArrayMembersTest, AThrowingCallbackEndsTheMemberAtOnce) {
    // The throw on element 2 ends each member with its result as it stood.
    const struct {
        const char* member;
        std::vector<double> elements;
        const char* result;
        int calls;
    } cases[] = {
        {"every", {1, 2, 3}, "false", 2},
        {"some", {2, 3}, "true", 1},
        {"forEach", {1, 2, 3}, "undefined", 2},
        {"map", {1, 2, 3}, "<object>", 2},
    };
    JSHandlerSearch.find = [] { return true; };  // as if a try block were open
    for (const auto& c : cases) {
        g_seen = Seen{};
        RValue a = Nums({});
        for (double d : c.elements) M("push", a, {Num(d)});
        const RValue r = M(c.member, a, {Fn(ThrowsOnTwo)});
        EXPECT_TRUE(VMState.unwinding) << c.member;
        VMState.unwinding = false;
        EXPECT_EQ(r.Kind() == VALUE_OBJECT ? "<object>" : TextOf(r), c.result) << c.member;
        EXPECT_EQ(g_seen.calls, c.calls) << c.member;
    }
    JSHandlerSearch.find = nullptr;
}

TEST_F(ArrayMembersTest, StoreMembersCostTheElementsNotTheLength) {
    // An element far past the dense records: the walks visit the records
    // that exist (the dense ones, which read undefined, and the far one),
    // never the two thousand million indices between.
    RValue a = Nums({1});
    Put(a, "2000000000", Num(2));
    EXPECT_EQ(Length(a), 2000000001.0);
    M("forEach", a, {Fn(GreaterThanOne)});
    ASSERT_FALSE(g_seen.args.empty());
    EXPECT_EQ(g_seen.args.front(), "1@0");
    EXPECT_EQ(g_seen.args.back(), "2@2000000000");
    EXPECT_LT(g_seen.args.size(), 100u);
    EXPECT_EQ(NumberIn(M("indexOf", a, {Num(2)})), 2000000000.0);
    EXPECT_EQ(NumberIn(M("lastIndexOf", a, {Num(1)})), 0);
    EXPECT_EQ(NumberIn(M("unshift", a, {Num(0)})), 2000000002.0);
    RValue moved;
    JS_Get(a.pObj, &moved, "2000000001");
    EXPECT_EQ(NumberIn(moved), 2);
    EXPECT_EQ(NumberIn(M("indexOf", a, {Num(1)})), 1);
}

// Cases of an ES5 conformance suite, transcribed from memory; the comment
// names each source case.
TEST_F(ArrayMembersTest, ConformanceCases) {
    // S15.4.4.5_A1.1_T1: joining an empty Array gives the empty string.
    EXPECT_EQ(Text(M("join", Nums({}))), "");
    // S15.4.4.6_A1.1_T1: pop of an empty Array gives undefined, length 0.
    RValue e = Nums({});
    EXPECT_EQ(M("pop", e).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Length(e), 0);
    // S15.4.4.7_A1_T1: push returns the new length.
    RValue p = Nums({});
    EXPECT_EQ(NumberIn(M("push", p, {Num(1)})), 1);
    EXPECT_EQ(NumberIn(M("push", p, {Num(-1), Num(0)})), 3);
    // S15.4.4.8_A1_T1: reverse returns this, reversed.
    RValue r = Nums({0, 1, 2});
    EXPECT_EQ(M("reverse", r).pObj, r.pObj);
    EXPECT_EQ(Joined(r), "2|1|0");
    // S15.4.4.9_A1.2_T1: shift of [0, 1] gives 0 and leaves [1].
    RValue s = Nums({0, 1});
    EXPECT_EQ(NumberIn(M("shift", s)), 0);
    EXPECT_EQ(Joined(s), "1");
    // S15.4.4.10_A1.1_T1: [0..4].slice(0, 3) is [0, 1, 2].
    EXPECT_EQ(Joined(M("slice", Nums({0, 1, 2, 3, 4}), {Num(0), Num(3)})), "0|1|2");
    // S15.4.4.10_A1.2_T1: slice(-3, 3) of [0..4] is [2].
    EXPECT_EQ(Joined(M("slice", Nums({0, 1, 2, 3, 4}), {Num(-3), Num(3)})), "2");
    // S15.4.4.11_A1.4_T1: sort of [undefined, 2, 1] puts undefined last.
    RValue u = ArrayOf({Undefined(), Num(2), Num(1)});
    M("sort", u);
    EXPECT_EQ(Joined(u), "1|2|undefined");
    // S15.4.4.12_A1.1_T1: [0, 1, 2, 3].splice(0, 3) is [0, 1, 2], leaving [3].
    RValue sp = Nums({0, 1, 2, 3});
    EXPECT_EQ(Joined(M("splice", sp, {Num(0), Num(3)})), "0|1|2");
    EXPECT_EQ(Joined(sp), "3");
    // S15.4.4.12_A1.1_T2: splice(0, 3, 4, 5) leaves [4, 5, 3].
    RValue sp2 = Nums({0, 1, 2, 3});
    M("splice", sp2, {Num(0), Num(3), Num(4), Num(5)});
    EXPECT_EQ(Joined(sp2), "4|5|3");
    // S15.4.4.13_A1_T1: unshift returns the new length.
    RValue un = Nums({});
    EXPECT_EQ(NumberIn(M("unshift", un, {Num(1)})), 1);
    EXPECT_EQ(NumberIn(M("unshift", un, {Num(-1)})), 2);
    EXPECT_EQ(Joined(un), "-1|1");
    // 15.4.4.14-9-9: indexOf compares strictly: "0" is not 0.
    EXPECT_EQ(NumberIn(M("indexOf", ArrayOf({Str("0"), Num(0)}), {Num(0)})), 1);
    // 15.4.4.15-8-9: lastIndexOf finds the last of equal values.
    EXPECT_EQ(NumberIn(M("lastIndexOf", Nums({1, 2, 1}), {Num(1)})), 2);
    // 15.4.4.16-7-c-ii-1 / 15.4.4.17-7-c-ii-1: the callback of every and
    // some is called with element, index and the array.
    g_seen = Seen{};
    M("some", Nums({9}), {Fn(GreaterThanOne)});
    EXPECT_EQ(g_seen.args, (std::vector<std::string>{"9@0"}));
    // 15.4.4.19-8-c-iii-1: map stores each callback result at its index.
    EXPECT_EQ(Joined(M("map", Nums({1, 2}), {Fn(TimesTen)})), "10|20");
    // 15.4.4.20-9-c-iii-1: filter keeps the elements the callback approves.
    EXPECT_EQ(Joined(M("filter", Nums({0, 5, 1, 7}), {Fn(GreaterThanOne)})), "5|7");
    // 15.4.4.21-9-c-ii-1: reduce passes accumulator, element, index, array.
    g_seen = Seen{};
    M("reduce", ArrayOf({Str("x"), Str("y")}), {Fn(Concatenate), Str("")});
    EXPECT_EQ(g_seen.args, (std::vector<std::string>{"+x@0", "x+y@1"}));
}

// Where this runtime knowingly differs from ES5, each listed once.
TEST_F(ArrayMembersTest, DeviationsFromTheLanguageStandard) {
    // join(undefined) uses the text "undefined" (ES5: a comma).
    EXPECT_EQ(Text(M("join", Nums({1, 2}), {Undefined()})), "1undefined2");
    // concat turns every item that is not an Array into a string.
    RValue second;
    JS_Get(M("concat", Nums({}), {Num(2)}).pObj, &second, "0");
    EXPECT_EQ(second.Kind(), static_cast<uint32_t>(VALUE_STRING));
    // sort with an explicit undefined comparefn throws (ES5: default order).
    M("sort", Nums({2, 1}), {Undefined()});
    EXPECT_TRUE(Threw());
    // indexOf with a negative start finds nothing (ES5: counts from the end).
    EXPECT_EQ(NumberIn(M("indexOf", Nums({1}), {Num(1), Num(-1)})), -1);
    // reduce of an empty Array without an initial value gives the unset
    // value (ES5: TypeError).
    EXPECT_EQ(M("reduce", Nums({}), {Fn(Concatenate)}).Kind(), static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_FALSE(Threw());
    // Store members need an Array: on another object they see no elements.
    EXPECT_EQ(NumberIn(M("indexOf", ArrayLike({"a"}), {Str("a")})), -1);
}

}  // namespace array_members_test
