// The Math family's kind tests and arrays: whole-kind-word tests, typeof,
// in-place writes that every sharer sees, the messages of misuse, flat
// indices of the 2-D forms beyond the 32-bit range or below 0 (refused, never
// written), array_create's rows and its refused huge sizes, and array_copy
// within one array.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/ref_array.h"
#include "engine/support/ds_values.h"
#include "tests/common/math_builtins_fixture.h"

namespace {

using MathArrays = MathBuiltinsTest;

// The numbers become one row, row 0, of real values. An empty list gives an array without any row
// rather than one empty row.
RValue ArrayOfNumbers(std::vector<double> numbers) {
    std::vector<RValue> items;
    for (double d : numbers) items.push_back(N(d));
    return ArrayValueOf(items);
}

// Rows joined by "|", elements by ","; "" without rows.
std::string Rows(const RValue& a) {
    // The kind is tested before the array pointer is read, so a value that is no array gives ""
    // just as an array without rows does. A row of length 0 still gets its separator: rows {1} and
    // {} give "1|".
    std::string text;
    for (int32_t r = 0; a.IsArray() && r < a.pArray->m_RowCount; ++r) {
        if (r > 0) text += "|";
        const ArrayRow& row = a.pArray->m_Rows[r];
        for (int32_t c = 0; c < row.m_Length; ++c)
            text.append(c > 0 ? "," : "").append(ResultText(row.m_Elements[c]));
    }
    return text;
}

// Calls through the call by index: the built-in borrows the argument values
// as compiled code passes them.
RValue ArrayCall(const char* name, std::vector<RValue> args) {
    // The argument vector holds copies of the values, but a copied array value shares its array.
    // That is why writes made by the built-in can be checked through the caller's own value
    // afterwards.
    return CallBuiltinAs(nullptr, nullptr, name, std::move(args));
}

// The three tables run in parallel: entry k of each names the same kind, so a new kind needs an
// entry at the same place in all of them. Every kind is put to every test, which also proves that
// the ten other tests answer 0.
TEST_F(MathArrays, KindTestsCompareTheWholeKindWord) {
    const char* tests[] = {"is_real",   "is_string",    "is_array", "is_ptr",
                           "is_vec3",   "is_undefined", "is_int32", "is_vec4",
                           "is_matrix", "is_int64",     "is_bool"};
    const uint32_t kinds[] = {VALUE_REAL,  VALUE_STRING,    VALUE_ARRAY, VALUE_PTR,
                              VALUE_VEC3,  VALUE_UNDEFINED, VALUE_INT32, VALUE_VEC4,
                              VALUE_VEC44, VALUE_INT64,     VALUE_BOOL};
    const char* names[] = {"number", "string", "array", "ptr",   "vec3", "undefined",
                           "int32",  "vec4",   "vec44", "int64", "bool"};
    for (size_t k = 0; k < std::size(kinds); ++k) {
        // Only the kind word is set and no matching payload is made, so the tests and typeof have
        // to answer from that word alone.
        RValue v;
        v.kind = kinds[k];
        for (size_t t = 0; t < std::size(tests); ++t)
            EXPECT_EQ(Number(tests[t], {v}), t == k ? 1 : 0) << tests[t] << " of kind " << kinds[k];
        EXPECT_EQ(Text("typeof", {v}), names[k]);
    }
    // A mark above the kind bits: of no kind to the tests, a number to typeof.
    RValue marked = N(3);
    marked.kind |= DS_MARK_LIST;
    EXPECT_EQ(Number("is_real", {marked}), 0);
    EXPECT_EQ(Text("typeof", {marked}), "number");
    // These kinds have no test in the table above, so only their typeof names are checked.
    const struct {
        uint32_t kind;
        const char* name;
    } others[] = {{VALUE_NULL, "null"}, {VALUE_ACCESSOR, "accessor"}, {VALUE_ITERATOR, "iterator"}};
    for (const auto& o : others) {
        RValue v;
        v.kind = o.kind;
        EXPECT_EQ(Text("typeof", {v}), o.name);
    }
}

// An array value whose kind word carries a mark above the kind bits.
RValue Marked(const RValue& array) {
    // The copy shares the array with the original, and the added bit leaves the kind bits as they
    // were. Differences in a result therefore come from the mark alone.
    RValue marked = array;
    marked.kind |= DS_MARK_LIST;
    return marked;
}

TEST_F(MathArrays, LengthsAndHeights) {
    const RValue a = ArrayOfNumbers({1, 2, 3});
    // These want a kind word of exactly an array.
    EXPECT_EQ(Number("array_length_1d", {Marked(a)}), 0);
    EXPECT_EQ(Number("array_length_2d", {Marked(a), N(0)}), 0);
    EXPECT_EQ(Number("array_height_2d", {Marked(a)}), 0);
    EXPECT_EQ(ArrayCall("array_get", {Marked(a), N(0)}).kind,
              static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Number("array_length_1d", {a}), 3);
    EXPECT_EQ(Number("array_length_2d", {a, N(0)}), 3);
    // Rows count from 0 and this array has only row 0, so row 1 is as absent as row -1; both have
    // length 0.
    EXPECT_EQ(Number("array_length_2d", {a, N(1)}), 0);
    EXPECT_EQ(Number("array_length_2d", {a, N(-1)}), 0);
    EXPECT_EQ(Number("array_height_2d", {a}), 1);
    EXPECT_EQ(Number("array_height_2d", {a, N(0)}), 0);  // not exactly one argument
    EXPECT_EQ(Number("array_height_2d", {N(5)}), 0);
    EXPECT_EQ(Number("array_length_1d", {S("abc")}), 0);
    EXPECT_EQ(Number("array_length_1d", {ArrayValueOf({})}), 0);
    // Wrong kinds, absent rows and a surplus argument all answered 0 or undefined without a
    // report.
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArrays, WritesGoIntoTheSharedArray) {
    RValue a = ArrayOfNumbers({1, 2, 3});
    RValue b = a;  // shares the array
    ArrayCall("array_set", {b, N(1), S("x")});
    EXPECT_EQ(Rows(a), "1,x,3");
    // The pre form returns the value just written, the post form below the value that was there
    // before. Writing index 4 of a row of three lengthens it to five and fills the gap at index 3
    // with 0.
    EXPECT_EQ(ResultText(ArrayCall("array_set_pre", {b, N(4), N(9)})), "9");
    EXPECT_EQ(Rows(a), "1,x,3,0,9");
    EXPECT_EQ(ResultText(ArrayCall("array_set_post", {b, N(0), N(7)})), "1");
    EXPECT_EQ(ResultText(ArrayCall("array_set_post", {b, N(6), N(8)})), "0");  // none yet
    EXPECT_EQ(Rows(a), "7,x,3,0,9,0,8");
    EXPECT_EQ(ResultText(ArrayCall("array_get", {b, N(1)})), "x");
    // This call also does a write: it puts 5 at index 2, which is why the rows below show 5 in
    // place of 3.
    EXPECT_EQ(ArrayCall("array_set", {b, N(2), N(5)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // Ordinary assignment through one of them gives the writer a copy.
    const RValue one = N(1);
    // The two values part here: b gets 1 at index 0 in its own copy, while a keeps the 7.
    SetValueAtIndex(&b, &one, 0);
    EXPECT_EQ(Rows(a), "7,x,5,0,9,0,8");
    EXPECT_EQ(Rows(b), "1,x,5,0,9,0,8");
    // A negative index stores nothing and makes no row.
    RValue empty = ArrayValueOf({});
    // Index -1 is column -1 of row 0, and -32001 is column -1 of row -1, so both a negative column
    // and a negative row are tried.
    ArrayCall("array_set", {empty, N(-1), N(4)});
    ArrayCall("array_set", {empty, N(-32001), N(4)});
    EXPECT_EQ(empty.pArray->m_RowCount, 0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArrays, MisuseIsReportedWithTheBuiltInsMessages) {
    const RValue a = ArrayOfNumbers({1, 2, 3});
    RValue holdsNone;
    holdsNone.kind = VALUE_ARRAY;
    // Messages are compared whole. The pre forms report under the plain setter's name, and the 2-D
    // forms under a lower-case "2d". Index 32000 is 1 × 32000 + 0, hence [1,0], and the absent row
    // 1 shows its length as -1.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"array_get", {a, N(5)}, "array_get :: Index [0,5] out of range [1,3]"},
        {"array_get", {a, N(32000)}, "array_get :: Index [1,0] out of range [1,-1]"},
        {"array_get", {a, N(-1)}, "array_get :: Index [0,-1] out of range [1,3]"},
        {"array_set", {a, N(0)}, "array_set :: takes 3 arguments"},
        {"array_set", {N(1), N(0)}, "array_set :: argument 0 is not an array"},
        {"array_set_pre", {N(1), N(0), N(1)}, "array_set :: argument 0 is not an array"},
        {"array_set", {holdsNone, N(0), N(1)}, "array_set :: takes 3 arguments"},
        {"array_set", {Marked(a), N(0), N(1)}, "array_set :: argument 0 is not an array"},
        {"array_set_2D",
         {Marked(a), N(0), N(0), N(1)},
         "array_set_2d :: argument 0 is not an array"},
        {"array_set_post",
         {S("no"), N(0), N(1)},
         "trying to index a variable which is not an array"},
        {"array_set_2D", {a, N(0), N(1)}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_post",
         {N(2), N(0), N(1), N(1)},
         "array_set_2d :: argument 0 is not an array"},
        {"array_equals", {a}, "array_equals :: takes 2 arguments"},
        {"array_equals", {N(1), a}, "array_equals :: argument 0 is not an array"},
        {"array_equals", {a, N(1)}, "array_equals :: argument 1 is not an array"},
        {"array_copy", {a, N(0), a, N(0)}, "array_copy :: takes 5 arguments"},
        {"array_copy", {N(0), N(0), a, N(0), N(1)}, "array_copy :: argument 0 is not an array"},
        {"array_copy", {a, N(0), N(0), N(0), N(1)}, "array_copy :: argument 2 is not an array"},
    };
    for (const Case& c : cases) {
        // Errors() returns all that has been recorded, so without this each case would also see
        // the messages of the cases before it.
        RuntimeError_ClearRecorded();
        ArrayCall(c.name, c.args);
        EXPECT_EQ(Errors(), c.message) << c.name;
    }
    RuntimeError_ClearRecorded();
    EXPECT_EQ(Rows(a), "1,2,3");  // nothing was written
    // Reading from something that holds no array is silent, unlike reading an index out of range,
    // which is reported.
    EXPECT_EQ(ArrayCall("array_get", {S("a"), N(0)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(ArrayCall("array_get", {holdsNone, N(0)}).kind,
              static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Errors(), "");
}

// row × 32000 + column in 64 bits: rows up to 67108 address elements, a row
// beyond them (whose index passes 2^31) or below 0 addresses nothing.
TEST_F(MathArrays, TwoDimensionalFormsAddressFlatIndicesIn64Bits) {
    RValue a = ArrayOfNumbers({1});
    // Row 1, column 2 is flat index 1 × 32000 + 2 = 32002. The next read reaches the same element
    // as column 32002 of row 0, so a column may run past the end of its row.
    EXPECT_EQ(ResultText(ArrayCall("array_set_2D_pre", {a, N(1), N(2), S("r1")})), "r1");
    EXPECT_EQ(ResultText(ArrayCall("array_get_2D", {a, N(0), N(32002)})), "r1");
    EXPECT_EQ(ResultText(ArrayCall("array_get_2D", {a, N(1), N(2)})), "r1");
    EXPECT_EQ(ArrayCall("array_get_2D", {a, N(1)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // An absent element reads as 0 in the 2-D form, without the report that array_get makes.
    EXPECT_EQ(ResultText(ArrayCall("array_get_2D", {a, N(5), N(0)})), "0");
    EXPECT_EQ(ResultText(ArrayCall("array_set_2D_post", {a, N(0), N(0), N(6)})), "1");

    // 40000 × 32000 + 5 = 1280000005 is still below 2^31, so the write succeeds and rows 0 to
    // 40000 exist.
    ArrayCall("array_set_2D", {a, N(40000), N(5), N(3)});
    EXPECT_EQ(a.pArray->m_RowCount, 40001);
    EXPECT_EQ(ResultText(ArrayCall("array_get_2D", {a, N(40000), N(5)})), "3");
    // Row -70000 is the telling case: its index -2240000000 would wrap in 32 bits to 2054967296, a
    // valid index, and the write would make rows. The row count has to stay at 40001 each time.
    for (double row : {70000.0, 2147483647.0, -1.0, -70000.0}) {
        // Cleared in each round so that the flag tested below comes from this write and not from
        // an earlier one. The flag is the only sign of the refusal, as nothing is recorded in
        // Errors().
        ArrayErrorInfo.failed = false;
        ArrayCall("array_set_2D", {a, N(row), N(0), N(4)});
        EXPECT_EQ(a.pArray->m_RowCount, 40001) << row;
        EXPECT_TRUE(ArrayErrorInfo.failed) << row;
        EXPECT_EQ(ResultText(ArrayCall("array_get_2D", {a, N(row), N(0)})), "0") << row;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArrays, EqualityComparesShapeAndElementsWithinTheEpsilon) {
    const RValue a = ArrayOfNumbers({1, 2});
    RValue r = ArrayCall("array_equals", {a, ArrayOfNumbers({1, 2 + 1e-11})});
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(r.val, 1);
    EXPECT_EQ(ArrayCall("array_equals", {a, ArrayOfNumbers({1, 2.001})}).val, 0);
    EXPECT_EQ(ArrayCall("array_equals", {a, ArrayOfNumbers({1, 2, 3})}).val, 0);
    EXPECT_EQ(ArrayCall("array_equals", {ArrayValueOf({S("s")}), ArrayValueOf({S("s")})}).val, 1);
    EXPECT_EQ(ArrayCall("array_equals", {ArrayValueOf({}), ArrayValueOf({})}).val, 1);
    // Row 0 equals that of a, and index 32000 then adds a row 1, so only the number of rows
    // differs.
    RValue twoRows = ArrayOfNumbers({1, 2});
    const RValue x = N(1);
    SetArrayElement(&twoRows, &x, 32000);
    EXPECT_EQ(ArrayCall("array_equals", {a, twoRows}).val, 0);
    // Only the kind bits are tested: marked arrays compare.
    EXPECT_EQ(ArrayCall("array_equals", {Marked(a), Marked(ArrayOfNumbers({1, 2}))}).val, 1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArrays, CreateFillsFromTheLastIndexAndRefusesHugeSizes) {
    RValue made = ArrayCall("array_create", {N(3), S("x")});
    EXPECT_EQ(Rows(made), "x,x,x");
    const RefString* text = made.pArray->m_Rows[0].m_Elements[0].pString;
    EXPECT_EQ(made.pArray->m_Rows[0].m_Elements[2].pString, text);  // one shared text
    // The returned value is the array's only owner.
    EXPECT_EQ(made.pArray->m_RefCount, 1);
    EXPECT_EQ(ArrayCall("array_create", {N(0)}).pArray->m_RowCount, 0);
    EXPECT_EQ(ArrayCall("array_create", {N(-5), N(1)}).pArray->m_RowCount, 0);

    // 40000 elements fill row 0 with 32000 and leave 8000 for row 1. Without a value, as below,
    // only index 39999 is stored, which is row 1, column 7999, so row 0 exists but stays empty.
    made = ArrayCall("array_create", {N(40000), N(1)});
    EXPECT_EQ(made.pArray->m_RowCount, 2);
    EXPECT_EQ(made.pArray->m_Rows[0].m_Length, 32000);
    EXPECT_EQ(made.pArray->m_Rows[1].m_Length, 8000);
    made = ArrayCall("array_create", {N(40000)});
    EXPECT_EQ(made.pArray->m_Rows[0].m_Length, 0);
    EXPECT_EQ(made.pArray->m_Rows[1].m_Length, 8000);
    // Without a value only the last index is stored: any size is cheap.
    made = ArrayCall("array_create", {N(2147483647)});
    // The last index 2147483646 is 67108 × 32000 + 27646, so rows 0 to 67108 are made.
    EXPECT_EQ(made.pArray->m_RowCount, 67109);
    EXPECT_EQ(Errors(), "");

    // One element above the limit of 2^24. The refused call still returns an array, one without
    // rows.
    made = ArrayCall("array_create", {N((1 << 24) + 1), N(0)});
    EXPECT_EQ(Errors(),
              "array_create :: size 16777217 is too large (at most 16777216 with a value)");
    EXPECT_EQ(made.pArray->m_RowCount, 0);
}

TEST_F(MathArrays, CopyRunsFromTheLastElementSoCopiesWithinOneArrayHold) {
    RValue a = ArrayOfNumbers({1, 2, 3});
    // The arguments are target, target index, source, source index and count. Index 4 gets the 3
    // first, then index 3 the 2 and index 2 the 1. Run from the front, index 2 would be
    // overwritten before it is read, giving "1,2,1,2,1".
    ArrayCall("array_copy", {a, N(2), a, N(0), N(3)});
    EXPECT_EQ(Rows(a), "1,2,1,2,3");
    RValue down = ArrayOfNumbers({1, 2, 3, 4, 5});
    // Toward lower indices the later elements are overwritten before they
    // are read.
    ArrayCall("array_copy", {down, N(0), down, N(1), N(4)});
    EXPECT_EQ(Rows(down), "5,5,5,5,5");

    const RValue source = ArrayOfNumbers({7, 8, 9});
    RValue to = ArrayValueOf({});
    // The targets are -2, -1 and 0, so only the last source element, 9, finds a place.
    ArrayCall("array_copy", {to, N(-2), source, N(0), N(3)});  // indices below 0 refused
    EXPECT_EQ(Rows(to), "9");
    to = ArrayOfNumbers({0});
    ArrayCall("array_copy", {to, N(1), source, N(1), N(2147483647)});  // only what exists
    EXPECT_EQ(Rows(to), "0,8,9");
    ArrayCall("array_copy", {to, N(0), source, N(2147483647), N(5)});  // past 2^31: none
    // Source indices -3 to -1 hold nothing, and the target elements keep their values instead of
    // becoming 0.
    ArrayCall("array_copy", {to, N(0), source, N(-3), N(3)});
    ArrayCall("array_copy", {to, N(0), source, N(0), N(0)});
    EXPECT_EQ(Rows(to), "0,8,9");
    // The targets are 2147483646, 2147483647 and one past the 32-bit range. The third is dropped,
    // so the last reachable index holds the 8.
    ArrayCall("array_copy", {to, N(2147483646), source, N(0), N(3)});
    EXPECT_EQ(to.pArray->m_RowCount, 67109);
    EXPECT_EQ(ResultText(ArrayCall("array_get", {to, N(2147483647)})), "8");
    // Only the kind bits of both arrays are tested.
    RValue marked = ArrayOfNumbers({0});
    ArrayCall("array_copy", {Marked(marked), N(1), Marked(source), N(0), N(2)});
    EXPECT_EQ(Rows(marked), "0,7,8");
    EXPECT_EQ(Errors(), "");
}

}  // namespace
