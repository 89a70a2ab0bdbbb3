// Date: the calendar arithmetic seen through the constructor, Date.UTC and
// toISOString, the text Date.parse reads, the clock, and the members that
// answer as unimplemented. Every field is UTC, so nothing here depends on the
// machine's time zone.
//
// Cases transcribed from the ES5 conformance suite (test262, ES5 ids) name
// their case. Where this runtime differs from ES5 on purpose:
//   - only toISOString of Date.prototype is implemented; every other member
//     (getters, setters, valueOf, toString …) throws ReferenceError
//     "unimplemented function", so Date called as a function throws it too;
//   - component arguments are UTC, and are floored rather than truncated;
//   - Date.UTC() with no argument is the start of 1900, not NaN;
//   - one real argument is kept unclipped (toISOString refuses it later);
//   - Date.parse reads only the extended ISO form and gives 0, not NaN, for
//     other text;
//   - toISOString of an object without a time value throws RangeError, not
//     TypeError.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_lib_date.h"
#include "engine/objrt/js_lib_date_time.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_frame.h"
#include "platform/clock.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class DateTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        m_toNumber = ScriptObjects.toNumber;
        ScriptObjects.toNumber = JS_ToNumber;
        JSRuntime.global = JS_NewObject();
        JS_InitDate();
    }
    void TearDown() override {
        ScriptObjects.toNumber = m_toNumber;
        Engine_SetClock(nullptr);
        ObjrtTest::TearDown();
    }

    static std::vector<RValue> Reals(std::initializer_list<double> values) {
        std::vector<RValue> args;
        for (double v : values) args.push_back(RValue::Real(v));
        return args;
    }
    static double TimeOf(const RValue& date) {
        const RValue* cell = date.pObj->FindVarByName("[[PrimitiveValue]]");
        return cell && cell->Kind() == VALUE_REAL ? cell->val : -12345;
    }
    static RValue Construct(std::vector<RValue> args) {
        RValue result;
        JS_DateConstruct(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    static double Utc(std::vector<RValue> args) {
        RValue result;
        JS_DateUTC(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.val;
    }
    static double Parse(const char* text) {
        RValue arg = Str(text);
        RValue result;
        JS_DateParse(result, nullptr, nullptr, 1, &arg);
        return result.val;
    }
    // toISOString with this = the object; "RangeError" when it throws one.
    static std::string Iso(ZKObjectBase* self) {
        RValue result;
        JSRuntime.pendingException.ReleaseAndClear();
        JS_DateToISOString(result, reinterpret_cast<CInstance*>(self), nullptr, 0, nullptr);
        if (JSRuntime.pendingException.Kind() == VALUE_OBJECT) return PendingName();
        return Text(result);
    }
    static std::string IsoOfTime(double t) { return Iso(JS_NewDateObject(t)); }

    int (*m_toNumber)(RValue*, const RValue*) = nullptr;
};

TEST_F(DateTest, ComponentsMakeTheDateTheyName) {
    const struct {
        std::vector<double> components;
        const char* iso;
    } cases[] = {
        {{2020, 0, 1}, "2020-01-01T00:00:00.000Z"},
        {{99, 11, 31}, "1999-12-31T00:00:00.000Z"},  // two-digit year
        {{0, 0, 1}, "1900-01-01T00:00:00.000Z"},
        {{100, 0, 1}, "0100-01-01T00:00:00.000Z"},
        {{2020, 2, 1}, "2020-03-01T00:00:00.000Z"},  // the leap day counts
        {{2020, 1, 29}, "2020-02-29T00:00:00.000Z"},
        {{1900, 1, 29}, "1900-03-01T00:00:00.000Z"},  // 1900 is not a leap year
        {{2000, 1, 29}, "2000-02-29T00:00:00.000Z"},  // 2000 is
        {{2020, 12, 1}, "2021-01-01T00:00:00.000Z"},
        {{2020, -1, 1}, "2019-12-01T00:00:00.000Z"},
        {{2020, 10, 1}, "2020-11-01T00:00:00.000Z"},
        {{2021, 10, 30}, "2021-11-30T00:00:00.000Z"},
        {{2020, 0, 0}, "2019-12-31T00:00:00.000Z"},
        {{2020, 0, 1, 25, 61, 61, 1001}, "2020-01-02T02:02:02.001Z"},
        {{2020, 0, 1.9, 1.9}, "2020-01-01T01:00:00.000Z"},  // parts are floored
        {{2020, 0, 1, 0, 0, 0, -1}, "2019-12-31T23:59:59.999Z"},
        {{1969, 11, 31, 23, 59, 59, 999}, "1969-12-31T23:59:59.999Z"},
        {{-1, 0, 1}, "-000001-01-01T00:00:00.000Z"},
        {{10000, 0, 1}, "+010000-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double v : c.components) args.push_back(RValue::Real(v));
        const RValue date = Construct(args);
        ASSERT_EQ(date.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Iso(date.pObj), c.iso) << c.components[0] << " " << c.components[1] << " " << c.components[2];
    }
}

TEST_F(DateTest, TimeValuesPrintAsUtcText) {
    const struct {
        double t;
        const char* iso;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},  // fields within their unit before 1970
        {-86400000, "1969-12-31T00:00:00.000Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {1604188800000, "2020-11-01T00:00:00.000Z"},
        {1604188799999, "2020-10-31T23:59:59.999Z"},
        {1e12 + 0.75, "2001-09-09T01:46:40.000Z"},
        {-62198755200000, "-000001-01-01T00:00:00.000Z"},
        {-62167219200000, "0000-01-01T00:00:00.000Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
        // test262 15.9.5.43-0-14 / -0-16: the two ends of the range print.
        {8.64e15, "+275760-09-13T00:00:00.000Z"},
        {-8.64e15, "-271821-04-20T00:00:00.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsoOfTime(c.t), c.iso) << c.t;
}

TEST_F(DateTest, ArithmeticFollowsTheGregorianCycle) {
    // Every day of 400 years: the fields of each day's start make that day
    // again, and the dates run on without a gap.
    const double kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double day = JSDate_DayFromYear(1600);
    for (double year = 1600; year < 2000; ++year) {
        for (int month = 0; month < 12; ++month) {
            double date = 1;
            for (;; ++date) {
                const double t = day * JS_MS_PER_DAY;
                if (JSDate_MonthFromTime(t) != month) break;
                ASSERT_EQ(JSDate_YearFromTime(t), year);
                ASSERT_EQ(JSDate_DateFromTime(t), date);
                ASSERT_EQ(JSDate_MakeDay(year, month, date), day);
                ++day;
            }
            const bool leapFebruary = month == 1 && JSDate_DaysInYear(year) == 366;
            ASSERT_EQ(date - 1, kMonthLength[month] + (leapFebruary ? 1 : 0)) << year << " " << month;
        }
    }
    EXPECT_EQ(day, JSDate_DayFromYear(2000));
    EXPECT_EQ(JSDate_DaysInYear(1900), 365);
    EXPECT_EQ(JSDate_DaysInYear(2000), 366);
    EXPECT_EQ(JSDate_DaysInYear(2024), 366);
    EXPECT_EQ(JSDate_DaysInYear(2023), 365);
    EXPECT_TRUE(std::isnan(JSDate_MakeTime(0, NAN, 0, 0)));
    EXPECT_TRUE(std::isnan(JSDate_MakeDay(2020, INFINITY, 1)));
    EXPECT_TRUE(std::isnan(JSDate_MakeDate(NAN, 0)));
}

TEST_F(DateTest, TimeValuesBeyondTheRangeAreNaN) {
    EXPECT_EQ(Utc(Reals({1970, 0, 1})), 0);
    EXPECT_EQ(Utc(Reals({2020, 10, 1})), 1604188800000.0);
    EXPECT_TRUE(std::isnan(Utc(Reals({1970, NAN}))));
    EXPECT_EQ(Utc(Reals({275760, 8, 13})), 8.64e15);
    EXPECT_TRUE(std::isnan(Utc(Reals({275760, 8, 13, 0, 0, 0, 1}))));
    EXPECT_EQ(Utc(Reals({-271821, 3, 20})), -8.64e15);
    EXPECT_TRUE(std::isnan(Utc(Reals({-271821, 3, 19, 23, 59, 59, 999}))));
    EXPECT_TRUE(std::isnan(Utc(Reals({1e300, 0}))));
    EXPECT_EQ(Utc(Reals({99})), Utc(Reals({1999, 0})));
    EXPECT_EQ(Utc({}), -2208988800000.0);  // no year: 0, which is 1900

    // test262 15.9.5.43-0-13: one millisecond past the largest date.
    EXPECT_TRUE(std::isnan(TimeOf(Construct(Reals({1970, 0, 100000001, 0, 0, 0, 1})))));
    EXPECT_EQ(TimeOf(Construct(Reals({1970, 0, 100000001, 0, 0, 0, 0}))), 8.64e15);
    // test262 15.9.5.43-0-15: one millisecond before the smallest.
    EXPECT_TRUE(std::isnan(TimeOf(Construct(Reals({1970, 0, -99999999, 0, 0, 0, -1})))));
    EXPECT_EQ(TimeOf(Construct(Reals({1970, 0, -99999999, 0, 0, 0, 0}))), -8.64e15);
}

TEST_F(DateTest, ToISOStringRefusesWhatHasNoDate) {
    EXPECT_EQ(IsoOfTime(NAN), "RangeError");
    EXPECT_EQ(IsoOfTime(INFINITY), "RangeError");
    EXPECT_EQ(IsoOfTime(8.64e15 + 1), "RangeError");
    EXPECT_EQ(IsoOfTime(1e300), "RangeError");
    EXPECT_EQ(Iso(JS_NewObject()), "RangeError");
    EXPECT_EQ(Iso(nullptr), "RangeError");
    // The class is not tested: a Number wrapper's value is a time value.
    EXPECT_EQ(Iso(JS_NewNumberWrapper(1000)), "1970-01-01T00:00:01.000Z");
    // One real argument is kept as it is (not clipped), then refused here.
    const RValue far = Construct(Reals({8.64e15 + 1}));
    EXPECT_EQ(TimeOf(far), 8.64e15 + 1);
    EXPECT_EQ(Iso(far.pObj), "RangeError");
}

TEST_F(DateTest, ParseReadsTheIsoFormFieldByField) {
    const double hour = JS_MS_PER_HOUR;
    const double base = Utc(Reals({2000, 0, 1}));
    const struct {
        const char* text;
        double t;
    } cases[] = {
        {"2000-01-01T00:00:00.000Z", base},
        {"2000-01-01T00:00:00.000+01:00", base - hour},
        {"2000-01-01T00:00:00.000-01:30", base + 1.5 * hour},
        {"2000-01-01T00:00:00.000+02", base - 2 * hour},  // minutes of the offset missing
        {"2000-01-01T00:00:00+01:00", base},              // no milliseconds: no offset
        {"2000-01-01T12:34:56.789", base + 12 * hour + 34 * 60000 + 56789},
        {"2000-02", Utc(Reals({2000, 1}))},
        {"2000-02-30", Utc(Reals({2000, 2, 1}))},  // days roll over
        {"2000-13-01", Utc(Reals({2001, 0, 1}))},
        {"2000", base},
        {"2000-1-05", base},           // a one-digit month ends the reading
        {"2000-01-01 10:00", base},    // so does a space for "T"
        {"2000-01-01T1", base},
        {"0000-01-01", -62167219200000},
        {"99", 0},  // fewer than four digits: 1970
        {"abc", 0},
        {"", 0},
        {"+002000-01-01", 0},
        {"\xd9\xa2" "000", 0},  // a non-ASCII digit is not a digit
        // test262 15.9.1.15-1: absent optional fields take their defaults.
        {"1970", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.t) << c.text;
    EXPECT_EQ(JSDate_Parse(nullptr), 0);
    RValue none;
    JS_DateParse(none, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(none.val, 0);
    // A string argument of the constructor is parsed.
    RValue text = Str("2000-01-01T00:00:00.000+01:00");
    EXPECT_EQ(TimeOf(Construct({text})), base - hour);
}

TEST_F(DateTest, TheClockGivesWholeSeconds) {
    Engine_SetClock(std::make_unique<VirtualClock>(1577836800123456LL));
    RValue now;
    JS_DateNow(now, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(now.val, 1577836800000.0);
    EXPECT_EQ(std::fmod(now.val, 1000), 0);
    EXPECT_EQ(TimeOf(Construct({})), 1577836800000.0);
    EXPECT_EQ(Iso(Construct({}).pObj), "2020-01-01T00:00:00.000Z");
}

void ThrowingValueOf(RValue&, CInstance*, CInstance*, int, RValue*) {
    JS_ThrowTypeError("valueOf threw");
}

TEST_F(DateTest, AComponentThatThrowsLeavesTimeZero) {
    ZKObjectBase* o = JS_NewObject();
    Method(o, "valueOf", ThrowingValueOf);
    std::vector<RValue> args = Reals({2020, 0});
    args[1] = Obj(o);
    const RValue date = Construct(args);
    EXPECT_EQ(PendingMessage(), "valueOf threw");
    EXPECT_EQ(TimeOf(date), 0);
}

TEST_F(DateTest, TheMembersAndTheirAttributes) {
    RValue date;
    JS_GetOwnPropertyViaHook(JSRuntime.global, &date, "Date");
    ASSERT_EQ(date.Kind(), VALUE_OBJECT);
    EXPECT_EQ(date.flags, 0u);
    auto own = [](ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(o, &v, name);
        return v;
    };
    auto length = [&](const RValue& f) { return own(f.pObj, "length").val; };
    EXPECT_EQ(length(date), 7);  // test262 15.9.4: the length of Date is 7
    // test262 15.9.4.4-0-2: Date.now takes no parameters.
    for (const auto& [name, n] : {std::pair<const char*, double>{"now", 0}, {"UTC", 7}, {"parse", 0}}) {
        const RValue f = own(date.pObj, name);
        ASSERT_TRUE(JS_IsCallable(&f)) << name;
        EXPECT_EQ(f.flags, 0u) << name;
        EXPECT_EQ(length(f), n) << name;
    }
    ZKObjectBase* prototype = JSRuntime.datePrototype;
    EXPECT_EQ(JS_PrototypeSlotObject(date.pObj), prototype);
    EXPECT_EQ(JS_PrototypeSlot(date.pObj)->flags, 6u);
    EXPECT_STREQ(prototype->m_ClassName, "Date");
    EXPECT_EQ(own(prototype, "constructor").pObj, date.pObj);
    EXPECT_EQ(own(prototype, "constructor").flags, 0u);

    // The golden list of Date.prototype, in order: 42 members that throw
    // and toISOString (test262 15.9.5.43-0-1, -0-2: a function of no
    // parameters).
    const std::vector<std::string> expected = {
        "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString",
        "toLocaleTimeString", "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth",
        "getUTCMonth", "getDate", "getUTCDate", "getDay", "getUTCDay", "getHours", "getUTCHours",
        "getMinutes", "getUTCMinutes", "getSeconds", "getUTCSeconds", "getMilliseconds",
        "getUTCMilliseconds", "getTimezoneOffset", "setTime", "setMilliseconds", "setUTCMilliseconds",
        "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes", "setHours", "setUTCHours",
        "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear", "setUTCFullYear",
        "toUTCString", "toISOString", "toJSON"};
    std::vector<std::string> names;
    const CVariableMap* map = prototype->m_VarMap;
    for (int32_t i = 0; i < map->Capacity(); ++i) {
        const auto& e = map->Entries()[i];
        if (e.hash == 0 || e.key < 0) continue;
        const std::string name = Variable_InstanceSlotName(e.key);
        if (name != "constructor") names.push_back(name);
    }
    std::vector<std::string> sortedNames = names, sortedExpected = expected;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedNames, sortedExpected);

    const RValue dateObject = Construct(Reals({2020, 0}));
    for (const std::string& name : expected) {
        const RValue f = own(prototype, name.c_str());
        ASSERT_TRUE(JS_IsCallable(&f)) << name;
        EXPECT_EQ(f.flags, 6u) << name;
        EXPECT_EQ(length(f), 0) << name;
        if (name == "toISOString") continue;
        JSRuntime.pendingException.ReleaseAndClear();
        RValue result;
        JS_CallValue(dateObject.pObj, &result, &f, 0, nullptr);
        EXPECT_EQ(PendingName(), "ReferenceError") << name;
        EXPECT_EQ(PendingMessage(), "unimplemented function") << name;
    }
}

TEST_F(DateTest, CalledAsAFunctionItEndsInTheUnimplementedToString) {
    RValue result;
    JSHandlerSearch.find = [] { return true; };  // as if a try block were open
    JS_DateCall(result, nullptr, nullptr, 0, nullptr);
    JSHandlerSearch.find = nullptr;
    EXPECT_TRUE(VMState.unwinding);
    VMState.unwinding = false;
    EXPECT_EQ(PendingName(), "ReferenceError");
    EXPECT_EQ(PendingMessage(), "unimplemented function");
}

}  // namespace

namespace {

// Date and JSON in the environment the runner builds.
class DateJsonEnvironmentTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        JS_InitGlobalEnvironment();
    }
    void TearDown() override {
        ZKObjectBase::Release(g_pGlobal);
        g_pGlobal = nullptr;
        ObjrtTest::TearDown();
    }
};

TEST_F(DateJsonEnvironmentTest, BoundHiddenAndChainedToTheStandardPrototypes) {
    for (const char* name : {"Date", "JSON"}) {
        RValue v;
        JS_GetOwnPropertyViaHook(JSRuntime.global, &v, name);
        ASSERT_EQ(v.Kind(), VALUE_OBJECT) << name;
        EXPECT_EQ(v.flags, 0u) << name;
        ZKObjectBase* o = v.pObj;
        EXPECT_EQ(o->m_Prototype, std::string(name) == "Date" ? JSRuntime.functionPrototype : JSRuntime.objectPrototype)
            << name;
    }
    EXPECT_EQ(JSRuntime.datePrototype->m_Prototype, JSRuntime.objectPrototype);
    RValue iso;
    JS_GetOwnPropertyViaHook(JSRuntime.datePrototype, &iso, "toISOString");
    ASSERT_EQ(iso.Kind(), VALUE_OBJECT);
    EXPECT_EQ(iso.pObj->m_Prototype, JSRuntime.functionPrototype);
}

}  // namespace
