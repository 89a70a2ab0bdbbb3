#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/chash.h"
#include "engine/runtime/hash_map.h"

namespace {

using IntMap = CHashMap<int32_t, int32_t>;

TEST(CHashMap, GrowsBeforeTheInsertThatPassesSixtyPercent) {
    IntMap map(8);
    // (insert number, capacity after it, threshold after it)
    const struct {
        int insert, capacity, threshold;
    } steps[] = {{5, 8, 4}, {6, 16, 9}, {10, 16, 9}, {11, 32, 19}, {20, 32, 19}, {21, 64, 38}};
    int inserted = 0;
    for (const auto& s : steps) {
        while (inserted < s.insert) {
            map.Insert(inserted * 7, inserted);
            ++inserted;
        }
        EXPECT_EQ(map.Capacity(), s.capacity) << "after insert " << s.insert;
        EXPECT_EQ(map.GrowThreshold(), s.threshold) << "after insert " << s.insert;
    }
    for (int i = 0; i < inserted; ++i) ASSERT_NE(map.Find(i * 7), nullptr) << i;
    EXPECT_EQ(map.Count(), 21);
}

TEST(CHashMap, InsertingAnExistingKeyReplacesItsValue) {
    IntMap map(8);
    map.Insert(3, 30);
    map.Insert(3, 31);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(*map.Find(3), 31);
}

TEST(CHashMap, CollidingKeysProbeAndAbsentKeysStopEarly) {
    IntMap map(8);
    map.Insert(7, 70);    // hash 8: home entry 0
    map.Insert(15, 150);  // hash 16: home entry 0, displaced to entry 1
    EXPECT_EQ(map.Entries()[0].key, 7);
    EXPECT_EQ(map.Entries()[1].key, 15);
    EXPECT_EQ(map.ProbeDistance(1), 1);
    EXPECT_EQ(map.Find(23), nullptr);  // hash 24, home 0: probes 0 and 1, then empty
    EXPECT_EQ(*map.Find(15), 150);
}

TEST(CHashMap, RobinHoodDisplacesEntriesCloserToHome) {
    IntMap map(16);
    map.Insert(0, 0);    // home 1
    map.Insert(16, 16);  // home 1 -> entry 2
    map.Insert(1, 1);    // home 2: the entry at 2 is farther from home, so 1 goes on to 3
    map.Insert(32, 32);  // home 1: distance 2 beats 1's distance 1 at entry 3
    EXPECT_EQ(map.Entries()[3].key, 32);
    EXPECT_EQ(map.Entries()[4].key, 1);
    for (int k : {0, 16, 1, 32}) EXPECT_EQ(*map.Find(k), k);
}

TEST(CHashMap, DeleteShiftsTheRunBack) {
    IntMap map(16);
    // 0,16,32,48 share home 1; 5 sits at its home 6 right after the run and
    // must stay there.
    for (int k : {0, 16, 32, 48, 2, 5}) map.Insert(k, k + 100);
    ASSERT_TRUE(map.Delete(0));
    EXPECT_FALSE(map.Delete(0));
    EXPECT_EQ(map.Count(), 5);
    for (int k : {16, 32, 48, 2, 5}) {
        ASSERT_NE(map.Find(k), nullptr) << k;
        EXPECT_EQ(*map.Find(k), k + 100);
    }
    EXPECT_EQ(map.Entries()[1].key, 16);  // each moved one entry back
    EXPECT_EQ(map.ProbeDistance(1), 0);
    // Every used entry's distance stays consistent with a gap-free run.
    for (int i = 0; i < map.Capacity(); ++i) {
        if (map.Entries()[i].hash == 0) continue;
        const int prev = (i + map.Capacity() - 1) % map.Capacity();
        if (map.ProbeDistance(i) > 0) {
            EXPECT_NE(map.Entries()[prev].hash, 0u) << i;
        }
    }
}

TEST(CHashMap, KeysWhoseHashIsZeroAreStillFound) {
    IntMap ints(8);
    ints.Insert(-1, 1);         // k + 1 == 0
    ints.Insert(INT32_MAX, 2);  // k + 1 == 0x80000000: 31-bit hash 0
    ints.Insert(0, 3);
    EXPECT_EQ(*ints.Find(-1), 1);
    EXPECT_EQ(*ints.Find(INT32_MAX), 2);
    EXPECT_EQ(*ints.Find(0), 3);

    CHashMap<const char*, int32_t> names(8);
    const char* zeroHash = "k13c2d217";  // MurmurHash3 0x80000000
    ASSERT_EQ(StringHash(zeroHash) & 0x7fffffffu, 0u);
    names.InsertName(zeroHash, 9);
    const std::string copy = zeroHash;
    ASSERT_NE(names.Find(copy.c_str()), nullptr);
    EXPECT_EQ(*names.Find(copy.c_str()), 9);
    EXPECT_TRUE(names.DeleteName(copy.c_str()));
    EXPECT_EQ(names.Count(), 0);
}

TEST(CHashMap, TextKeysMatchByTextOnLookupButByPointerOnInsert) {
    CHashMap<const char*, int32_t> names(8);
    const std::string a = "speed", b = "speed";
    names.InsertName(a.c_str(), 1);
    names.InsertName(b.c_str(), 2);  // another pointer: a second entry
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(*names.Find("speed"), 1);  // the first on the probe path
    names.InsertName(a.c_str(), 3);      // the same pointer: replaced
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Find("direction"), nullptr);
}

TEST(CHashMap, PointerKeysCompareThePointer) {
    CHashMap<void*, int32_t> map(16);
    std::vector<int> storage(40);
    for (int i = 0; i < 40; ++i) map.Insert(&storage[i], i);  // many share (p >> 8) + 1
    for (int i = 0; i < 40; ++i) EXPECT_EQ(*map.Find(&storage[i]), i);
}

TEST(StringHash, MatchesMurmurHash3Reference) {
    // SMHasher's verification: hash keys {0}, {0,1}, ... {0..254} with seed
    // 256 - n, then hash the 256 little-endian results with seed 0.
    uint8_t key[256];
    uint8_t hashes[256 * 4];
    for (int i = 0; i < 256; ++i) {
        key[i] = static_cast<uint8_t>(i);
        const uint32_t h = MurmurHash3_x86_32(key, i, 256 - i);
        for (int b = 0; b < 4; ++b) hashes[i * 4 + b] = static_cast<uint8_t>(h >> (8 * b));
    }
    EXPECT_EQ(MurmurHash3_x86_32(hashes, sizeof hashes, 0), 0xB0F57EE3u);
    EXPECT_EQ(StringHash(""), 0u);
    EXPECT_EQ(StringHash(nullptr), 0u);
}

TEST(CHash, SharedBucketsKeepEveryNode) {
    CHash<int> ids(512);
    int five = 5, other = 517, again = 1029;
    ids.Insert(5, &five);
    ids.Insert(517, &other);  // bucket 5 as well
    ids.Insert(1029, &again);
    EXPECT_EQ(ids.Find(517), &other);
    EXPECT_TRUE(ids.Delete(517));
    EXPECT_EQ(ids.Find(517), nullptr);
    EXPECT_EQ(ids.Find(5), &five);
    EXPECT_EQ(ids.Find(1029), &again);
    EXPECT_TRUE(ids.Delete(5));
    EXPECT_TRUE(ids.Delete(1029));
    EXPECT_EQ(ids.Count(), 0);
    EXPECT_FALSE(ids.Delete(5));
}

}  // namespace
