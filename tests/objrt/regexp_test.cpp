// RegExp objects and the String members that match them: construction and
// its errors, exec arrays (also after their names move to other slots),
// lastIndex (also made read-only), byte offsets, match, search, replace
// with its patterns and functions, split, and patterns with many groups.
//
// Cases marked with an id are transcribed from the ES5 conformance suite.
// Differences from ES5 (besides those listed in string_test.cpp):
//  - offsets, index and lastIndex count bytes of the UTF-8 text;
//  - a non-global exec also sets lastIndex to the match's end;
//  - groups repeated by a quantifier keep PCRE's last capture (ES5 resets
//    them on each repetition);
//  - a replacement function gets the groups up to the highest one that
//    took part, and "$nn" reads two digits only where that count is 10 or more.
#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/objrt/js_for_in.h"
#include "engine/objrt/js_lib_regexp.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/runtime/console.h"
#include "engine/script/variable_names.h"
#include "tests/objrt/string_library_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class RegExpTest : public StringLibraryTest {
protected:
    static RValue Exec(const RValue& r, const char* subject) { return CallOn(r.pObj, "exec", {Str(subject)}); }
    static RValue Re(const char* pattern, const char* flags = nullptr) {
        RValue r = NewRegExp(pattern, flags);
        EXPECT_EQ(r.Kind(), VALUE_OBJECT) << pattern;
        return r;
    }
    // An own property as text, read by name through the object's hook.
    static std::string Own(const RValue& o, const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(o.pObj, &v, name);
        std::string text = v.Kind() == VALUE_UNSET ? "absent" : v.Kind() == VALUE_REAL ? std::to_string(v.val) : Text(v);
        v.SetCleared();
        return text;
    }
};

TEST_F(RegExpTest, FlagAndConversionErrors) {
    EXPECT_EQ(NewRegExp("a", "gg").Kind(), VALUE_UNSET);
    EXPECT_TRUE(Threw("SyntaxError", "malformed flags in RegExp"));
    EXPECT_EQ(NewRegExp("a", "x").Kind(), VALUE_UNSET);
    EXPECT_TRUE(Threw("SyntaxError", "malformed flags in RegExp"));
    // S15.10.4.1_A5_T1 style: a repeated flag among others.
    NewRegExp("a|b", "migg");
    EXPECT_TRUE(Threw("SyntaxError", "malformed flags in RegExp"));
    NewRegExp("(a", "");
    EXPECT_TRUE(JSRuntime.exceptionRaised);
    EXPECT_EQ(PendingName(), "SyntaxError");
    EXPECT_EQ(PendingMessage(), "missing )");  // PCRE's own text
    JSRuntime.exceptionRaised = false;

    RValue global = Re("a", "g");
    RValue c = Global("RegExp");
    RValue args[2] = {global, Str("i")};
    RValue r;
    JS_CallValue(nullptr, &r, &c, 2, args);
    EXPECT_TRUE(Threw("TypeError", "flags is not undefined at RegExp construction"));
    // A RegExp argument alone: source and flags copied, a new object.
    RValue copy;
    RValue one[1] = {Re("a|b", "gi")};
    JS_CallValue(nullptr, &copy, &c, 1, one);
    ASSERT_EQ(copy.Kind(), VALUE_OBJECT);
    EXPECT_NE(copy.pObj, one[0].pObj);
    EXPECT_EQ(Text(CallOn(copy.pObj, "toString", {})), "/a|b/gi");
}

TEST_F(RegExpTest, ObjectShapeAndToString) {
    const RValue r = Re("x", "mig");
    EXPECT_EQ(Text(CallOn(r.pObj, "toString", {})), "/x/gim");
    EXPECT_EQ(Text(CallOn(Re("a").pObj, "toString", {})), "/a/");
    const struct {
        const char* name;
        uint32_t attributes;
    } properties[] = {{"source", 0}, {"global", 0}, {"ignoreCase", 0}, {"multiline", 0}, {"lastIndex", 4}};
    for (const auto& p : properties) {
        RValue v;
        JS_GetOwnPropertyViaHook(r.pObj, &v, p.name);
        EXPECT_EQ(v.flags, p.attributes) << p.name;
        v.SetCleared();
    }
    EXPECT_EQ(Property(r, "lastIndex").val, 0);
    EXPECT_EQ(r.pObj->m_Prototype, JSRuntime.regExpPrototype);
    // S15.10.4.1_A... : new RegExp() is the empty pattern, matching anywhere.
    RValue empty;
    RValue c = Global("RegExp");
    JS_CallValue(nullptr, &empty, &c, 0, nullptr);
    EXPECT_EQ(Text(CallOn(empty.pObj, "toString", {})), "//");
    EXPECT_EQ(CallOn(empty.pObj, "test", {Str("anything")}).val, 1);
    EXPECT_EQ(Property(c, "length").val, 2);
    // exec on something other than a RegExp.
    RValue exec = Property(r, "exec");
    RValue out;
    RValue subject = Str("x");
    JS_CallValue(JS_NewObject(), &out, &exec, 1, &subject);
    EXPECT_TRUE(Threw("TypeError", "NoMessage"));
}

TEST_F(RegExpTest, ExecArraysCarryIndexInputAndGroups) {
    const RValue a = Exec(Re("(a)(b)?"), "ac");
    EXPECT_EQ(Elements(a), (Texts{"a", "a", "<undefined>"}));
    EXPECT_EQ(Property(a, "index").val, 0);
    EXPECT_EQ(Text(Property(a, "input")), "ac");
    RValue index;
    JS_GetOwnPropertyViaHook(a.pObj, &index, "index");
    EXPECT_EQ(index.flags, 7u);
    index.SetCleared();
    // A group below the highest that took part gives the empty string.
    EXPECT_EQ(Elements(Exec(Re("(a)?(b)"), "b")), (Texts{"b", "", "b"}));
    // S15.10.6.2_A1_T1: alternation takes the first that matches.
    const RValue one = Exec(Re("1|12"), "123");
    EXPECT_EQ(Elements(one), (Texts{"1"}));
    EXPECT_EQ(Property(one, "index").val, 0);
    // S15.10.2.12_A1_T1 style: \s matches white space.
    EXPECT_EQ(Elements(Exec(Re("\\s+java\\s+"), "\t java object")), (Texts{"\t java "}));
    // S15.10.2.8_A3_T1 style: nested groups.
    EXPECT_EQ(Elements(Exec(Re("(A)?(B)?(C)"), "ABC")), (Texts{"ABC", "A", "B", "C"}));
    EXPECT_EQ(Exec(Re("x"), "abc").Kind(), VALUE_NULL);
    // S15.10.2.3_A1_T1: groups of the branches not taken give "" (ES5:
    // undefined) below the highest group that took part.
    EXPECT_EQ(Elements(Exec(Re("((a)|(ab))((c)|(bc))"), "abc")), (Texts{"abc", "a", "a", "", "bc", "", "bc"}));
    // S15.10.2.5_A1_T4: a repeated group keeps PCRE's last capture of each
    // inner group (ES5 resets group 4 to undefined).
    EXPECT_EQ(Elements(Exec(Re("(z)((a+)?(b+)?(c))*"), "zaacbbbcac")),
              (Texts{"zaacbbbcac", "z", "ac", "a", "bbb", "c"}));
}

TEST_F(RegExpTest, LastIndexAndGlobalExec) {
    const RValue plain = Re("b");
    Exec(plain, "abc");
    EXPECT_EQ(Property(plain, "lastIndex").val, 2);  // also when not global
    const RValue g = Re("a", "g");
    EXPECT_EQ(Property(Exec(g, "aXa"), "index").val, 0);
    EXPECT_EQ(Property(g, "lastIndex").val, 1);
    EXPECT_EQ(Property(Exec(g, "aXa"), "index").val, 2);
    EXPECT_EQ(Exec(g, "aXa").Kind(), VALUE_NULL);
    EXPECT_EQ(Property(g, "lastIndex").val, 0);
    // A lastIndex past the end or below zero gives null and goes back to 0.
    for (double start : {4.0, -1.0}) {
        const RValue v = Real(start);
        JS_Put(g.pObj, &v, "lastIndex", false);
        EXPECT_EQ(Exec(g, "aXa").Kind(), VALUE_NULL) << start;
        EXPECT_EQ(Property(g, "lastIndex").val, 0) << start;
    }
    // test never writes lastIndex.
    const RValue t = Re("a", "g");
    EXPECT_EQ(CallOn(t.pObj, "test", {Str("xa")}).val, 1);
    EXPECT_EQ(Property(t, "lastIndex").val, 0);
    // S15.10.6.3_A1_T1: test is exec() != null.
    EXPECT_EQ(CallOn(Re("1|12").pObj, "test", {Str("123")}).val, 1);
    EXPECT_EQ(CallOn(Re("x").pObj, "test", {Str("123")}).Kind(), VALUE_BOOL);
}

// The data file may give a name its slot after the runtime kept another
// one for it: the next results keep their properties where a lookup by name
// finds them.
TEST_F(RegExpTest, ExecResultsFollowTheirNamesToNewSlots) {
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

// A match lists its properties in the order its variable map places them,
// the internal cells taking their places in it whether or not they hold
// anything yet: here "index" has the home of the prototype slot's cell and
// is moved on past it, ahead of "input".
TEST_F(RegExpTest, ExecResultsListTheirPropertiesInMapOrder) {
    const int32_t base = (Variable_InstanceNameCount() + 7) / 8 * 8 + 8;
    AddVariableName("index", VARIABLE_SCOPE_INSTANCE, base + 6);
    AddVariableName("input", VARIABLE_SCOPE_INSTANCE, base + 7);
    const RValue found = Exec(Re("(b)(x)?"), "abc");
    ForInIterator* loop = ForInIterator_New(found.pObj, 0, false, false);
    std::string keys;
    for (std::string key; ForInIterator_Next(loop, &key);) keys += key + ",";
    ForInIterator_Free(loop);
    EXPECT_EQ(keys, "index,input,length,0,1,2,");
    EXPECT_EQ(Own(found, "index"), "1.000000");
    EXPECT_EQ(Own(found, "input"), "abc");
}

// A lastIndex made read-only is no longer written through its kept slot:
// the match's write of it fails with a TypeError (its throw flag is set),
// the failed search's write is ignored.
TEST_F(RegExpTest, AReadOnlyLastIndexIsNotWritten) {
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
    // A replace writes it after each match too, global or not; with no
    // match it only writes 0, which is ignored.
    for (const char* flags : {"g", ""}) {
        const RValue q = Re("b", flags);
        RValue* last = q.pObj->FindVarByName("lastIndex");
        ASSERT_NE(last, nullptr);
        *last = RValue::Real(7);
        last->flags = 0;
        EXPECT_EQ(CallText("xyz", "replace", {q, Str("-")}), "xyz") << flags;
        EXPECT_FALSE(JSRuntime.exceptionRaised) << flags;
        Call("abcb", "replace", {q, Str("-")});
        EXPECT_TRUE(Threw("TypeError", "NoMessage")) << flags;
        EXPECT_EQ(Property(q, "lastIndex").val, 7) << flags;
    }
}

TEST_F(RegExpTest, OffsetsCountBytes) {
    EXPECT_EQ(Elements(Exec(Re("\xC3\xA9"), "x\xC3\xA9")), (Texts{"\xC3\xA9"}));
    EXPECT_EQ(CallNumber("x\xC3\xA9", "search", {Re("\xC3\xA9")}), 1);
    EXPECT_EQ(CallNumber("\xC3\xA9x", "search", {Re("x")}), 2);
    EXPECT_EQ(CallNumber("abc", "search", {Re("z")}), -1);
    // search starts at 0 whatever "lastIndex" holds, and leaves it as it is.
    const RValue g = Re("b", "g");
    Exec(g, "abcb");
    EXPECT_EQ(CallNumber("abcb", "search", {g}), 1);
    EXPECT_EQ(Property(g, "lastIndex").val, 2);
    // A non-RegExp argument is made into one.  S15.5.4.12_A1_T1 style.
    EXPECT_EQ(CallNumber("test string", "search", {Str("string")}), 5);
    EXPECT_EQ(CallNumber("ab(c", "search", {Str("(")}), -1);  // an invalid pattern throws
    EXPECT_TRUE(Threw("SyntaxError", "missing )"));
}

TEST_F(RegExpTest, MatchCollectsEveryMatch) {
    EXPECT_EQ(Elements(Call("aaa", "match", {Re("a*?", "g")})), (Texts{"", "", "", ""}));
    // S15.5.4.10_A2_T1 style.
    EXPECT_EQ(Elements(Call("343443444", "match", {Re("34", "g")})), (Texts{"34", "34", "34"}));
    EXPECT_EQ(Call("abc", "match", {Re("x", "g")}).Kind(), VALUE_NULL);
    const RValue first = Call("xaby", "match", {Re("a(b)")});
    EXPECT_EQ(Elements(first), (Texts{"ab", "b"}));
    EXPECT_EQ(Property(first, "index").val, 1);
    EXPECT_EQ(Elements(Call("A1b2", "match", {Str("\\d")})), (Texts{"1"}));
}

RValue g_args[16];
int g_argCount = 0;

void RememberReplacerArguments(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    g_argCount = argc;
    for (int i = 0; i < argc && i < 16; ++i) g_args[i] = args[i];
    r = RValue::Real(argc > 0 && args[0].Kind() == VALUE_STRING ? 1.5 : 3);
}
void ReturnThree(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r = RValue::Real(3);
}
void SwapGroups(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    r = RValue::Text((std::string(args[2].pString->Text()) + args[1].pString->Text()).c_str());
}

TEST_F(RegExpTest, ReplaceTemplates) {
    const struct {
        const char* s;
        const char* pattern;
        const char* flags;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"abc", "x", "g", "y", "abc"},
        {"abc", "x", "", "y", "abc"},
        {"abc", "(b)", "", "[$1$1]", "a[bb]c"},
        {"abc", "b", "", "$0", "abc"},
        {"abc", "b", "", "$5", "ac"},
        {"abc", "b", "", "$", "a$c"},
        {"abc", "b", "", "$x", "a$xc"},
        {"abc", "(b)(c)", "", "$11", "ab1"},  // two groups: $1 then "1"
        {"abc", "x*", "g", "-", "-a-b-c-"},
        {"aaa", "a*", "g", "-", "--"},
        // S15.5.4.11_A2_T1 … _T5: global replacement patterns.
        {"She sells seashells by the seashore.", "sh", "g", "sch", "She sells seaschells by the seaschore."},
        {"She sells seashells by the seashore.", "sh", "g", "$$sch", "She sells sea$schells by the sea$schore."},
        {"She sells seashells by the seashore.", "sh", "g", "$&sch", "She sells seashschells by the seashschore."},
        {"She sells seashells by the seashore.", "sh", "g", "$`sch",
         "She sells seaShe sells seaschells by the seaShe sells seashells by the seaschore."},
        {"She sells seashells by the seashore.", "sh", "g", "$'sch",
         "She sells seaells by the seashore.schells by the seaore.schore."},
        // S15.5.4.11_A2_T6: the same without g replaces the first only.
        {"She sells seashells by the seashore.", "sh", "", "sch", "She sells seaschells by the seashore."},
        // S15.5.4.11_A3_T1
        {"uid=31", "(uid=)(\\d+)", "", "$1115", "uid=115"},
        // S15.5.4.11_A5_T1: a back reference.
        {"aaaaaaaaaa,aaaaaaaaaaaaaaa", "^(a+)\\1*,\\1+$", "", "$1", "aaaaa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallText(c.s, "replace", {Re(c.pattern, c.flags), Str(c.replacement)}), c.expected)
            << c.s << " /" << c.pattern << "/" << c.flags << " " << c.replacement;
    }
    // Eleven groups: $11 is group 11.
    const RValue eleven = Re("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)");
    EXPECT_EQ(CallText("abcdefghijk", "replace", {eleven, Str("$11$10-$1")}), "kj-a");
    // A number as template is written in the runner's text form.
    EXPECT_EQ(CallText("abc", "replace", {Re("b"), Real(1.5)}), "a1.50c");
}

TEST_F(RegExpTest, ReplaceFunctions) {
    CScriptRef* remember = JS_CreateNativeFunction(RememberReplacerArguments, 0, false);
    EXPECT_EQ(CallText("xaby", "replace", {Re("a(b)(z)?"), Obj(remember)}), "x1.50y");
    ASSERT_EQ(g_argCount, 4);  // the pairs up to the last that took part, position, subject
    EXPECT_EQ(Text(g_args[0]), "ab");
    EXPECT_EQ(Text(g_args[1]), "b");
    EXPECT_EQ(g_args[2].val, 1);
    EXPECT_EQ(Text(g_args[3]), "xaby");
    for (RValue& v : g_args) v.ReleaseAndClear();
    EXPECT_EQ(CallText("aXa", "replace", {Re("a", "g"), Obj(JS_CreateNativeFunction(ReturnThree, 0, false))}), "3X3");
    // S15.5.4.11_A4_T1 style: the function reorders the groups.
    EXPECT_EQ(CallText("abc12 def34", "replace",
                       {Re("([a-z]+)([0-9]+)"), Obj(JS_CreateNativeFunction(SwapGroups, 0, false))}),
              "12abc def34");
    EXPECT_EQ(CallText("abc12 def34", "replace",
                       {Re("([a-z]+)([0-9]+)", "g"), Obj(JS_CreateNativeFunction(SwapGroups, 0, false))}),
              "12abc 34def");
}

TEST_F(RegExpTest, GlobalReplaceReplacesEveryMatch) {
    // Far more matches than a fixed record table would keep.
    const std::string many(5000, 'a');
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "bc";
    EXPECT_EQ(CallText(many.c_str(), "replace", {Re("a", "g"), Str("bc")}), expected);
    const RValue g = Re("a", "g");
    CallText("aa", "replace", {g, Str("b")});
    EXPECT_EQ(Property(g, "lastIndex").val, 0);
}

TEST_F(RegExpTest, SplitWithARegExp) {
    const struct {
        const char* s;
        const char* pattern;
        std::vector<RValue> limit;
        Texts expected;
    } cases[] = {
        {"a,b", "(,)", {}, {"a", ",", "b"}},
        {"", "x", {}, {""}},
        {"", "x*", {}, {}},
        {"ab", "b", {}, {"a", ""}},
        {"abc", "", {}, {"a", "b", "c"}},
        {"a1b2c3", "\\d", {Real(2)}, {"a", "b"}},
        {"a1b2c3", "(\\d)", {Real(3)}, {"a", "1", "b"}},
        {"a1b2c3", "(\\d)", {Real(2)}, {"a", "1"}},  // the limit counts groups too
        {"a,b", ",", {Real(0)}, {}},
        // S15.5.4.14_A2_T37 style.
        {"hello", "l", {}, {"he", "", "o"}},
        // The ES5 example; groups that did not take part give "".
        {"A<B>bold</B>and<CODE>coded</CODE>", "<(\\/)?([^<>]+)>", {},
         {"A", "", "B", "bold", "/", "B", "and", "", "CODE", "coded", "/", "CODE", ""}},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args{Re(c.pattern)};
        for (const RValue& l : c.limit) args.push_back(l);
        const RValue s = Str(c.s);
        RValue f = Property(Obj(JSRuntime.stringPrototype), "split");
        RValue r;
        JS_CallValue(JS_NewStringWrapper(&s), &r, &f, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(Elements(r), c.expected) << c.s << " /" << c.pattern << "/";
    }
}

TEST_F(RegExpTest, PatternsWithManyGroupsReportEveryGroup) {
    // 40 groups: more than a 100-integer offset vector holds.
    std::string pattern, subject;
    for (int i = 0; i < 40; ++i) {
        pattern += "(.)";
        subject += static_cast<char>('A' + i % 26);
    }
    const RValue a = Exec(Re(pattern.c_str()), subject.c_str());
    const Texts elements = Elements(a);
    ASSERT_EQ(elements.size(), 41u);
    EXPECT_EQ(elements[40], std::string(1, static_cast<char>('A' + 39 % 26)));
    EXPECT_EQ(CallText(subject.c_str(), "replace", {Re(pattern.c_str()), Str("$39")}), std::string(1, 'A' + 38 % 26));
    EXPECT_EQ(CallNumber(subject.c_str(), "search", {Re(pattern.c_str())}), 0);
    EXPECT_EQ(CallOn(Re(pattern.c_str()).pObj, "test", {Str(subject.c_str())}).val, 1);
    EXPECT_EQ(Elements(Call(subject.c_str(), "split", {Re(pattern.c_str())})).size(), 42u);
}

TEST_F(RegExpTest, DeepBacktrackingFailsInsteadOfOverflowingTheStack) {
    // Each repetition of the group is a level of PCRE's recursion on the C
    // stack: 200,000 of them would need about 100 MB of stack.
    const std::string letters(200000, 'a');
    EXPECT_EQ(Exec(Re("(a|b)*c"), letters.c_str()).Kind(), VALUE_NULL);
    EXPECT_EQ(CallText(letters.c_str(), "replace", {Re("(a|b)*c", "g"), Str("x")}), letters);
    EXPECT_EQ(CallNumber(letters.c_str(), "search", {Re("(a|b)*c")}), -1);
    // A short text still matches.
    EXPECT_EQ(Elements(Exec(Re("(a|b)*c"), "ababc")), (Texts{"ababc", "b"}));
}

// The peak resident size of the process in KiB.
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// "$`" on each of 100,000 matches, or "$`$'" on every empty match, asks for
// several gigabytes: the result's length is counted first and a result past
// the largest string is a RangeError before any of it is built (the peak
// size of the process shows nothing was).
TEST_F(RegExpTest, AGlobalReplaceWhoseResultWouldOutgrowAStringIsARangeError) {
    const std::string xs(100000, 'x');
    struct Case {
        const char* pattern;
        const char* replacement;
    } cases[] = {{"x", "$`"}, {"(?:)", "$`$'"}, {"x", "$'$'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        const long before = PeakKiB();
        const RValue r = Call(xs.c_str(), "replace", {Re(c.pattern, "g"), Str(c.replacement)});
        EXPECT_EQ(r.Kind(), VALUE_UNSET);
        EXPECT_EQ(PendingName(), "RangeError");
        EXPECT_LT(PeakKiB() - before, 256 * 1024);
        JSRuntime.pendingException.ReleaseAndClear();
    }
    // A large result below the bound is built as ever: 2,000 matches of "$`"
    // make 2 MB.
    const std::string some(2000, 'x');
    EXPECT_EQ(CallText(some.c_str(), "replace", {Re("x", "g"), Str("$`")}).size(),
              1999u * 2000u / 2u);
}

// /(a+)+c|a/ backtracks over the rest of the subject at every match: each
// exec stays within PCRE's own limit, but a global operation runs one per
// letter. The operation as a whole has a budget and ends in a RangeError,
// while ordinary global work on a long subject stays well inside it.
TEST_F(RegExpTest, AGlobalOperationsWholeWorkIsBounded) {
    const std::string as(20000, 'a');
    auto refused = [](const RValue&) {
        const bool range = JSRuntime.exceptionRaised && PendingName() == "RangeError";
        JSRuntime.pendingException.ReleaseAndClear();
        JSRuntime.exceptionRaised = false;
        return range;
    };
    EXPECT_TRUE(refused(Call(as.c_str(), "replace", {Re("(a+)+c|a", "g"), Str("b")})));
    EXPECT_TRUE(refused(Call(as.c_str(), "match", {Re("(a+)+c|a", "g")})));
    EXPECT_TRUE(refused(Call(as.c_str(), "split", {Re("(a+)+c|a", "g")})));
    // One exec of it alone keeps PCRE's limit only.
    const std::string short_as(12, 'a');
    EXPECT_EQ(CallText(short_as.c_str(), "replace", {Re("(a+)+c|a", "g"), Str("b")}), "bbbbbbbbbbbb");
    // A match at every one of 300,000 bytes, and a split at each.
    const std::string xs(300000, 'x');
    EXPECT_EQ(CallText(xs.c_str(), "replace", {Re("x", "g"), Str("y")}), std::string(300000, 'y'));
    const RValue pieces = Call(xs.c_str(), "split", {Re("x", "g")});
    EXPECT_EQ(pieces.Kind(), VALUE_OBJECT);
    EXPECT_FALSE(JSRuntime.exceptionRaised);
}

TEST_F(RegExpTest, ThePrototypeHasNoPatternAndMatchesNothing) {
    const RValue p = Obj(JSRuntime.regExpPrototype);
    // The debug console prints once switched on.
    auto& debug = static_cast<DummyConsole&>(DebugConsole);
    const bool wasOn = debug.Enabled();
    debug.Enable(true);
    const std::string printed = Logged([&] { EXPECT_EQ(CallOn(p.pObj, "test", {Str("abc")}).val, 0); });
    debug.Enable(wasOn);
    EXPECT_EQ(printed, "PCRE_ERROR_NULL error\n");
    EXPECT_EQ(CallOn(p.pObj, "exec", {Str("abc")}).Kind(), VALUE_NULL);
    RValue own;
    JS_GetOwnPropertyViaHook(p.pObj, &own, "constructor");
    EXPECT_EQ(own.flags, 0u);
    own.SetCleared();
}

}  // namespace
