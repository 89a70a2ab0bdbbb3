// The pool class, the page table and the heap-block set on their own.
#include "engine/runtime/bucket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "engine/runtime/heap_block_set.h"
#include "engine/runtime/page_table.h"

namespace {

using SmallPool = CBucket<64u, 4096u, false>;

TEST(Bucket, PageLayoutAndFreeListOrder) {
    static_assert(SmallPool::kElementsPerPage == 63);
    static_assert(SmallPool::kPageBytes == 4096 + 64 + 16);
    SmallPool pool;
    auto* top = static_cast<unsigned char*>(pool.Alloc());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(pool.UsedCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 62);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(top) % 64, 0u);

    // Highest element first, then downwards without gaps.
    std::vector<unsigned char*> taken{top};
    for (int i = 1; i < 63; ++i) {
        auto* next = static_cast<unsigned char*>(pool.Alloc());
        ASSERT_EQ(next, top - 64 * i);
        taken.push_back(next);
    }
    unsigned char* lowest = taken.back();
    EXPECT_EQ(pool.FreeCount(), 0);
    // Bytes past an element's link still hold the page fill.
    for (int i = 8; i < 64; ++i) EXPECT_EQ(lowest[i], CBucketBase::kPageFill);

    EXPECT_TRUE(pool.Owns(lowest));
    EXPECT_TRUE(pool.Owns(top));
    EXPECT_FALSE(pool.Owns(lowest - 64));  // would overlap the page header
    EXPECT_FALSE(pool.Owns(top + 64));
    EXPECT_FALSE(pool.Owns(top + 8));

    // A 64th request makes a second page.
    void* other = pool.Alloc();
    EXPECT_FALSE(other >= lowest && other <= top);
    EXPECT_EQ(pool.FreeCount(), 62);

    // Free takes only its own elements; the last freed comes out next.
    int foreign = 0;
    EXPECT_FALSE(pool.Free(&foreign));
    EXPECT_FALSE(pool.Free(top + 8));
    EXPECT_TRUE(pool.Free(lowest));
    EXPECT_TRUE(pool.Free(top));
    EXPECT_EQ(pool.Alloc(), top);
    EXPECT_EQ(pool.Alloc(), lowest);
    pool.Validate();
    pool.ReleasePages();
    EXPECT_EQ(pool.FreeCount(), 0);
}

TEST(Bucket, LargeElementsAlignToTheirSize) {
    CBucket<16384u, 262144u, false> pool;
    for (int i = 0; i < 16; ++i) {
        void* e = pool.Alloc();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 16384, 0u);
    }
    pool.ReleasePages();
}

TEST(Bucket, ValidateStopsOnAStrayFreeElement) {
    SmallPool pool;
    auto* head = static_cast<unsigned char*>(pool.Alloc());
    pool.Free(head);
    pool.Validate();
    // The first free element's link now leads out of the pool's pages.
    static unsigned char stray[64];
    void* strayAddress = stray;
    std::memcpy(head, &strayAddress, sizeof strayAddress);
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            pool.Validate();
        },
        "free element .* lies outside its pages");
    pool.ReleasePages();
}

// Links elements into a null-terminated run, first to last.
void* LinkedRun(const std::vector<void*>& elements) {
    for (size_t i = 0; i < elements.size(); ++i)
        CBucketBase::SetLink(elements[i], i + 1 < elements.size() ? elements[i + 1] : nullptr);
    return elements.front();
}

TEST(Bucket, BatchesMoveWholeCountAsFreeAndRefillTheFreeList) {
    SmallPool pool;
    std::vector<void*> page;
    for (int i = 0; i < 63; ++i) page.push_back(pool.Alloc());
    ASSERT_EQ(pool.FreeCount(), 0);
    const std::vector<void*> older(page.begin(), page.begin() + 4);
    const std::vector<void*> newer(page.begin() + 4, page.begin() + 6);
    pool.PushBatch(LinkedRun(older), 4);
    pool.PushBatch(LinkedRun(newer), 2);
    EXPECT_EQ(pool.FreeCount(), 6);
    EXPECT_EQ(pool.UsedCount(), 57);
    pool.Validate();

    // The newest batch comes off whole, its elements handed out.
    int32_t count = 0;
    EXPECT_EQ(pool.PopBatch(&count), newer.front());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pool.FreeCount(), 4);
    EXPECT_EQ(pool.UsedCount(), 59);
    pool.PushBatch(LinkedRun(newer), 2);

    // With the free list empty, the batches feed it newest first, each in
    // its run's order, before any page is made.
    std::vector<void*> out;
    for (int i = 0; i < 6; ++i) out.push_back(pool.Alloc());
    std::vector<void*> expected = newer;
    expected.insert(expected.end(), older.begin(), older.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.PopBatch(&count), nullptr);
    void* fresh = pool.Alloc();  // now a second page
    EXPECT_EQ(std::find(page.begin(), page.end(), fresh), page.end());
    pool.ReleasePages();
}

TEST(Bucket, ValidateStopsOnAStrayOrMiscountedBatch) {
    SmallPool pool;
    std::vector<void*> taken{pool.Alloc(), pool.Alloc()};
    pool.PushBatch(LinkedRun(taken), 2);
    pool.Validate();
    static unsigned char stray[64];
    CBucketBase::SetLink(taken[0], stray);
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            pool.Validate();
        },
        "free element .* lies outside its pages");
    CBucketBase::SetLink(taken[0], taken[1]);
    pool.Validate();
    // A run longer than its batch says is as damaged as a stray link.
    int32_t count = 0;
    ASSERT_EQ(pool.PopBatch(&count), taken[0]);
    taken.push_back(pool.Alloc());
    pool.PushBatch(LinkedRun(taken), 2);
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            pool.Validate();
        },
        "the run of free elements at .* counts 2 but links 3");
    pool.ReleasePages();
}

TEST(PageTable, KeepsOrderAndFindsInteriorAddresses) {
    static CPageTable table;  // static: its storage stays reachable
    ASSERT_TRUE(table.Create());
    EXPECT_EQ(table.Capacity(), 16);
    // Pages of 0x1000 bytes at 0x30000, 0x10000, 0x20000.
    const uintptr_t pages[] = {0x30000, 0x10000, 0x20000};
    for (uintptr_t p : pages) ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(p), 0x1000));
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.At(0).first, 0x10000u);
    EXPECT_EQ(table.At(1).first, 0x20000u);
    EXPECT_EQ(table.At(2).last, 0x30fffu);

    struct Case {
        uintptr_t address;
        uintptr_t page;  // 0: none
    };
    const Case cases[] = {{0x0ffff, 0},       {0x10000, 0},       {0x10001, 0x10000},
                          {0x10fff, 0x10000}, {0x11000, 0},       {0x20010, 0x20000},
                          {0x2ffff, 0},       {0x30fff, 0x30000}, {0x31000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(table.Find(reinterpret_cast<void*>(c.address)), reinterpret_cast<void*>(c.page));
    }

    // Growth by half when count + 1 reaches the capacity: 16 -> 24 -> 36.
    for (uintptr_t p = 0x100000; table.Count() < 15; p += 0x10000) {
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(p), 0x1000));
    }
    EXPECT_EQ(table.Capacity(), 16);
    ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(0x5000), 0x1000));
    EXPECT_EQ(table.Capacity(), 24);
    for (uintptr_t p = 0x1000000; table.Count() < 24; p += 0x10000) {
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(p), 0x1000));
    }
    EXPECT_EQ(table.Capacity(), 36);
    for (int32_t i = 1; i < table.Count(); ++i) EXPECT_LT(table.At(i - 1).first, table.At(i).first);
    EXPECT_EQ(table.Find(reinterpret_cast<void*>(0x5800)), reinterpret_cast<void*>(0x5000));
}

// The constant-time index answers what the sorted table answers, hands back
// each page's tag, and leaves granules touched by more than two pages to the
// search.
TEST(PageTable, IndexAgreesWithTheSearch) {
    static CPageTable table;  // static: its storage stays reachable
    struct Page {
        uintptr_t first;
        size_t bytes;
        uint32_t tag;
    };
    // Manager-sized pages (larger than a 128 KiB granule), two sharing a
    // granule, and three small ones crowding one granule.
    const Page pages[] = {{0x7f0000100010, 0x20020, 1}, {0x7f0000120040, 0x100110, 6},
                          {0x7f0000400000, 0x40010, 7}, {0x7f0001000000, 0x1000, 0},
                          {0x7f0001002000, 0x1000, 0},  {0x7f0001004000, 0x1000, 0}};
    for (const Page& p : pages)
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(p.first), p.bytes, p.tag));
    std::mt19937_64 rng(3);
    int searched = 0;
    for (int i = 0; i < 20000; ++i) {
        const Page& near = pages[rng() % std::size(pages)];
        const uintptr_t address = near.first - 0x100 + rng() % (near.bytes + 0x200);
        const auto* block = reinterpret_cast<const void*>(address);
        void* expected = nullptr;
        uint32_t tag = 0;
        for (const Page& p : pages) {
            if (p.first < address && address <= p.first + p.bytes - 1) {
                expected = reinterpret_cast<void*>(p.first);
                tag = p.tag;
            }
        }
        const CPageTable::FastResult fast = table.FindFast(block);
        if (fast.unknown) {
            ++searched;
            EXPECT_GE(address, 0x7f0001000000u);  // only the crowded granule
        } else {
            ASSERT_EQ(fast.page, expected) << std::hex << address;
            if (expected) {
                EXPECT_EQ(fast.tag, tag);
            }
        }
        ASSERT_EQ(table.Find(block), expected) << std::hex << address;
    }
    EXPECT_GT(searched, 0);
}

TEST(HeapBlockSet, AgreesWithAReferenceSetThroughGrowthAndRemoval) {
    static CHeapBlockSet set;  // static: its storage stays reachable
    std::set<uintptr_t> reference;
    std::mt19937_64 rng(7);
    // Keys crowd into a small range so probe runs form and wrap.
    for (int step = 0; step < 200000; ++step) {
        const uintptr_t key = 0x10000 + (rng() % 5000) * 16;
        const auto* block = reinterpret_cast<const void*>(key);
        if (rng() % 3 == 0) {
            ASSERT_EQ(set.Erase(block), reference.erase(key) == 1);
        } else {
            ASSERT_TRUE(set.Insert(block));
            reference.insert(key);
        }
        ASSERT_EQ(set.Count(), reference.size());
    }
    for (uintptr_t key = 0x10000; key < 0x10000 + 5000 * 16; key += 16) {
        ASSERT_EQ(set.Contains(reinterpret_cast<const void*>(key)), reference.count(key) == 1);
    }
}

}  // namespace
