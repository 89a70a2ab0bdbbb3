// The ds structures: handles, queue compaction, list sorting, map order and
// matching, grid areas, priority ties, and structures that name themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/runtime/memory_manager.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"
#include "engine/support/ds_values.h"

namespace {

class DsStructures : public ::testing::Test {
protected:
    void TearDown() override { DS_FreeAll(); }
};

std::string Text(const RValue& v) {
    if (v.Kind() == VALUE_STRING) return v.pString ? v.pString->Text() : "<none>";
    if (v.Kind() == VALUE_UNDEFINED) return "undefined";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v.val);
    return buf;
}

std::vector<std::string> Items(const CDS_List& l) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.Size(); ++i) out.push_back(Text(*l.GetItem(i)));
    return out;
}

TEST_F(DsStructures, FreedHandlesAreReusedLowestFirst) {
    std::vector<int32_t> made;
    for (int i = 0; i < 4; ++i) made.push_back(Ds.lists.Store(new CDS_List()));
    EXPECT_EQ(made, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Ds.lists.capacity, 16);  // the table grows 16 entries at a time
    EXPECT_TRUE(DS_DestroyList(0));
    EXPECT_TRUE(DS_DestroyList(2));
    EXPECT_FALSE(DS_DestroyList(2));  // already gone
    std::vector<int32_t> again;
    for (int i = 0; i < 3; ++i) again.push_back(Ds.lists.Store(new CDS_List()));
    EXPECT_EQ(again, (std::vector<int32_t>{0, 2, 4}));

    for (int i = 0; i < 17; ++i) Ds.lists.Store(new CDS_List());
    EXPECT_EQ(Ds.lists.count, 22);
    EXPECT_EQ(Ds.lists.capacity, 32);

    Ds.stacks.Store(new CDS_Stack());
    Ds.queues.Store(new CDS_Queue());
    Ds.grids.Store(new CDS_Grid(1, 1));
    Ds.priorities.Store(new CDS_Priority());
    AsyncRequests.loadMap = 7;
    DS_FreeAll();
    EXPECT_EQ(Ds.maps.Store(new CDS_Map()), 0);
    EXPECT_EQ(AsyncRequests.loadMap, -1);
    EXPECT_EQ(Ds.lists.Get(4), nullptr);
    // Every kind starts from handle 0 again; counts and capacities stay.
    EXPECT_EQ(Ds.lists.count, 22);
    EXPECT_EQ(Ds.stacks.Get(0), nullptr);
    EXPECT_EQ(Ds.queues.Get(0), nullptr);
    EXPECT_EQ(Ds.grids.Get(0), nullptr);
    EXPECT_EQ(Ds.priorities.Get(0), nullptr);
    EXPECT_EQ(Ds.grids.Store(new CDS_Grid(1, 1)), 0);
    EXPECT_EQ(Ds.priorities.Store(new CDS_Priority()), 0);
}

TEST_F(DsStructures, QueueCompactsAtTheTwentyFirstDequeue) {
    CDS_Queue q;
    for (int i = 0; i < 40; ++i) {
        const RValue v = RValue::Real(i);
        q.Enqueue(&v);
    }
    RValue out;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(q.Dequeue(&out));
        EXPECT_EQ(out.val, i);
    }
    EXPECT_EQ(q.HeadIndex(), 20);
    EXPECT_EQ(q.EndIndex(), 40);
    ASSERT_TRUE(q.Dequeue(&out));
    EXPECT_EQ(out.val, 20);
    EXPECT_EQ(q.HeadIndex(), 0);
    EXPECT_EQ(q.EndIndex(), 19);
    EXPECT_EQ(q.Size(), 19);
    ASSERT_TRUE(q.Dequeue(&out));
    EXPECT_EQ(out.val, 21);

    // Slot 15 never compacts, even where it is half the stored elements;
    // slot 16 does.
    CDS_Queue thirty;
    for (int i = 0; i < 30; ++i) {
        const RValue v = RValue::Real(i);
        thirty.Enqueue(&v);
    }
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(thirty.Dequeue(&out));
    EXPECT_EQ(thirty.HeadIndex(), 16);
    EXPECT_EQ(thirty.EndIndex(), 30);
    ASSERT_TRUE(thirty.Dequeue(&out));
    EXPECT_EQ(out.val, 16);
    EXPECT_EQ(thirty.HeadIndex(), 0);
    EXPECT_EQ(thirty.EndIndex(), 13);
}

TEST_F(DsStructures, StackPopsInReverseAndClearedQueueTakesNewValues) {
    CDS_Stack s;
    for (int i = 1; i <= 3; ++i) {
        const RValue v = RValue::Real(i);
        s.Push(&v);
    }
    RValue out;
    for (int i = 3; i >= 1; --i) {
        ASSERT_TRUE(s.Pop(&out));
        EXPECT_EQ(out.val, i);
    }
    EXPECT_FALSE(s.Pop(&out));
    CDS_Queue q;
    const RValue v = RValue::Text("x");
    q.Enqueue(&v);
    q.Clear();
    EXPECT_EQ(q.Size(), 0);
    q.Enqueue(&v);
    EXPECT_EQ(Text(*q.Head()), "x");
}

// The order of an insertion sort that swaps while before(earlier, later).
std::vector<std::string> InsertionSorted(std::vector<RValue> v, bool ascending) {
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const int32_t c = CompareValues(&v[j - 1], &v[j], 1e-8);
            if (!(ascending ? c > 0 : c <= 0)) break;
            std::swap(v[j - 1], v[j]);
        }
    std::vector<std::string> out;
    for (const RValue& x : v) out.push_back(Text(x));
    return out;
}

TEST_F(DsStructures, ListSortsAreStableAscendingAndReversedDescending) {
    struct Case {
        const char* what;
        std::vector<RValue> values;
        bool ascending;
        std::vector<std::string> expected;
    } cases[] = {
        {"equal elements keep their order ascending",
         {RValue::Real(1.000000001), RValue::Real(1)},
         true,
         {"1.000000001", "1"}},
        {"equal elements reverse descending",
         {RValue::Real(2), RValue::Real(1), RValue::Real(1.000000001)},
         false,
         {"2", "1.000000001", "1"}},
        {"numbers before strings",
         {RValue::Real(3), RValue::Text("a"), RValue::Real(1)},
         true,
         {"1", "3", "a"}},
        {"NaN equals every number, so nothing moves past it",
         {RValue::Real(3), RValue::Real(std::nan("")), RValue::Real(1)},
         true,
         {"3", "nan", "1"}},
        {"each value equals its neighbour within the precision",
         {RValue::Real(1.2e-8), RValue::Real(0.6e-8), RValue::Real(0)},
         true,
         {"1.2e-08", "6e-09", "0"}},
        {"the same chain descending",
         {RValue::Real(0), RValue::Real(0.6e-8), RValue::Real(1.2e-8)},
         false,
         {"1.2e-08", "6e-09", "0"}},
    };
    for (Case& c : cases) {
        CDS_List l;
        for (const RValue& v : c.values) l.Add(&v);
        l.Sort(c.ascending);
        EXPECT_EQ(Items(l), c.expected) << c.what;
    }
    // Many ties: the merge gives exactly the insertion sort's order.
    std::vector<RValue> many;
    for (int i = 0; i < 300; ++i) {
        const int k = (i * 7919) % 13;
        many.push_back(k == 5 ? RValue::Text(i % 2 ? "b" : "a")
                              : RValue::Real(k + (i % 3) * 1e-9 + i * 1e-13));
    }
    for (bool ascending : {true, false}) {
        CDS_List l;
        for (const RValue& v : many) l.Add(&v);
        l.Sort(ascending);
        EXPECT_EQ(Items(l), InsertionSorted(many, ascending)) << ascending;
    }
}

TEST_F(DsStructures, ListSetPastTheEndAndAfterAClear) {
    CDS_List l;
    const RValue x = RValue::Text("x");
    l.Set(5, &x);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"0", "0", "0", "0", "0", "x"}));
    l.Clear();
    l.Set(3, &x);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"undefined", "undefined", "undefined", "x"}));
    l.Insert(5, &x);  // beyond count: nothing
    EXPECT_EQ(l.Size(), 4);
    l.Insert(4, &x);
    EXPECT_EQ(l.Size(), 5);
    l.Set(2000000000, &x);  // storage that cannot be had: nothing
    EXPECT_EQ(l.Size(), 5);
    // Replacing needs an element there: at count nothing is stored, so the
    // slot a later set past the end shows still reads 0 (here the one a
    // delete vacated).
    CDS_List r;
    const RValue one = RValue::Real(1);
    r.Add(&one);
    r.Add(&one);
    r.Delete(1);
    r.Replace(1, &x);
    r.Replace(-1, &x);
    EXPECT_EQ(r.Size(), 1);
    r.Set(2, &one);
    EXPECT_EQ(Items(r), (std::vector<std::string>{"1", "0", "1"}));
}

// Appending grows the storage 16 slots at a time, and from 128 slots on by
// an eighth of the capacity.
TEST_F(DsStructures, ListStorageGrowsBySixteenThenByAnEighth) {
    CDS_List l;
    const RValue one = RValue::Real(1);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 200; ++i) {
        l.Add(&one);
        if (capacities.empty() || capacities.back() != l.Capacity())
            capacities.push_back(l.Capacity());
    }
    EXPECT_EQ(capacities,
              (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
    // An insert into a full list and a set past the end grow by 16 whatever
    // the size.
    for (int i = 200; i < 204; ++i) l.Add(&one);
    l.Insert(0, &one);
    EXPECT_EQ(l.Capacity(), 220);
    CDS_List set;
    set.Set(5, &one);
    EXPECT_EQ(set.Capacity(), 22);
    set.Set(21, &one);
    EXPECT_EQ(set.Capacity(), 38);
}

// Structures that grow a step at a time keep every value through the moves
// of their storage, and the slots a list's set past the end exposes read 0
// however far the storage has grown ahead of the list; the larger count
// takes the storage past a mebibyte.
TEST_F(DsStructures, StructuresGrownStepByStepKeepEveryValue) {
    for (const int kValues : {5000, 70000}) {
        SCOPED_TRACE(kValues);
        std::vector<RValue> values;
        for (int i = 0; i < kValues; ++i)
            values.push_back(i % 3 == 0 ? RValue::Text(std::to_string(i).c_str())
                                        : RValue::Real(i));
        CDS_List list;
        CDS_Stack stack;
        CDS_Queue queue;
        CDS_Priority priority;
        for (int i = 0; i < kValues; ++i) {
            const RValue& v = values[i];
            list.Add(&v);
            stack.Push(&v);
            queue.Enqueue(&v);
            const RValue rank = RValue::Real(i);
            priority.Add(&v, &rank);
        }
        ASSERT_EQ(list.Size(), kValues);
        ASSERT_EQ(priority.Size(), kValues);
        for (int i = 0; i < kValues; ++i) ASSERT_EQ(Text(*list.GetItem(i)), Text(values[i])) << i;
        RValue out;
        for (int i = 0; i < kValues; ++i) {
            ASSERT_TRUE(queue.Dequeue(&out));
            ASSERT_EQ(Text(out), Text(values[i])) << i;
        }
        for (int i = kValues - 1; i >= 0; --i) {
            ASSERT_TRUE(stack.Pop(&out));
            ASSERT_EQ(Text(out), Text(values[i])) << i;
        }
        ASSERT_NE(priority.FindMax(), nullptr);
        EXPECT_EQ(Text(*priority.FindMax()), Text(values[kValues - 1]));
        const RValue x = RValue::Text("x");
        list.Set(kValues + 700, &x);
        ASSERT_EQ(list.Size(), kValues + 701);
        for (int i = kValues; i < kValues + 700; ++i) ASSERT_EQ(Text(*list.GetItem(i)), "0") << i;
        EXPECT_EQ(Text(*list.GetItem(kValues + 700)), "x");
    }
}

// Slots a list has not written yet read 0 when a set past the end shows
// them, also in storage the memory manager hands back with old bytes in it
// (the last element freed of a pool, a heap block of the size just freed).
TEST_F(DsStructures, SlotsNotYetWrittenReadZeroInReusedMemory) {
    const RValue x = RValue::Text("x");
    struct Case {
        const char* what;
        int adds;           // values added first
        size_t blockBytes;  // the block the list's storage then has
    } cases[] = {{"a pool element", 1, 16 * sizeof(RValue)},
                 {"a heap block", 17, 32 * sizeof(RValue)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDS_List l;
        const RValue one = RValue::Real(1);
        for (int i = 0; i + 1 < c.adds; ++i) l.Add(&one);
        void* dirty = MemoryManager::Alloc(c.blockBytes, __FILE__, __LINE__, false);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xFF, c.blockBytes);
        MemoryManager::Free(dirty);
        l.Add(&one);
        l.Set(c.adds + 3, &x);
        std::vector<std::string> expected(static_cast<size_t>(c.adds), "1");
        expected.insert(expected.end(), {"0", "0", "0", "x"});
        EXPECT_EQ(Items(l), expected);
    }
}

// A copy takes the source's capacity with the slots past its count: those
// the source never wrote read 0 in the copy, and the copy's own slots
// beyond that capacity are released (undefined), their texts given back.
TEST_F(DsStructures, ListCopyTakesTheSlotsPastTheCount) {
    CDS_List source;
    for (int i = 1; i <= 3; ++i) {
        const RValue v = RValue::Real(i);
        source.Add(&v);
    }
    const RValue t = RValue::Text("t");
    CDS_List target;
    for (int i = 0; i < 40; ++i) target.Add(&t);
    ASSERT_EQ(target.Capacity(), 48);
    target.Copy(&source);
    EXPECT_EQ(target.Size(), 3);
    EXPECT_EQ(target.Capacity(), 16);
    EXPECT_EQ(t.pString->m_RefCount, 1);
    const RValue x = RValue::Text("x");
    target.Set(20, &x);
    // Past the source's 16 slots the storage is as if cut to them and grown
    // again: never used, so the number 0 too.
    std::vector<std::string> expected = {"1", "2", "3"};
    expected.insert(expected.end(), 17, "0");
    expected.push_back("x");
    EXPECT_EQ(Items(target), expected);

    CDS_Stack from, onto;
    for (const char* word : {"a", "b"}) {
        const RValue w = RValue::Text(word);
        from.Push(&w);
    }
    for (int i = 0; i < 20; ++i) onto.Push(&t);
    onto.Copy(&from);
    EXPECT_EQ(t.pString->m_RefCount, 1);
    RValue out;
    for (const char* word : {"b", "a"}) {
        ASSERT_TRUE(onto.Pop(&out));
        EXPECT_EQ(Text(out), word);
    }
    EXPECT_FALSE(onto.Pop(&out));
}

// A stack cleared, destroyed or copied over gives back the texts it holds,
// also when they came after numbers or in a copy.
TEST_F(DsStructures, StacksGiveTheirTextsBack) {
    const RValue t = RValue::Text("t"), one = RValue::Real(1);
    {
        CDS_Stack numbersFirst, copied;
        for (int i = 0; i < 20; ++i) numbersFirst.Push(&one);
        numbersFirst.Push(&t);
        copied.Copy(&numbersFirst);
        EXPECT_EQ(t.pString->m_RefCount, 3);
        numbersFirst.Clear();
        EXPECT_EQ(t.pString->m_RefCount, 2);
        for (int i = 0; i < 3; ++i) numbersFirst.Push(&one);
        numbersFirst.Copy(&copied);
    }
    EXPECT_EQ(t.pString->m_RefCount, 1);
}

// Deleting moves the elements above down and leaves real 0 in the vacated
// slot (a later set past the end shows it); the texts that moved keep the
// references they had, and the deleted one gives its reference back.
TEST_F(DsStructures, ListDeleteMovesTheRestDown) {
    CDS_List l;
    const RValue a = RValue::Text("a"), b = RValue::Text("b"), c = RValue::Text("c");
    for (const RValue* v : {&a, &b, &c}) l.Add(v);
    l.Delete(0);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(a.pString->m_RefCount, 1);
    EXPECT_EQ(c.pString->m_RefCount, 2);  // its own and the list's
    l.Set(3, &a);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"b", "c", "0", "a"}));
    l.Delete(4);  // out of range: nothing
    l.Delete(-1);
    EXPECT_EQ(l.Size(), 4);
}

TEST_F(DsStructures, MapIteratesByBucketThenInsertion) {
    CDS_Map map;
    std::vector<std::pair<uint32_t, std::string>> expected;
    for (int i = 0; i < 40; ++i) {
        const RValue key = RValue::Text(("key" + std::to_string(i)).c_str());
        const RValue value = RValue::Real(i);
        map.Add(&key, &value);
        expected.push_back({CDS_Map::HashKey(&key) & 255u, Text(key)});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> visited, wanted;
    for (const DsMapNode* n = map.First(); n; n = map.Next(n)) visited.push_back(Text(n->key));
    for (const auto& e : expected) wanted.push_back(e.second);
    EXPECT_EQ(visited, wanted);
    EXPECT_EQ(Text(map.Last()->key), wanted.back());
    const RValue first = RValue::Text(wanted.front().c_str());
    const RValue last = RValue::Text(wanted.back().c_str());
    EXPECT_EQ(map.FindPrevious(&first), nullptr);
    EXPECT_EQ(map.FindNext(&last), nullptr);
    EXPECT_EQ(Text(map.FindNext(&first)->key), wanted[1]);

    CDS_Map single(1);
    for (const char* k : {"z", "a", "m"}) {
        const RValue key = RValue::Text(k);
        single.Add(&key, &key);
    }
    std::vector<std::string> order;
    for (const DsMapNode* n = single.First(); n; n = single.Next(n)) order.push_back(Text(n->key));
    EXPECT_EQ(order, (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(CDS_Map(0).BucketCount(), 256);  // no bucket count: the default
    EXPECT_EQ(CDS_Map(-4).BucketCount(), 256);
    EXPECT_EQ(CDS_Map(100).BucketCount(), 128);
}

TEST_F(DsStructures, MapKeysMatchByHashAndValue) {
    CDS_Map map;
    const RValue realOne = RValue::Real(1), intOne = RValue::Int32(1);
    EXPECT_TRUE(map.Add(&realOne, &realOne));
    EXPECT_FALSE(map.Add(&intOne, &intOne));  // one key: same double, same hash
    const RValue sum = RValue::Real(0.1 + 0.2), third = RValue::Real(0.3);
    EXPECT_TRUE(map.Add(&sum, &sum));
    EXPECT_TRUE(map.Add(&third, &third));  // other bits, other hash
    EXPECT_EQ(map.Size(), 3);
    map.Set(&intOne, &third);
    EXPECT_EQ(map.Find(&realOne)->key.Kind(), VALUE_INT32);  // the key is replaced too
}

TEST_F(DsStructures, DeletingACrcCollidingKeyRemovesTheRightOne) {
    // Two texts with the same CRC-32, so the same stored hash and bucket.
    const RValue plumless = RValue::Text("plumless"), buckeroo = RValue::Text("buckeroo");
    ASSERT_EQ(CDS_Map::HashKey(&plumless), CDS_Map::HashKey(&buckeroo));
    for (bool deleteFirst : {true, false}) {
        CDS_Map map;
        const RValue one = RValue::Real(1), two = RValue::Real(2);
        map.Add(&plumless, &one);
        map.Add(&buckeroo, &two);
        EXPECT_TRUE(map.Delete(deleteFirst ? &plumless : &buckeroo));
        EXPECT_EQ(map.Size(), 1);
        EXPECT_EQ(map.Exists(&plumless), !deleteFirst);
        EXPECT_EQ(map.Exists(&buckeroo), deleteFirst);
        const RValue absent = RValue::Text("absent");
        EXPECT_FALSE(map.Delete(&absent));
    }
}

// Two reals of one CRC-32 (their bits differ by the CRC polynomial), far
// apart for any tolerance: the lookup slot of their hash must follow the
// first node as it is deleted and added again, never answering for a key
// with another node.
TEST_F(DsStructures, RealKeysOfOneHashFindOnlyThemselves) {
    const uint64_t collidingBits = 0x3ff00001db710641ull;  // 1.0000017711576137
    double other;
    std::memcpy(&other, &collidingBits, sizeof other);
    const RValue one = RValue::Real(1.0), near = RValue::Real(other);
    ASSERT_EQ(CDS_Map::HashKey(&one), CDS_Map::HashKey(&near));
    CDS_Map map;
    ASSERT_TRUE(map.Add(&one, &one));
    ASSERT_TRUE(map.Add(&near, &near));
    EXPECT_EQ(map.Find(&near)->value.val, other);
    EXPECT_TRUE(map.Delete(&one));
    EXPECT_EQ(map.Find(&one), nullptr);
    EXPECT_EQ(map.Find(&near)->value.val, other);
    ASSERT_TRUE(map.Add(&one, &one));  // now second in the hash's chain
    EXPECT_EQ(map.Find(&one)->value.val, 1.0);
    EXPECT_TRUE(map.Delete(&near));
    EXPECT_EQ(map.Find(&near), nullptr);
    EXPECT_EQ(map.Find(&one)->value.val, 1.0);
}

// Thousands of adds, sets and deletes of text and number keys and the
// undefined key (the lookup index grows many times and empties slots)
// against a model of the order: by bucket, then by insertion; a set keeps an
// entry's place.
TEST_F(DsStructures, MapOrderAndLookupSurviveChurn) {
    std::vector<RValue> keys;
    for (int i = 0; i < 3000; ++i)
        keys.push_back(
            i % 3 == 0
                ? RValue::Real(i * 0.5)
                : RValue::Text(std::string("k").append(std::to_string(i * 7919 % 3001)).c_str()));
    // Two texts of one CRC-32: one stored hash, chained in the index.
    keys.push_back(RValue::Text("plumless"));
    keys.push_back(RValue::Text("buckeroo"));
    // The undefined key: stored hash 0.
    keys.push_back(RValue());
    for (int32_t buckets : {1, 256, 4096}) {
        SCOPED_TRACE(buckets);
        CDS_Map map(buckets);
        std::vector<int> serial(keys.size(), -1);  // -1: absent
        std::mt19937 rng(5);
        int next = 0;
        for (int step = 0; step < 20000; ++step) {
            const size_t k = rng() % keys.size();
            const RValue value = RValue::Real(step);
            if (rng() % 3 == 0) {
                EXPECT_EQ(map.Delete(&keys[k]), serial[k] >= 0);
                serial[k] = -1;
            } else {
                map.Set(&keys[k], &value);
                if (serial[k] < 0) serial[k] = next++;
            }
        }
        std::vector<std::tuple<uint32_t, int, std::string>> model;
        for (size_t k = 0; k < keys.size(); ++k)
            if (serial[k] >= 0)
                model.emplace_back(CDS_Map::HashKey(&keys[k]) & static_cast<uint32_t>(buckets - 1),
                                   serial[k], Text(keys[k]));
        std::sort(model.begin(), model.end());
        std::vector<std::string> visited, wanted;
        for (const DsMapNode* n = map.First(); n; n = map.Next(n)) visited.push_back(Text(n->key));
        for (const auto& entry : model) wanted.push_back(std::get<2>(entry));
        ASSERT_EQ(visited, wanted);
        for (size_t k = 0; k < keys.size(); ++k) {
            const DsMapNode* n = map.Find(&keys[k]);
            ASSERT_EQ(n != nullptr, serial[k] >= 0) << Text(keys[k]);
            if (n) {
                EXPECT_EQ(Text(n->key), Text(keys[k]));
            }
        }
        // Emptying the map and filling it again starts a fresh index.
        for (const RValue& key : keys) map.Delete(&key);
        EXPECT_EQ(map.First(), nullptr);
        for (const RValue& key : keys) EXPECT_TRUE(map.Add(&key, &key));
        for (const RValue& key : keys) EXPECT_EQ(Text(map.Find(&key)->value), Text(key));
    }
}

TEST_F(DsStructures, EmptyingAMapReleasesEveryEntryItEverHeld) {
    // Entries past the small node chunks into several large ones, some
    // deleted and their nodes taken again, all holding one shared text:
    // whatever empties the map gives every reference back.
    const RValue shared = RValue::Text("shared value");
    const int32_t alone = shared.pString->m_RefCount;
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        {
            CDS_Map map;
            for (int i = 0; i < 700; ++i) {
                const RValue key = RValue::Real(i);
                map.Add(&key, &shared);
            }
            for (int i = 0; i < 700; i += 3) {
                const RValue key = RValue::Real(i);
                map.Delete(&key);
            }
            for (int i = 700; i < 800; ++i) {
                const RValue key = RValue::Text(std::string("t").append(std::to_string(i)).c_str());
                map.Add(&key, &shared);
            }
            EXPECT_EQ(shared.pString->m_RefCount, alone + 566);
            if (way == 0) map.Clear();
            if (way == 1) {
                char* empty = CDS_Map().Write();
                EXPECT_TRUE(map.Read(empty));
                MemoryManager::Free(empty);
            }
            EXPECT_EQ(shared.pString->m_RefCount, way == 2 ? alone + 566 : alone);
            if (way < 2) {
                // The emptied map fills again from fresh chunks.
                const RValue key = RValue::Real(1);
                EXPECT_TRUE(map.Add(&key, &shared));
                EXPECT_EQ(Text(map.Find(&key)->value), "shared value");
            }
        }
        EXPECT_EQ(shared.pString->m_RefCount, alone);
    }
}

TEST_F(DsStructures, GridCopiesARegionOntoItself) {
    CDS_Grid g(4, 1);
    const char* names[] = {"a", "b", "c", "d"};
    for (int x = 0; x < 4; ++x) {
        const RValue v = RValue::Text(names[x]);
        DsGrid_SetCell(&g, x, 0, &v);
    }
    g.GridRegionOperation(DS_OP_SET, &g, 0, 0, 2, 0, 1, 0);
    std::vector<std::string> row;
    for (int x = 0; x < 4; ++x) row.push_back(Text(*g.Cell(x, 0)));
    EXPECT_EQ(row, (std::vector<std::string>{"a", "a", "b", "c"}));
    // And leftwards: the walk turns round.
    g.GridRegionOperation(DS_OP_SET, &g, 1, 0, 3, 0, 0, 0);
    row.clear();
    for (int x = 0; x < 4; ++x) row.push_back(Text(*g.Cell(x, 0)));
    EXPECT_EQ(row, (std::vector<std::string>{"a", "b", "c", "c"}));
    // Rows the same way: down the grid the walk starts at the bottom.
    CDS_Grid column(1, 4);
    for (int y = 0; y < 4; ++y) {
        const RValue v = RValue::Text(names[y]);
        DsGrid_SetCell(&column, 0, y, &v);
    }
    column.GridRegionOperation(DS_OP_SET, &column, 0, 0, 0, 2, 0, 1);
    std::vector<std::string> cells;
    for (int y = 0; y < 4; ++y) cells.push_back(Text(*column.Cell(0, y)));
    EXPECT_EQ(cells, (std::vector<std::string>{"a", "a", "b", "c"}));
    column.GridRegionOperation(DS_OP_SET, &column, 0, 1, 0, 3, 0, 0);
    cells.clear();
    for (int y = 0; y < 4; ++y) cells.push_back(Text(*column.Cell(0, y)));
    EXPECT_EQ(cells, (std::vector<std::string>{"a", "b", "c", "c"}));
}

TEST_F(DsStructures, GridAreasAndCellOperations) {
    CDS_Grid g(4, 4);
    const RValue one = RValue::Real(1);
    g.RegionOperation(DS_OP_SET, 5, 5, 2, 2, &one);  // corners in any order, clipped
    int set = 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            if (g.Cell(x, y)->val == 1) set += (x >= 2 && y >= 2) ? 1 : 100;
    EXPECT_EQ(set, 4);

    CDS_Grid d(4, 4);
    d.DiskOperation(DS_OP_SET, &one, 1.5, 1.5, 0.5);
    RValue sum;
    d.GetDiskSum(&sum, 1.5, 1.5, 4);
    EXPECT_EQ(sum.val, 0);  // no cell centre within 0.5
    d.DiskOperation(DS_OP_SET, &one, 1.5, 1.5, 0.75);
    d.GetDiskSum(&sum, 1.5, 1.5, 4);
    EXPECT_EQ(sum.val, 4);
    // A cell centre exactly on the rim belongs to the disk.
    CDS_Grid rim(4, 4);
    rim.DiskOperation(DS_OP_SET, &one, 1, 1, 1);
    rim.GetDiskSum(&sum, 1, 1, 4);
    EXPECT_EQ(sum.val, 5);
    // Away from the edges the disk starts at floor(xm - r), a rim cell too.
    CDS_Grid inner(5, 5);
    inner.DiskOperation(DS_OP_SET, &one, 2, 2, 1);
    inner.GetSum(&sum, 0, 0, 4, 4, [](RValue* c) { return c->val; });
    EXPECT_EQ(sum.val, 5);
    EXPECT_EQ(inner.Cell(1, 2)->val, 1);
    EXPECT_EQ(inner.Cell(2, 1)->val, 1);

    // The mean counts plain reals only: not bools, integers or strings.
    CDS_Grid kinds(4, 1);
    const RValue cells[] = {RValue::Real(2), RValue::Bool(true), RValue::Int32(5),
                            RValue::Text("9")};
    for (int x = 0; x < 4; ++x) DsGrid_SetCell(&kinds, x, 0, &cells[x]);
    RValue mean;
    kinds.GetMean(&mean, 0, 0, 3, 0);
    EXPECT_EQ(mean.val, 2);

    struct Op {
        RValue cell;
        int32_t op;
        RValue value;
        const char* expected;
    } ops[] = {
        {RValue::Text("a"), DS_OP_ADD, RValue::Text("b"), "ab"},
        {RValue::Text("a"), DS_OP_ADD, RValue::Real(2), "2"},
        {RValue::Real(3), DS_OP_ADD, RValue::Text("s"), "s"},
        {RValue::Real(3), DS_OP_ADD, RValue::Real(4), "7"},
        {RValue::Text("a"), DS_OP_MULTIPLY, RValue::Real(2), "a"},
        {RValue::Real(3), DS_OP_MULTIPLY, RValue::Real(4), "12"},
    };
    CDS_Grid c(1, 1);
    for (Op& o : ops) {
        DsGrid_SetCell(&c, 0, 0, &o.cell);
        c.CellOperation(0, o.op, 0, 0, &o.value);
        EXPECT_EQ(Text(*c.Cell(0, 0)), o.expected);
    }
    // Two texts join to at most 1,023 bytes.
    const RValue longText = RValue::Text(std::string(1000, 'a').c_str());
    const RValue tail = RValue::Text(std::string(100, 'b').c_str());
    DsGrid_SetCell(&c, 0, 0, &longText);
    c.CellOperation(0, DS_OP_ADD, 0, 0, &tail);
    EXPECT_EQ(Text(*c.Cell(0, 0)), std::string(1000, 'a') + std::string(23, 'b'));
    // x = width is outside the grid even where x + y * width names a cell.
    CDS_Grid bounds(2, 2);
    bounds.CellOperation(0, DS_OP_ADD, 2, 0, &one);
    bounds.CellOperation(0, DS_OP_SET, -1, 1, &one);
    bounds.GetSum(&sum, 0, 0, 1, 1, [](RValue* c) { return c->val; });
    EXPECT_EQ(sum.val, 0);
    // An area without a cell leaves the maximum's and minimum's result as it was.
    RValue kept = RValue::Real(42);
    bounds.GetMax(&kept, 5, 5, 7, 7);
    bounds.GetMin(&kept, -3, 0, -1, 1);
    bounds.GetDiskMax(&kept, 9, 9, 1);
    bounds.GetDiskMin(&kept, 9, 9, 1);
    EXPECT_EQ(kept.val, 42);
    CDS_Grid z(3, 2);
    z.SetSize(0, 5);
    EXPECT_EQ(z.m_Cells, nullptr);
    CDS_Grid negative(-3, 2);
    EXPECT_EQ(negative.m_Width, 0);
}

TEST_F(DsStructures, PriorityTiesGoToTheLowerIndex) {
    auto run = [](std::vector<std::pair<const char*, double>> pairs, int removals) {
        CDS_Priority p;
        for (auto& [v, pr] : pairs) {
            const RValue value = RValue::Text(v), priority = RValue::Real(pr);
            p.Add(&value, &priority);
        }
        std::string order;
        for (int i = 0; i < removals; ++i) {
            RValue out;
            p.DeleteMin(&out);
            order += Text(out);
        }
        return order;
    };
    // c moves into b's index when b goes, so c is the next minimum.
    EXPECT_EQ(run({{"a", 5}, {"b", 1}, {"c", 1}}, 3), "bca");
    EXPECT_EQ(run({{"a", 1}, {"b", 1}, {"c", 1}}, 3), "acb");
    EXPECT_EQ(run({{"a", 1}, {"b", 1.000000001}}, 1), "a");
    CDS_Priority empty;
    RValue out = RValue::Text("old");
    empty.DeleteMin(&out);
    EXPECT_EQ(Text(out), "0");
}

// The highest priority mirrors the lowest: ties keep the lower index and a
// removal moves the last pair into the hole. Changing or deleting by value
// touches only the first equal value in index order.
TEST_F(DsStructures, PriorityMaximumChangesAndDeletionsByValue) {
    auto make = [](CDS_Priority& p, std::vector<std::pair<const char*, double>> pairs) {
        for (auto& [v, pr] : pairs) {
            const RValue value = RValue::Text(v), priority = RValue::Real(pr);
            p.Add(&value, &priority);
        }
    };
    auto drainMax = [](CDS_Priority& p) {
        std::string order;
        while (!p.Empty()) {
            const std::string top = Text(*p.FindMax());
            RValue out;
            p.DeleteMax(&out);
            EXPECT_EQ(Text(out), top);
            order += Text(out);
        }
        return order;
    };
    {
        // d moves into b's index when b goes, so d is the next maximum.
        CDS_Priority p;
        make(p, {{"a", 1}, {"b", 9}, {"c", 9}, {"d", 9}});
        EXPECT_EQ(Text(*p.FindMax()), "b");
        EXPECT_EQ(drainMax(p), "bdca");
        RValue out = RValue::Text("old");
        p.DeleteMax(&out);
        EXPECT_EQ(Text(out), "0");
        EXPECT_EQ(p.FindMax(), nullptr);
    }
    {
        // The second "x" keeps its priority; the change lifts the first.
        CDS_Priority p;
        make(p, {{"x", 1}, {"y", 5}, {"x", 2}});
        const RValue x = RValue::Text("x"), high = RValue::Real(10), missing = RValue::Text("z");
        p.ChangePriority(&x, &high);
        p.ChangePriority(&missing, &high);
        EXPECT_EQ(p.FindPriority(&x)->val, 10.0);
        EXPECT_EQ(Text(*p.FindMax()), "x");
        RValue out;
        p.DeleteMax(&out);
        EXPECT_EQ(Text(out), "x");
        EXPECT_EQ(p.FindPriority(&x)->val, 2.0);
        EXPECT_EQ(Text(*p.FindMax()), "y");
    }
    {
        // Deleting a moves c into index 0; the first "b" goes, the second stays.
        CDS_Priority p;
        make(p, {{"a", 3}, {"b", 3}, {"b", 4}, {"c", 3}});
        const RValue a = RValue::Text("a"), b = RValue::Text("b"), z = RValue::Text("z");
        p.DeleteValue(&z);
        EXPECT_EQ(p.Size(), 4);
        p.DeleteValue(&a);
        EXPECT_EQ(p.Size(), 3);
        EXPECT_EQ(Text(*p.FindMin()), "c");
        p.DeleteValue(&b);
        EXPECT_EQ(p.Size(), 2);
        EXPECT_EQ(p.FindPriority(&b)->val, 4.0);
        EXPECT_EQ(drainMax(p), "bc");
    }
}

RValue Marked(int32_t handle, uint32_t mark) {
    RValue v = RValue::Real(handle);
    v.kind |= mark;
    return v;
}

TEST_F(DsStructures, StructuresThatNameThemselvesAreDestroyedOnce) {
    // A map holding itself, a list holding itself, and a map <-> list cycle
    // that also names one list twice.
    const int32_t self = Ds.maps.Store(new CDS_Map());
    const RValue key = RValue::Text("me");
    const RValue selfMark = Marked(self, DS_MARK_MAP);
    Ds.maps.Get(self)->Add(&key, &selfMark);
    Ds.maps.Get(self)->Clear();  // clearing keeps the map itself
    EXPECT_NE(Ds.maps.Get(self), nullptr);
    Ds.maps.Get(self)->Add(&key, &selfMark);
    EXPECT_TRUE(DS_DestroyMap(self));

    const int32_t own = Ds.lists.Store(new CDS_List());
    const RValue ownMark = Marked(own, DS_MARK_LIST);
    Ds.lists.Get(own)->Add(&ownMark);
    Ds.lists.Get(own)->Clear();  // met again while clearing: left alone
    EXPECT_NE(Ds.lists.Get(own), nullptr);
    EXPECT_EQ(Ds.lists.Get(own)->Size(), 0);

    const int32_t list = Ds.lists.Store(new CDS_List());
    const RValue listMark = Marked(list, DS_MARK_LIST);
    Ds.lists.Get(list)->Add(&listMark);
    Ds.lists.Get(list)->Add(&listMark);
    const int32_t map = Ds.maps.Store(new CDS_Map());
    const RValue mapMark = Marked(map, DS_MARK_MAP);
    Ds.lists.Get(list)->Add(&mapMark);
    Ds.maps.Get(map)->Add(&key, &listMark);
    Ds.maps.Get(map)->Clear();  // destroys the list, which names the map back
    EXPECT_EQ(Ds.lists.Get(list), nullptr);
    EXPECT_NE(Ds.maps.Get(map), nullptr);
    EXPECT_TRUE(DS_DestroyMap(map));

    // A deleted entry's nested map stays alive.
    const int32_t outer = Ds.maps.Store(new CDS_Map());
    const int32_t inner = Ds.maps.Store(new CDS_Map());
    const RValue innerMark = Marked(inner, DS_MARK_MAP);
    Ds.maps.Get(outer)->Add(&key, &innerMark);
    Ds.maps.Get(outer)->Delete(&key);
    EXPECT_NE(Ds.maps.Get(inner), nullptr);
}

}  // namespace
