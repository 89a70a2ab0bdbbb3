// The ds text form: the written bytes verbatim, the generations, the older
// map form, and damaged texts refused with the structure unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"
#include "engine/support/ds_values.h"

namespace {

std::string Take(char* text) {
    std::string s = text ? text : "";
    MemoryManager::Free(text);
    return s;
}

TEST(DsText, ListVectorsVerbatim) {
    CDS_List empty;
    EXPECT_EQ(Take(empty.Write()), "2E01000000000000");
    CDS_List one;
    const RValue real = RValue::Real(1);
    one.Add(&real);
    EXPECT_EQ(Take(one.Write()), "2E0100000100000000000000000000000000F03F");
    CDS_List ab;
    const RValue text = RValue::Text("ab");
    ab.Add(&text);
    EXPECT_EQ(Take(ab.Write()), "2E0100000100000001000000020000006162");

    // A marked element writes only its kind word and reads back undefined.
    CDS_List marked;
    RValue map = RValue::Real(0);
    map.kind |= DS_MARK_MAP;
    marked.Add(&map);
    const std::string written = Take(marked.Write());
    EXPECT_EQ(written, "2E0100000100000000000080");
    CDS_List back;
    ASSERT_TRUE(back.Read(written.c_str(), false));
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_UNDEFINED);
}

TEST(DsText, ReadingByIdentifierAndGeneration) {
    CDS_List l;
    const RValue x = RValue::Real(5);
    l.Add(&x);
    EXPECT_TRUE(l.Read("2E01000000000000", false));
    EXPECT_EQ(l.Size(), 0);
    l.Add(&x);
    // Another structure's identifier (or none at all) is refused without a
    // reason: there is nothing wrong with the text, it is not a list's.
    std::string why;
    for (const char* other :
         std::initializer_list<const char*>{"0000000000000000", "6601000000000000", "2E01", "", nullptr}) {
        EXPECT_FALSE(l.Read(other, false, &why)) << (other ? other : "null");
        EXPECT_EQ(l.Size(), 1);
        EXPECT_EQ(why, "") << (other ? other : "null");
    }

    // 301 reads with the older generation: an int32 kind word has no payload
    // there, so the next value follows at once.
    ASSERT_TRUE(l.Read("2D010000" "02000000" "07000000" "00000000" "000000000000F03F", false));
    ASSERT_EQ(l.Size(), 2);
    EXPECT_EQ(l.GetItem(0)->kind, VALUE_INT32);
    EXPECT_EQ(l.GetItem(1)->val, 1.0);
    // The legacy flag: kind word, double, string, and the value is the string.
    ASSERT_TRUE(l.Read("2E010000" "01000000" "00000000" "000000000000F03F" "01000000" "41", true));
    EXPECT_EQ(l.GetItem(0)->Kind(), VALUE_STRING);
    EXPECT_STREQ(l.GetItem(0)->pString->Text(), "A");
    // Stacks take the legacy flag too; a queue's 201 reads the older way.
    CDS_Stack s;
    ASSERT_TRUE(s.Read("66000000" "01000000" "00000000" "000000000000F03F" "01000000" "41", true));
    EXPECT_EQ(s.Top()->Kind(), VALUE_STRING);
    CDS_Queue q;
    ASSERT_TRUE(q.Read("C9000000" "02000000" "00000000" "02000000" "07000000" "00000000"
                       "000000000000F03F",
                       false));
    EXPECT_EQ(q.At(0)->kind, VALUE_INT32);
    EXPECT_EQ(q.At(1)->val, 1.0);
    // A stored pointer comes back as a number, never as an address.
    ASSERT_TRUE(l.Read("2E010000" "01000000" "03000000" "0100000000000000", false));
    EXPECT_EQ(l.GetItem(0)->kind, VALUE_INT64);
}

TEST(DsText, OlderMapForm) {
    CDS_Map m;
    ASSERT_TRUE(m.Read("0:3FF0000000000000:4000000000000000"));
    const RValue one = RValue::Real(1);
    ASSERT_TRUE(m.Exists(&one));
    EXPECT_EQ(m.Find(&one)->value.val, 2.0);
    ASSERT_TRUE(m.Read("3:6B:76"));
    const RValue k = RValue::Text("k");
    ASSERT_TRUE(m.Exists(&k));
    EXPECT_STREQ(m.Find(&k)->value.pString->Text(), "v");
    EXPECT_EQ(m.Size(), 1);  // the read replaced the earlier entries
    ASSERT_TRUE(m.Read("1:6B:4000,1:6B:4008"));  // appended without a duplicate check
    EXPECT_EQ(m.Size(), 2);
    // A real field short of 16 digits fills the high bytes: 4008 is 3.0.
    const RValue two = RValue::Real(2), three = RValue::Real(3);
    ASSERT_TRUE(m.Read("0:4000:4008"));
    ASSERT_TRUE(m.Exists(&two));
    EXPECT_EQ(m.Find(&two)->value.val, 3.0);
    EXPECT_FALSE(m.Exists(&three));
    // An odd last digit of a text field is passed over with the field.
    ASSERT_TRUE(m.Read("3:6B7:76"));
    EXPECT_EQ(m.Size(), 1);
    ASSERT_TRUE(m.Exists(&k));
    EXPECT_STREQ(m.Find(&k)->value.pString->Text(), "v");
    // Digits are upper case in this form: a lower-case letter is no digit.
    ASSERT_TRUE(m.Read("3:6b:76"));
    EXPECT_FALSE(m.Exists(&k));
}

TEST(DsText, QueueKeepsItsConsumedSlots) {
    CDS_Queue q;
    for (int i = 0; i < 3; ++i) {
        const RValue v = RValue::Real(i);
        q.Enqueue(&v);
    }
    RValue out;
    q.Dequeue(&out);
    const std::string text = Take(q.Write());
    EXPECT_EQ(text.substr(0, 32), "CA000000" "03000000" "01000000" "10000000");
    CDS_Queue back;
    ASSERT_TRUE(back.Read(text.c_str(), false));
    EXPECT_EQ(back.HeadIndex(), 1);
    EXPECT_EQ(back.EndIndex(), 3);
    EXPECT_EQ(back.Capacity(), 16);
    EXPECT_EQ(Take(back.Write()), text);
}

TEST(DsText, RoundTripsOfEveryKind) {
    RValue array;
    const RValue e = RValue::Text("e");
    SetValueAtIndex(&array, &e, 32001);  // row 1, column 1
    const RValue values[] = {RValue::Real(2.5), RValue::Text("t"), array,        RValue(),
                             RValue::Int32(-7), RValue::Int64(1LL << 40), RValue::Bool(true)};
    CDS_Grid g(7, 1);
    for (int x = 0; x < 7; ++x) DsGrid_SetCell(&g, x, 0, &values[x]);
    const std::string text = Take(g.Write());
    CDS_Grid back(1, 1);
    ASSERT_TRUE(back.Read(text.c_str(), false));
    EXPECT_EQ(Take(back.Write()), text);
    EXPECT_EQ(back.Cell(2, 0)->pArray->m_Owner, back.Cell(2, 0));

    // A grid as wide as an int32 but 0 high holds no cells and writes at once.
    CDS_Grid wide(1, 1);
    ASSERT_TRUE(wide.Read("5A020000" "FFFFFF7F" "00000000", false));
    EXPECT_EQ(Take(wide.Write()), "5A020000FFFFFF7F00000000");
    RValue sum;
    wide.GetSum(&sum, 0, 0, INT32_MAX, 0, [](RValue*) { return 1.0; });
    EXPECT_EQ(sum.val, 0);

    CDS_Priority p;
    p.Add(&values[1], &values[0]);
    CDS_Priority pb;
    ASSERT_TRUE(pb.Read(Take(p.Write()).c_str(), false));
    EXPECT_STREQ(pb.FindMin()->pString->Text(), "t");
    CDS_Stack s;
    s.Push(&values[4]);
    CDS_Stack sb;
    ASSERT_TRUE(sb.Read(Take(s.Write()).c_str(), false));
    EXPECT_EQ(sb.Top()->v32, -7);
}

// A field that starts where the bytes end reads as 0 (a string as the empty
// text): a text cut between its fields reads zeros instead of being refused.
TEST(DsText, FieldsPastTheEndReadAsZero) {
    struct Case {
        const char* text;
        bool legacy;
        const char* expected;  // the elements read, or the structure's size
    } lists[] = {
        {"2E010000", false, ""},                                    // no count: empty
        {"2E010000" "01000000" "00000000", false, "real 0"},        // a real without its double
        {"2E010000" "01000000" "0D000000", false, "bool 0"},
        {"2E010000" "01000000" "01000000", false, "string ''"},     // no length: empty text
        {"2E010000" "01000000" "07000000", false, "int32 0"},
        {"2E010000" "01000000" "0A000000", false, "int64 0"},
        {"2E010000" "01000000" "02000000", false, "array 0 rows"},  // no row count
        {"2E010000" "01000000" "00000000", true, "string ''"},      // legacy: kind word only
        {"2E010000" "01000000" "00000000" "0000000000000040", true, "string ''"},
        {"2D010000" "01000000" "00000000", false, "real 0"},        // older: a real
        {"2D010000" "01000000" "01000000", false, "string none"},   // older: no text
    };
    for (const Case& c : lists) {
        CDS_List l;
        const RValue x = RValue::Real(9);
        l.Add(&x);
        std::string why;
        ASSERT_TRUE(l.Read(c.text, c.legacy, &why)) << c.text << ": " << why;
        std::string got;
        for (int32_t i = 0; i < l.Size(); ++i) {
            const RValue* v = l.GetItem(i);
            switch (v->Kind()) {
                case VALUE_REAL: got += "real " + std::to_string(static_cast<int>(v->val)); break;
                case VALUE_BOOL: got += "bool " + std::to_string(static_cast<int>(v->val)); break;
                case VALUE_INT32: got += "int32 " + std::to_string(v->v32); break;
                case VALUE_INT64: got += "int64 " + std::to_string(v->v64); break;
                case VALUE_STRING:
                    got += v->pString && v->pString->m_Text
                               ? "string '" + std::string(v->pString->Text()) + "'"
                               : std::string("string none");
                    break;
                case VALUE_ARRAY:
                    got += "array " + std::to_string(v->pArray ? v->pArray->m_RowCount : -1) +
                           " rows";
                    break;
                default: got += "kind " + std::to_string(v->Kind()); break;
            }
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // Every other structure: its header fields past the end read 0.
    const RValue v = RValue::Text("old");
    CDS_Stack s;
    s.Push(&v);
    EXPECT_TRUE(s.Read("66000000", false));
    EXPECT_EQ(s.Size(), 0);
    CDS_Queue q;
    q.Enqueue(&v);
    EXPECT_TRUE(q.Read("CA000000" "00000000", false));  // head and capacity missing
    EXPECT_EQ(q.Size(), 0);
    EXPECT_EQ(q.Capacity(), 0);
    CDS_Grid g(2, 2);
    EXPECT_TRUE(g.Read("5A020000" "03000000", false));  // the height missing: 3 x 0
    EXPECT_EQ(g.m_Width, 3);
    EXPECT_EQ(g.m_Height, 0);
    CDS_Priority p;
    p.Add(&v, &v);
    EXPECT_TRUE(p.Read("F6010000", false));
    EXPECT_EQ(p.Size(), 0);
    CDS_Map m;
    m.Add(&v, &v);
    EXPECT_TRUE(m.Read("92010000"));
    EXPECT_EQ(m.Size(), 0);
    DS_FreeAll();
}

// Damaged texts for every kind: each is refused and leaves the structure as
// it was, so the written form before and after is the same.
TEST(DsText, DamagedTextsAreRefusedAndChangeNothing) {
    struct Kind {
        const char* name;
        const char* id;
        std::function<std::string()> write;
        std::function<bool(const char*)> read;
    };
    CDS_Stack s;
    CDS_Queue q;
    CDS_List l;
    CDS_Map m;
    CDS_Priority p;
    CDS_Grid g(2, 2);
    const RValue v = RValue::Text("keep");
    s.Push(&v);
    q.Enqueue(&v);
    l.Add(&v);
    m.Add(&v, &v);
    p.Add(&v, &v);
    DsGrid_SetCell(&g, 1, 1, &v);
    const Kind kinds[] = {
        {"stack", "66000000", [&] { return Take(s.Write()); },
         [&](const char* t) { return s.Read(t, false); }},
        {"list", "2E010000", [&] { return Take(l.Write()); },
         [&](const char* t) { return l.Read(t, false); }},
        {"map", "92010000", [&] { return Take(m.Write()); }, [&](const char* t) { return m.Read(t); }},
        {"priority", "F6010000", [&] { return Take(p.Write()); },
         [&](const char* t) { return p.Read(t, false); }},
    };
    const std::string damaged[] = {
        "FFFFFFFF",                              // negative count
        "FFFFFF7F",                              // a count far beyond the text
        "02000000" "00000000" "0000000000",      // cut inside the second value
        "01000000" "01000000" "FFFFFF7F" "41",   // a string longer than the text
        "01000000" "02000000" "01000000" "FFFFFFFF",  // an array row count below 0
        "010000",                                // a count cut short
    };
    for (const Kind& k : kinds) {
        const std::string before = k.write();
        for (const std::string& tail : damaged) {
            const std::string text = std::string(k.id) + tail;
            EXPECT_FALSE(k.read(text.c_str())) << k.name << " " << tail;
            EXPECT_EQ(k.write(), before) << k.name << " " << tail;
        }
    }
    // Another kind's identifier is not damage: every structure but the map is
    // left as it was; the map, whose contents the text replaces, is left
    // empty, as it is by no text or a text of one character.
    for (const Kind& k : kinds) {
        if (std::string(k.name) == "map") continue;
        const std::string before = k.write();
        EXPECT_FALSE(k.read("0000000000000000")) << k.name;
        EXPECT_EQ(k.write(), before) << k.name;
    }
    for (const char* other : std::initializer_list<const char*>{"0000000000000000",
                                                                "6601000000000000", "", "9",
                                                                nullptr}) {
        m.Add(&v, &v);
        std::string why;
        EXPECT_FALSE(m.Read(other, &why)) << (other ? other : "null");
        EXPECT_EQ(m.Size(), 0) << (other ? other : "null");
        EXPECT_EQ(why, "") << (other ? other : "null");
    }
    const std::string queueBefore = Take(q.Write());
    for (const char* t : {"CA000000" "05000000" "06000000" "10000000",   // head past end
                          "CA000000" "20000000" "00000000" "10000000",   // end past capacity
                          "CA000000" "00000000" "00000000" "FFFFFF7F"}) {  // capacity too big
        EXPECT_FALSE(q.Read(t, false)) << t;
        EXPECT_EQ(Take(q.Write()), queueBefore);
    }
    const std::string gridBefore = Take(g.Write());
    for (const char* t : {"5A020000" "FFFFFFFF" "01000000",    // negative width
                          "5A020000" "FFFFFF7F" "FFFFFF7F",    // a product beyond any text
                          "5A020000" "02000000" "01000000" "05000000"}) {  // one cell of two
        EXPECT_FALSE(g.Read(t, false)) << t;
        EXPECT_EQ(Take(g.Write()), gridBefore);
    }
    // Nesting deeper than the limit is refused too.
    std::string deep = "2E010000" "01000000";
    for (int i = 0; i < 100; ++i) deep += "02000000" "01000000" "01000000";
    EXPECT_FALSE(l.Read(deep.c_str(), false));
    DS_FreeAll();
}

}  // namespace
