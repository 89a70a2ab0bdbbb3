// String.prototype members, String.fromCharCode and String wrapper index
// properties: positions in UTF-16 units, surrogates, bounds, case mapping,
// and the byte-wise split and replace.
//
// Cases marked with an id are transcribed from the ES5 conformance suite
// (test262's ES5 tests). Where this runtime differs from ES5 on purpose the
// case states the runtime's answer; the differences, listed once:
//  - charCodeAt outside the string gives 0, not NaN;
//  - lastIndexOf with a NaN position searches from 0, not from the end;
//  - split and replace work on UTF-8 bytes: splitting by '' cuts bytes, and
//    replace's positions are byte offsets;
//  - an empty search string in replace is found nowhere in an empty string;
//  - a replacement function's numeric result is written with two decimals
//    unless integral ('1.50'), booleans as 1 and 0;
//  - in RegExp forms a group that did not take part gives '' where ES5 gives
//    undefined, except past the highest group that took part (regexp_test).
#include <string>
#include <vector>

#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_unicode.h"
#include "engine/runtime/memory_manager.h"
#include "tests/objrt/string_library_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class StringTest : public StringLibraryTest {};

const char kGrin[] = "\xF0\x9F\x98\x80";  // U+1F600

TEST_F(StringTest, SurrogatePairsCountTwoUnits) {
    const std::string s = std::string("a") + kGrin + "b";
    const RValue text = Str(s.c_str());
    ZKObjectBase* wrapper = JS_NewStringWrapper(&text);
    EXPECT_EQ(Property(Obj(wrapper), "length").val, 4);
    EXPECT_EQ(CallNumber(s.c_str(), "charCodeAt", {Real(1)}), 0xD83D);
    EXPECT_EQ(CallNumber(s.c_str(), "charCodeAt", {Real(2)}), 0xDE00);
    EXPECT_EQ(CallNumber(s.c_str(), "charCodeAt", {Real(3)}), 'b');
    // A lone high surrogate is its own code point, three bytes.
    EXPECT_EQ(CallText(s.c_str(), "charAt", {Real(1)}), "\xED\xA0\xBD");
    EXPECT_EQ(CallText(s.c_str(), "slice", {Real(1), Real(3)}), kGrin);
    EXPECT_EQ(CallText(s.c_str(), "substring", {Real(2)}), "\xED\xB8\x80" "b");
    EXPECT_EQ(CallNumber(s.c_str(), "indexOf", {Str("b")}), 3);
}

TEST_F(StringTest, PositionsOutsideTheString) {
    EXPECT_EQ(CallNumber("abc", "charCodeAt", {Real(3)}), 0);  // not NaN
    EXPECT_EQ(CallNumber("abc", "charCodeAt", {Real(-1)}), 0);
    EXPECT_EQ(CallText("abc", "charAt", {Real(7)}), "");
    EXPECT_EQ(CallText("abc", "charAt", {Real(-0.5)}), "a");  // truncated toward zero
    EXPECT_EQ(CallText("abc", "charAt", {Str("x")}), "a");     // NaN is 0
    // S15.5.4.4_A1_T2: charAt(Infinity) is empty.
    EXPECT_EQ(CallText("lego", "charAt", {Real(HUGE_VAL)}), "");
    // S15.5.4.5_A1_T1: charCodeAt of a character.
    EXPECT_EQ(CallNumber("true", "charCodeAt", {Real(0)}), 116);
}

TEST_F(StringTest, FromCharCodeCombinesAndEndsAtZero) {
    RValue fromCharCode = Property(Global("String"), "fromCharCode");
    auto call = [&](std::vector<RValue> args) {
        RValue r;
        JS_CallValue(nullptr, &r, &fromCharCode, static_cast<int>(args.size()), args.data());
        return Text(r);
    };
    EXPECT_EQ(call({Real(0xD83D), Real(0xDE00)}), kGrin);
    EXPECT_EQ(call({Real(65), Real(0), Real(66)}), "A");
    EXPECT_EQ(call({Real(65.9), Real(-1)}), "A\xEF\xBF\xBF");
    EXPECT_EQ(call({Real(0xE000)}), "\xEE\x80\x80");
    EXPECT_EQ(call({Real(0xD83D), Real(65)}), "A");  // a high surrogate before a non-low unit is dropped
    EXPECT_EQ(call({Real(0xDE00)}), "\xED\xB8\x80");
    EXPECT_EQ(call({Real(65 + 65536.0 * 3)}), "A");
    // S15.5.3.2_A3_T1
    EXPECT_EQ(call({Real(65), Real(66), Real(66), Real(65)}), "ABBA");
    EXPECT_EQ(call({}), "");
    EXPECT_EQ(Property(fromCharCode, "length").val, 1);  // S15.5.3.2_A1
    // Many arguments, more than a small buffer holds.
    std::vector<RValue> many(1000, Real('z'));
    EXPECT_EQ(call(many), std::string(1000, 'z'));
}

TEST_F(StringTest, IndexOfAndLastIndexOfBounds) {
    const struct {
        const char* s;
        const char* member;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"abc", "indexOf", {Str("c"), Real(5)}, -1},
        {"abc", "indexOf", {Str(""), Real(5)}, 3},
        {"abc", "indexOf", {Str("bc"), Real(-3)}, 1},
        {"aXb", "lastIndexOf", {Str("ab")}, -1},
        {"abab", "lastIndexOf", {Str("ab")}, 2},
        {"abab", "lastIndexOf", {Str("ab"), Real(-1)}, -1},
        {"abab", "lastIndexOf", {Str("ab"), Real(NAN)}, 0},
        {"abab", "lastIndexOf", {Str(""), Real(1)}, 1},
        {"abab", "lastIndexOf", {Str("b"), Real(HUGE_VAL)}, 3},
        {"ab", "lastIndexOf", {Str("abc")}, -1},
        {"", "indexOf", {Str("")}, 0},
        // S15.5.4.7_A1_T12: an undefined search string is "undefined".
        {"undefined", "indexOf", {RValue()}, 0},
        // S15.5.4.7_A1_T10 / _T11 style: positions from the front.
        {"ABBABABAB", "indexOf", {Str("BAB")}, 2},
        {"ABBABABAB", "indexOf", {Str("BAB"), Real(3)}, 4},
        {"ABBABABAB", "indexOf", {Str("BAB"), Real(99)}, -1},
        // S15.5.4.8_A1_T4 style: lastIndexOf from a position.
        {"ABBABABAB", "lastIndexOf", {Str("B"), Real(4)}, 4},
        {"ABBABABAB", "lastIndexOf", {Str("A"), Real(2)}, 0},
    };
    for (const auto& c : cases) {
        const RValue s = Str(c.s);
        std::vector<RValue> args = c.args;
        RValue f = Property(Obj(JSRuntime.stringPrototype), c.member);
        RValue r;
        JS_CallValue(JS_NewStringWrapper(&s), &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(r.val, c.expected) << c.s << "." << c.member << " with " << args.size() << " arguments";
    }
}

TEST_F(StringTest, SliceAndSubstringClampNegativesAndInfinities) {
    const struct {
        const char* member;
        std::vector<RValue> args;
        const char* expected;
    } cases[] = {
        {"slice", {Real(-2)}, "bc"},
        {"slice", {Real(2), Real(1)}, ""},
        {"substring", {Real(2), Real(1)}, "b"},
        {"slice", {Real(0), Real(HUGE_VAL)}, "abc"},
        {"slice", {Real(-HUGE_VAL), Real(-1)}, "ab"},
        {"slice", {Real(1), RValue()}, "bc"},
        {"substring", {Real(-1)}, "abc"},
        {"substring", {Real(NAN), Real(HUGE_VAL)}, "abc"},
        {"substring", {Real(1), Real(1e10)}, "bc"},
        {"slice", {Real(4e9), Real(-4e9)}, ""},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args = c.args;
        const RValue s = Str("abc");
        RValue f = Property(Obj(JSRuntime.stringPrototype), c.member);
        RValue r;
        JS_CallValue(JS_NewStringWrapper(&s), &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(Text(r), c.expected) << c.member << " with " << args.size() << " arguments";
    }
    // S15.5.4.13_A1_T5 / S15.5.4.15_A1_T5: NaN and Infinity bounds.
    EXPECT_EQ(CallText("this is a string object", "slice", {Real(NAN), Real(HUGE_VAL)}), "this is a string object");
    EXPECT_EQ(CallText("this is a string object", "substring", {Real(1), Real(0)}), "t");
}

TEST_F(StringTest, LocaleCompareConcatAndTrim) {
    EXPECT_LT(CallNumber("a", "localeCompare", {Str("c")}), 0);
    EXPECT_EQ(CallNumber("b", "localeCompare", {Str("b")}), 0);
    EXPECT_EQ(CallNumber("c", "localeCompare", {Str("a")}), 2);  // the byte difference
    EXPECT_EQ(CallText("a", "concat", {Str("b"), Real(1), RValue()}), "ab1undefined");
    EXPECT_EQ(CallText("  x  ", "trim"), "x");
    EXPECT_EQ(CallText(" \t \t ", "trim"), "");
    EXPECT_EQ(CallText("\vx\v", "trim"), "\vx\v");
    EXPECT_EQ(CallText("\xC2\xA0" "a b\xE2\x80\xA8", "trim"), "a b");
    EXPECT_EQ(CallText("\xEF\xBB\xBFx", "trim"), "\xEF\xBB\xBFx");  // U+FEFF is not white space here
    // 15.5.4.20-4-1 style: each white-space character alone at either end.
    for (const char* space : {"\t", "\n", "\f", "\r", " ", "\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        const std::string s = std::string(space) + "abc" + space;
        EXPECT_EQ(CallText(s.c_str(), "trim"), "abc") << s;
    }
}

TEST_F(StringTest, CaseMappingUsesTheSimpleMappings) {
    const struct {
        const char* in;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"AbC", "abc", "ABC"},
        {"\xC3\x80\xC3\xA9", "\xC3\xA0\xC3\xA9", "\xC3\x80\xC3\x89"},         // À é
        {"\xC3\x9F", "\xC3\x9F", "\xC3\x9F"},                                 // ß has no one-to-one upper case
        {"\xC5\xBF", "\xC5\xBF", "S"},                                        // long s: two bytes become one
        {"\xC8\xBA", "\xE2\xB1\xA5", "\xC8\xBA"},                             // U+023A: two bytes become three
        {"\xC4\xB0", "i", "\xC4\xB0"},                                        // U+0130
        {"\xE1\xBE\xB3", "\xE1\xBE\xB3", "\xE1\xBE\xBC"},                     // U+1FB3 -> U+1FBC
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},         // Deseret U+10400
        {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83", "\xCE\xA3\xCE\xA3"},         // no final-sigma rule
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallText(c.in, "toLowerCase"), c.lower) << c.in;
        EXPECT_EQ(CallText(c.in, "toUpperCase"), c.upper) << c.in;
    }
    const JSUnicodeProperty a = UnicodeProperty_Get('A');
    EXPECT_EQ(a.category, JS_UC_LU);
    EXPECT_EQ(a.lower, 'a');
    EXPECT_EQ(a.upper, -1);
    EXPECT_EQ(UnicodeProperty_Get(0x3000).category, JS_UC_ZS);
    EXPECT_EQ(UnicodeProperty_Get(0x110000).category, JS_UC_CN);
    EXPECT_EQ(Unicode_ToUpper(0x110041), 0x110041u);
    // S15.5.4.16_A1_T1 / S15.5.4.18_A1_T1 style.
    EXPECT_EQ(CallText("Hello, WoRlD!", "toLowerCase"), "hello, world!");
    EXPECT_EQ(CallText("Hello, WoRlD!", "toUpperCase"), "HELLO, WORLD!");
}

TEST_F(StringTest, LongTextsAreMappedAndReplacedWhole) {
    // Far bigger than any stack and than a fixed 32,768-byte result buffer.
    const std::string big(8 << 20, 'q');
    const RValue upper = Call(big.c_str(), "toUpperCase");
    EXPECT_EQ(JS_TextLengthOf(upper), static_cast<int32_t>(big.size()));
    EXPECT_EQ(Text(upper).find_first_not_of('Q'), std::string::npos);
    const std::string text = "<" + std::string(40000, 'x') + ">";
    const RValue replaced = Call(text.c_str(), "replace", {Str(">"), Str(std::string(40000, 'y').c_str())});
    EXPECT_EQ(Text(replaced), "<" + std::string(40000, 'x') + std::string(40000, 'y'));
}

TEST_F(StringTest, SplitWithAStringSeparator) {
    const struct {
        const char* s;
        std::vector<RValue> args;
        Texts expected;
    } cases[] = {
        {"a,b,,c", {Str(",")}, {"a", "b", "", "c"}},
        {"a,b,c", {Str(","), Real(2)}, {"a", "b"}},
        {"", {Str(",")}, {""}},
        {"", {Str("")}, {}},
        {"abc", {}, {"abc"}},
        {"abc", {RValue(), Real(0)}, {"abc"}},
        {"ab", {Str("")}, {"a", "b"}},
        {"a,b", {Str(","), Real(0)}, {}},
        {"a,b", {Str(","), Real(-1)}, {"a", "b"}},  // -1 is 2^32 - 1
        {"a,b", {Str(","), Real(4294967297.0)}, {"a"}},
        {"\xC3\xA9", {Str("")}, {"\xC3", "\xA9"}},  // bytes
        // S15.5.4.14_A2_T1 and following.
        {"one,two,three,four,five", {Str(",")}, {"one", "two", "three", "four", "five"}},
        {"hello", {Str("l")}, {"he", "", "o"}},
        {"hello", {Str("l"), Real(2)}, {"he", ""}},
        {"hello", {Str("hello")}, {"", ""}},
        {"hello", {Str("ll")}, {"he", "o"}},
        {"hello", {Str("x")}, {"hello"}},
        {"hello", {Str(""), Real(3)}, {"h", "e", "l"}},
        {"undefinedd", {RValue(), Real(1)}, {"undefinedd"}},
    };
    for (const auto& c : cases) {
        const RValue s = Str(c.s);
        std::vector<RValue> args = c.args;
        RValue f = Property(Obj(JSRuntime.stringPrototype), "split");
        RValue r;
        JS_CallValue(JS_NewStringWrapper(&s), &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(Elements(r), c.expected) << c.s << " with " << args.size() << " arguments";
    }
}

RValue g_lastArgs[4];
int g_lastArgCount = 0;
CInstance* g_lastSelf = nullptr;

void ReturnOneAndAHalf(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
    g_lastSelf = self;
    g_lastArgCount = argc;
    for (int i = 0; i < argc && i < 4; ++i) g_lastArgs[i] = args[i];
    r = RValue::Real(1.5);
}

TEST_F(StringTest, ReplaceWithAStringPattern) {
    const struct {
        const char* s;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"aXbX", "X", "[$&]", "a[X]bX"},
        {"abc", "b", "$`$'", "aacc"},
        {"abc", "b", "$1", "a$1c"},
        {"abc", "x", "y", "abc"},
        {"abc", "b", "$$-$", "a$-$c"},
        {"abc", "", "x", "xabc"},
        {"", "", "x", ""},
        {"a\xC3\xA9z", "\xC3\xA9", "<$`>", "a<a>z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallText(c.s, "replace", {Str(c.pattern), Str(c.replacement)}), c.expected) << c.s;
    }
    // A replacement function: (match, byte position, subject), this the
    // global object; its number comes back in the runner's text form.
    CScriptRef* f = JS_CreateNativeFunction(ReturnOneAndAHalf, 0, false);
    EXPECT_EQ(CallText("x\xC3\xA9yz", "replace", {Str("y"), Obj(f)}), "x\xC3\xA9" "1.50z");
    ASSERT_EQ(g_lastArgCount, 3);
    EXPECT_EQ(reinterpret_cast<ZKObjectBase*>(g_lastSelf), JSRuntime.global);
    EXPECT_EQ(Text(g_lastArgs[0]), "y");
    EXPECT_EQ(g_lastArgs[1].val, 3);
    EXPECT_EQ(Text(g_lastArgs[2]), "x\xC3\xA9yz");
    for (RValue& v : g_lastArgs) v.ReleaseAndClear();
    // S15.5.4.11_A1_T2 style: a number as replacement value.
    EXPECT_EQ(CallText("gnulluna", "replace", {Str("null"), Real(2)}), "g2una");
}

TEST_F(StringTest, WrapperIndexPropertiesAreCanonicalIndices) {
    const RValue text = Str("abc");
    const RValue s = Obj(JS_NewStringWrapper(&text));
    EXPECT_EQ(Text(Property(s, "1")), "b");
    RValue own;
    JS_GetOwnPropertyViaHook(s.pObj, &own, "1");
    EXPECT_EQ(own.flags, JS_ATTR_ENUMERABLE);
    own.SetCleared();
    // Not canonical index texts: absent here and on the prototype chain.
    EXPECT_EQ(Property(s, "01").Kind(), VALUE_UNSET);
    EXPECT_EQ(Property(s, "-1").Kind(), VALUE_UNSET);
    EXPECT_EQ(Property(s, "3").Kind(), VALUE_UNDEFINED);  // an index past the end
    EXPECT_EQ(Property(s, "length").val, 3);
    // Reading an index again hands out the same kept string: nothing leaks.
    EXPECT_EQ(Text(Property(s, "2")), "c");
    const int64_t before = MemoryManager::BytesInUse();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(Property(s, "2")), "c");
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
    // toString and valueOf only on String wrappers.
    EXPECT_EQ(Text(CallOn(s.pObj, "valueOf", {})), "abc");
    RValue toString = Property(s, "toString");
    RValue r;
    JS_CallValue(JS_NewObject(), &r, &toString, 0, nullptr);
    EXPECT_TRUE(Threw("TypeError", "NoMessage"));
}

// String called as a function: no argument and an unset argument both give
// the empty string; any other value its text.
TEST_F(StringTest, StringCalledAsAFunctionGivesItsArgumentsText) {
    RValue string = Global("String");
    ZKObjectBase* bare = JS_NewObject();
    bare->m_Prototype = nullptr;  // neither toString nor valueOf
    const struct {
        std::vector<RValue> args;
        const char* text;
    } rows[] = {
        {{}, ""},
        {{RValue::Unset()}, ""},
        {{RValue()}, "undefined"},
        {{Real(12)}, "12"},
        {{Str("x"), Real(1)}, "x"},
        {{Obj(bare)}, nullptr},  // not convertible: TypeError
    };
    for (const auto& row : rows) {
        std::vector<RValue> args = row.args;
        RValue r = RValue::Unset();
        JS_CallValue(nullptr, &r, &string, static_cast<int>(args.size()), args.data());
        if (row.text == nullptr) {
            EXPECT_TRUE(Threw("TypeError", "NoMessage"));
            continue;
        }
        EXPECT_FALSE(JSRuntime.exceptionRaised) << row.text;
        EXPECT_EQ(r.Kind(), VALUE_STRING) << row.text;
        EXPECT_EQ(Text(r), row.text);
    }
}

TEST_F(StringTest, MembersAndLengths) {
    const struct {
        const char* name;
        double length;
    } members[] = {{"toString", 0},    {"valueOf", 0},      {"charAt", 1},       {"charCodeAt", 1},
                   {"concat", 1},      {"indexOf", 1},      {"lastIndexOf", 1},  {"localeCompare", 1},
                   {"match", 1},       {"replace", 2},      {"search", 1},       {"slice", 2},
                   {"split", 2},       {"substring", 2},    {"toLowerCase", 0},  {"toLocaleLowerCase", 0},
                   {"toUpperCase", 0}, {"toLocaleUpperCase", 0}, {"trim", 0}};
    const RValue p = Obj(JSRuntime.stringPrototype);
    for (const auto& m : members) {
        RValue f;
        JS_GetOwnPropertyViaHook(p.pObj, &f, m.name);
        EXPECT_EQ(f.flags, 6u) << m.name;
        ASSERT_TRUE(JS_IsCallable(&f)) << m.name;
        EXPECT_EQ(Property(f, "length").val, m.length) << m.name;
        f.SetCleared();
    }
    RValue fromCharCode;
    JS_GetOwnPropertyViaHook(Global("String").pObj, &fromCharCode, "fromCharCode");
    EXPECT_EQ(fromCharCode.flags, 0u);
    fromCharCode.SetCleared();
    Call("a", "toLocaleUpperCase");
    EXPECT_TRUE(Threw("ReferenceError", "unimplemented function"));
}

}  // namespace
