#include "engine/runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/runtime/mutex.h"

namespace {

#ifdef VT_MM_PASSTHROUGH
#define SKIP_WITHOUT_POOLS() \
    GTEST_SKIP() << "passthrough build: the pools are off and every block is a heap block"
constexpr bool kPools = false;
#else
#define SKIP_WITHOUT_POOLS() static_cast<void>(0)
constexpr bool kPools = true;
#endif

void* Alloc(size_t size, bool clear = true) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, clear);
}
void* Realloc(void* block, size_t size) {
    return MemoryManager::Realloc(block, size, __FILE__, __LINE__);
}

// The manager is process-wide: every test starts with the pools on (Init is
// idempotent) and gives back what it takes.
class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager::Init(); }
    void TearDown() override { MemoryManager::SetPoolsOn(true); }
};

// Blocks obtained while the pools are off are heap blocks whatever their size.
void* HeapBlock(size_t size) {
    MemoryManager::SetPoolsOn(false);
    void* block = Alloc(size);
    MemoryManager::SetPoolsOn(true);
    return block;
}

TEST_F(MemoryManagerTest, SizeClassesChoosePoolOrHeap) {
    struct Case {
        size_t size;
        size_t element;  // 0: heap block
    };
    const Case cases[] = {{1, 8},     {8, 8},     {9, 16},      {16, 16},   {17, 32},
                          {100, 128}, {256, 256}, {257, 0},     {16383, 0}, {16384, 16384},
                          {16385, 0}, {70000, 0}, {1u << 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MemoryManager::PoolElementSize(c.size), c.element);
        auto* block = static_cast<unsigned char*>(Alloc(c.size));
        ASSERT_NE(block, nullptr);
        const bool pooled = kPools && c.element != 0;
        EXPECT_EQ(MemoryManager::IsAllocated(block), !pooled);
        EXPECT_EQ(MemoryManager::SizeOf(block), pooled ? c.element : c.size);
        if (pooled) {
            // Elements are aligned to their own size.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.element, 0u);
        }
        for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
        std::memset(block, 0xAB, c.size);
        MemoryManager::Free(block);
    }
    EXPECT_EQ(Alloc(0), nullptr);
    MemoryManager::Free(nullptr);
}

TEST_F(MemoryManagerTest, ClearZeroesAReusedElementWhole) {
    SKIP_WITHOUT_POOLS();
    auto* dirty = static_cast<unsigned char*>(Alloc(20));
    std::memset(dirty, 0xCD, 32);
    MemoryManager::Free(dirty);
    auto* again = static_cast<unsigned char*>(Alloc(20));
    ASSERT_EQ(again, dirty);  // the freed element is the first free one
    for (int i = 0; i < 32; ++i) EXPECT_EQ(again[i], 0) << "byte " << i;
    MemoryManager::Free(again);
}

TEST_F(MemoryManagerTest, FreshPageHandsOutHighestElementFirst) {
    SKIP_WITHOUT_POOLS();
    // Drain the 16384-byte pool so the next request makes a page (15 elements).
    std::vector<void*> held;
    while (MemoryManager::FreeInPool(16384) > 0) held.push_back(Alloc(16384, false));
    auto* first = static_cast<unsigned char*>(Alloc(16384, false));
    EXPECT_EQ(MemoryManager::FreeInPool(16384), 14);
    auto* second = static_cast<unsigned char*>(Alloc(16384, false));
    EXPECT_EQ(second, first - 16384);
    // The remaining 13 continue downwards; the 15 are one run of elements.
    unsigned char* expected = second;
    held.push_back(first);
    held.push_back(second);
    while (MemoryManager::FreeInPool(16384) > 0) {
        expected -= 16384;
        void* next = Alloc(16384, false);
        held.push_back(next);
        EXPECT_EQ(next, expected);
    }
    for (void* block : held) MemoryManager::Free(block);
    MemoryManager::ValidateBuckets();
}

TEST_F(MemoryManagerTest, ReallocGrowsOnlyWhenNeeded) {
    // Heap block of 100 bytes.
    auto* block = static_cast<unsigned char*>(HeapBlock(100));
    ASSERT_TRUE(MemoryManager::IsAllocated(block));
    for (int i = 0; i < 100; ++i) block[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(Realloc(block, 100), block);
    EXPECT_EQ(Realloc(block, 50), block);  // never shrinks
    const int32_t blocks = MemoryManager::HeapBlockCount();
    EXPECT_EQ(Realloc(block, 0), block);  // frees nothing
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
    EXPECT_TRUE(MemoryManager::IsAllocated(block));

    auto* moved = static_cast<unsigned char*>(Realloc(block, 101));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], i + 1) << "byte " << i;
    EXPECT_EQ(moved[100], 0);
    MemoryManager::Free(moved);

    // Null block: a cleared new one; null and 0: null.
    EXPECT_EQ(Realloc(nullptr, 0), nullptr);
    auto* fresh = static_cast<unsigned char*>(Realloc(nullptr, 300));
    ASSERT_NE(fresh, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(fresh[i], 0);
    MemoryManager::Free(fresh);
}

TEST_F(MemoryManagerTest, ReallocClearsTheTailEvenInReusedMemory) {
    // The system hands freed memory out again as it was left: a grown block
    // placed where other bytes lay still reads zero past its old bytes. A
    // small size comes back from the allocator's lists, a large one from the
    // top of its heap (the old and the grown block both inside the freed one).
    for (size_t size : {600, 70000}) {
        SCOPED_TRACE(size);
        auto* dirty = static_cast<unsigned char*>(Alloc(2 * size, false));
        std::memset(dirty, 0xA5, 2 * size);
        MemoryManager::Free(dirty);
        const size_t half = size / 2;
        auto* block = static_cast<unsigned char*>(Alloc(half));
        ASSERT_TRUE(MemoryManager::IsAllocated(block));
        std::memset(block, 0x3C, half);
        auto* grown = static_cast<unsigned char*>(Realloc(block, size));
        ASSERT_NE(grown, nullptr);
        for (size_t i = 0; i < half; ++i) ASSERT_EQ(grown[i], 0x3C) << "byte " << i;
        for (size_t i = half; i < size; ++i) ASSERT_EQ(grown[i], 0) << "byte " << i;
        MemoryManager::Free(grown);
    }
}

// Large blocks, grown from small ones and again, through memory that freed
// blocks left dirty: whatever the road, a grown block keeps its bytes, reads
// zero past them, moves, and is counted by its new size.
TEST_F(MemoryManagerTest, GrowingLargeBlocksKeepsBytesAndCounts) {
    constexpr size_t kLarge = size_t{1} << 20;
    struct Case {
        const char* road;
        size_t from;
        size_t to;
    };
    const Case cases[] = {
        {"heap block to a larger one", kLarge / 2, kLarge - 64},
        {"heap block past a mebibyte", kLarge - 64, kLarge + 64},
        {"pool element to a large heap block", 200, kLarge + 10},
        {"large block by a few bytes", 3 * kLarge, 3 * kLarge + 5},
        {"large block to three times its size", kLarge + 1, 3 * kLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        // Memory of a freed dirty block waits for the next ones.
        auto* dirty = static_cast<unsigned char*>(Alloc(8 * kLarge, false));
        std::memset(dirty, 0xA5, 8 * kLarge);
        MemoryManager::Free(dirty);

        const int64_t bytes = MemoryManager::BytesInUse();
        const int32_t blocks = MemoryManager::HeapBlockCount();
        auto* block = static_cast<unsigned char*>(Alloc(c.from, false));
        ASSERT_NE(block, nullptr);
        const size_t kept = MemoryManager::SizeOf(block);  // a pool element keeps it whole
        for (size_t i = 0; i < kept; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
        const bool pooled = !MemoryManager::IsAllocated(block);
        const int64_t counted = MemoryManager::BytesInUse() - (pooled ? 0 : static_cast<int64_t>(c.from));

        auto* grown = static_cast<unsigned char*>(Realloc(block, c.to));
        ASSERT_NE(grown, nullptr);
        EXPECT_NE(grown, block);
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7 + 1)) << "byte " << i;
        for (size_t i = kept; i < c.to; ++i) ASSERT_EQ(grown[i], 0) << "byte " << i;
        EXPECT_TRUE(MemoryManager::IsAllocated(grown));
        EXPECT_EQ(MemoryManager::SizeOf(grown), c.to);
        EXPECT_EQ(MemoryManager::BytesInUse(), counted + static_cast<int64_t>(c.to));
        EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks + 1);
        EXPECT_FALSE(MemoryManager::IsAllocated(block));
        std::memset(grown, 0x5A, c.to);  // every byte is the caller's

        MemoryManager::Free(grown);
        EXPECT_FALSE(MemoryManager::IsAllocated(grown));
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
        EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
    }
}

// A block grown step by step past a few mebibytes, again and again through
// the memory the last one left, keeps every value it was given and reads
// zero past them (the way a growable array fills one).
TEST_F(MemoryManagerTest, LargeBlocksGrownStepByStepKeepTheirValues) {
    const int64_t bytes = MemoryManager::BytesInUse();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        uint32_t* values = nullptr;
        size_t capacity = 0;
        const size_t count = (size_t{3} << 20) / sizeof(uint32_t);
        for (size_t i = 0; i < count; ++i) {
            if (i == capacity) {
                const size_t grown = capacity < 8 ? 8 : capacity + capacity / 2;
                values = static_cast<uint32_t*>(Realloc(values, grown * sizeof(uint32_t)));
                ASSERT_NE(values, nullptr);
                for (size_t j = capacity; j < grown; ++j) ASSERT_EQ(values[j], 0u) << "value " << j;
                capacity = grown;
            }
            values[i] = static_cast<uint32_t>(i) ^ 0x9E3779B9u;
        }
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(values[i], static_cast<uint32_t>(i) ^ 0x9E3779B9u) << "value " << i;
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes + static_cast<int64_t>(capacity * sizeof(uint32_t)));
        MemoryManager::Free(values);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
}

TEST_F(MemoryManagerTest, ReallocOfPoolElementUsesElementCapacity) {
    SKIP_WITHOUT_POOLS();
    auto* block = static_cast<unsigned char*>(Alloc(20));
    std::memset(block, 0x5A, 32);
    EXPECT_EQ(Realloc(block, 30), block);  // same 32-byte element
    EXPECT_EQ(Realloc(block, 32), block);
    const int32_t free32 = MemoryManager::FreeInPool(32);
    EXPECT_EQ(Realloc(block, 0), block);
    EXPECT_EQ(MemoryManager::FreeInPool(32), free32);

    // Into a heap block: all 32 element bytes move, the rest is zero.
    auto* grown = static_cast<unsigned char*>(Realloc(block, 300));
    ASSERT_TRUE(MemoryManager::IsAllocated(grown));
    for (int i = 0; i < 32; ++i) ASSERT_EQ(grown[i], 0x5A);
    for (int i = 32; i < 300; ++i) ASSERT_EQ(grown[i], 0);
    EXPECT_EQ(MemoryManager::FreeInPool(32), free32 + 1);
    MemoryManager::Free(grown);
}

TEST_F(MemoryManagerTest, ReallocFailureLeavesTheOldBlock) {
    auto* block = static_cast<unsigned char*>(Alloc(300));
    std::memset(block, 0x33, 300);
    const int64_t bytes = MemoryManager::BytesInUse();
    MemoryManager::FailHeapAfter(0);
    EXPECT_EQ(Realloc(block, 600), nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(block));
    EXPECT_EQ(MemoryManager::SizeOf(block), 300u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(block[i], 0x33);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    // The switch fired once; the next request succeeds.
    void* grown = Realloc(block, 600);
    ASSERT_NE(grown, nullptr);
    MemoryManager::Free(grown);
}

TEST_F(MemoryManagerTest, ReallocOfForeignBlockAborts) {
    static unsigned char foreign[64];
    // The message goes to standard output; send it where the check looks.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Realloc(foreign + 32, 128);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

TEST_F(MemoryManagerTest, SizesAboveInt32MaxAreRefused) {
    // 4 GiB + 16 would pass as 16 if sizes were truncated to 32 bits.
    const size_t sizes[] = {size_t{INT32_MAX} + 1, (size_t{1} << 32) + 16, SIZE_MAX};
    void* block = Alloc(16);
    std::memset(block, 0x44, 16);
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Alloc(size), nullptr);
        EXPECT_EQ(Realloc(block, size), nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("MemoryManager::Alloc: refused"), std::string::npos) << log;
        EXPECT_NE(log.find("MemoryManager::Realloc: refused"), std::string::npos) << log;
    }
    for (int i = 0; i < 16; ++i) ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0x44);
    MemoryManager::Free(block);
}

TEST_F(MemoryManagerTest, IsAllocatedKnowsOnlyLiveHeapBlocks) {
    void* heap = Alloc(1000);
    EXPECT_TRUE(MemoryManager::IsAllocated(heap));
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));

    // Foreign memory: static data, and the first bytes of a system block (as a
    // loaded data file would be). Nothing before them may be read.
    static unsigned char staticData[64];
    EXPECT_FALSE(MemoryManager::IsAllocated(staticData));
    EXPECT_FALSE(MemoryManager::IsAllocated(staticData + 8));
    auto* image = static_cast<unsigned char*>(std::malloc(64));
    EXPECT_FALSE(MemoryManager::IsAllocated(image));
    EXPECT_FALSE(MemoryManager::IsAllocated(image + 8));
    // A copy of a valid header in front of foreign bytes proves nothing.
    std::memcpy(image, static_cast<unsigned char*>(heap) - 32, 32);
    EXPECT_FALSE(MemoryManager::IsAllocated(image + 32));
    std::free(image);

    // A damaged header is no longer recognised.
    auto* damaged = static_cast<unsigned char*>(Alloc(400));
    damaged[-28] ^= 0xFF;
    EXPECT_FALSE(MemoryManager::IsAllocated(damaged));
    damaged[-28] ^= 0xFF;
    MemoryManager::Free(damaged);

    MemoryManager::Free(heap);
    EXPECT_FALSE(MemoryManager::IsAllocated(heap));
}

TEST_F(MemoryManagerTest, IsAllocatedIsFalseForPoolElements) {
    SKIP_WITHOUT_POOLS();
    // Including the first element of a fresh page, whose header lies before it.
    std::vector<void*> held;
    while (MemoryManager::FreeInPool(16384) > 0) held.push_back(Alloc(16384, false));
    for (int i = 0; i < 15; ++i) held.push_back(Alloc(16384, false));
    for (size_t size : {1, 8, 16, 32, 64, 128, 256}) held.push_back(Alloc(size));
    for (void* block : held) EXPECT_FALSE(MemoryManager::IsAllocated(block));
    for (void* block : held) MemoryManager::Free(block);
}

TEST_F(MemoryManagerTest, BlockFromBeforeInitIsFreedAfterIt) {
    const int64_t bytes = MemoryManager::BytesInUse();
    const int32_t blocks = MemoryManager::HeapBlockCount();
    MemoryManager::SetPoolsOn(false);
    void* early = Alloc(16);
    void* earlyToGrow = Alloc(8);
    MemoryManager::Init();
    EXPECT_TRUE(MemoryManager::IsAllocated(early));
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 24);
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks + 2);

    std::memset(earlyToGrow, 0x11, 8);
    auto* grown = static_cast<unsigned char*>(Realloc(earlyToGrow, 12));
    for (int i = 0; i < 8; ++i) ASSERT_EQ(grown[i], 0x11);
    MemoryManager::Free(grown);
    MemoryManager::Free(early);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
}

TEST_F(MemoryManagerTest, StatisticsCountHeapBlocksOnly) {
    const int64_t bytes = MemoryManager::BytesInUse();
    const int32_t blocks = MemoryManager::HeapBlockCount();
    if (kPools) {
        std::vector<void*> elements;
        for (size_t size : {1, 9, 24, 64, 100, 256, 16384}) elements.push_back(Alloc(size));
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
        EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
        for (void* e : elements) MemoryManager::Free(e);
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    }
    void* a = Alloc(1000);
    void* b = Alloc(70000);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 71000);
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks + 2);

    testing::internal::CaptureStdout();
    MemoryManager::DumpTotal();
    const std::string out = testing::internal::GetCapturedStdout();
    char expected[96];
    std::snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes\n",
                  static_cast<int>(bytes + 71000), static_cast<unsigned long>(bytes + 71000));
    EXPECT_EQ(out, expected);

    MemoryManager::Free(a);
    MemoryManager::Free(b);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
}

TEST_F(MemoryManagerTest, FreeInsidePoolPageButNotAnElementIsIgnored) {
    SKIP_WITHOUT_POOLS();
    auto* element = static_cast<unsigned char*>(Alloc(64));
    const int32_t free64 = MemoryManager::FreeInPool(64);
    testing::internal::CaptureStdout();
    MemoryManager::Free(element + 8);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("is not a block of a pool"), std::string::npos);
    EXPECT_EQ(MemoryManager::FreeInPool(64), free64);
    MemoryManager::Free(element);
    EXPECT_EQ(MemoryManager::FreeInPool(64), free64 + 1);
    MemoryManager::ValidateBuckets();
}

TEST_F(MemoryManagerTest, ForeignSystemBlockIsGivenToTheSystemFree) {
    // Memory from the system allocator may be handed to Free (as the system
    // free would take it); the statistics do not move.
    const int64_t bytes = MemoryManager::BytesInUse();
    MemoryManager::Free(std::malloc(48));
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
}

// A thread keeps free elements of its own; what it kept goes back to the
// pools when it ends, and blocks may be freed by another thread than the one
// that took them.
TEST_F(MemoryManagerTest, ElementsAThreadKeptGoBackWhenItEnds) {
    SKIP_WITHOUT_POOLS();
    // The pool has a page with room for the worker's blocks.
    std::vector<void*> warm;
    for (int i = 0; i < 300; ++i) warm.push_back(Alloc(64));
    for (void* block : warm) MemoryManager::Free(block);
    const int32_t before = MemoryManager::FreeInPool(64);
    void* fromWorker = nullptr;
    Thread worker;
    ASSERT_TRUE(worker.Start(
        [](Thread* self) {
            std::vector<void*> blocks;
            for (int i = 0; i < 300; ++i) blocks.push_back(Alloc(64));
            for (size_t i = 1; i < blocks.size(); ++i) MemoryManager::Free(blocks[i]);
            // What the worker gave back and kept matches its counts.
            MemoryManager::ValidateBuckets();
            *static_cast<void**>(self->Data()) = blocks[0];
        },
        &fromWorker));
    worker.Join();
    ASSERT_NE(fromWorker, nullptr);
    MemoryManager::Free(fromWorker);  // freed here, taken there
    EXPECT_EQ(MemoryManager::FreeInPool(64), before);
    MemoryManager::ValidateBuckets();
}

TEST_F(MemoryManagerTest, ThreadsAllocateAndFreeConcurrently) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    const int64_t bytes = MemoryManager::BytesInUse();
    const int32_t blocks = MemoryManager::HeapBlockCount();

    struct Worker {
        int seed;
        std::atomic<int> damaged{0};
    };
    auto body = [](Thread* self) {
        auto* w = static_cast<Worker*>(self->Data());
        std::mt19937 rng(static_cast<unsigned>(w->seed));
        const size_t sizes[] = {1, 7, 16, 33, 100, 200, 256, 300, 1000, 16384, 20000};
        struct Live {
            unsigned char* p;
            size_t size;
            unsigned char tag;
        };
        std::vector<Live> live;
        for (int round = 0; round < kRounds; ++round) {
            if (live.size() < 64 && (live.empty() || rng() % 3 != 0)) {
                const size_t size = sizes[rng() % std::size(sizes)];
                const auto tag = static_cast<unsigned char>(rng());
                auto* p = static_cast<unsigned char*>(Alloc(size, false));
                if (p == nullptr) continue;
                std::memset(p, tag, size);
                live.push_back({p, size, tag});
            } else {
                const size_t at = rng() % live.size();
                Live l = live[at];
                if (l.size < 65536 && rng() % 4 == 0) {
                    l.p = static_cast<unsigned char*>(Realloc(l.p, l.size * 2));
                    std::memset(l.p + l.size, l.tag, l.size);
                    l.size *= 2;
                    live[at] = l;
                    continue;
                }
                for (size_t i = 0; i < l.size; ++i) {
                    if (l.p[i] != l.tag) {
                        ++w->damaged;
                        break;
                    }
                }
                MemoryManager::Free(l.p);
                live[at] = live.back();
                live.pop_back();
            }
        }
        for (const Live& l : live) MemoryManager::Free(l.p);
    };

    std::vector<Worker> workers(kThreads);
    std::vector<Thread> threads(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        workers[i].seed = i + 1;
        ASSERT_TRUE(threads[i].Start(body, &workers[i]));
    }
    for (Thread& t : threads) t.Join();
    for (const Worker& w : workers) EXPECT_EQ(w.damaged.load(), 0);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
    MemoryManager::ValidateBuckets();
}

}  // namespace
