#include "engine/runtime/mapped_pages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

namespace {

// A grown mapping always lands at a new address with its bytes, even where
// the system could have grown it in place; the added pages read zero from
// the offset it reports.
TEST(MappedPagesTest, AGrownMappingMovesEvenWhereItCouldGrowInPlace) {
    CMappedPages pages;
    const size_t page = CMappedPages::PageBytes();
    size_t fresh = 0;
    unsigned char* mapping = pages.Map(4 * page, &fresh);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(fresh, 0u);  // nothing kept yet: all new pages
    // The range after the first page becomes free, so the system can grow
    // the first page in place.
    ASSERT_EQ(munmap(mapping + page, 3 * page), 0);
    for (size_t i = 0; i < page; ++i) mapping[i] = static_cast<unsigned char>(i * 3 + 1);

    unsigned char* grown = pages.Grow(mapping, page, 4 * page, page, &fresh);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, mapping);
    for (size_t i = 0; i < page; ++i)
        ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 3 + 1)) << "byte " << i;
    ASSERT_GE(fresh, page);
    for (size_t i = fresh; i < 4 * page; ++i) ASSERT_EQ(grown[i], 0) << "byte " << i;
    pages.Unmap(grown, 4 * page);
}

// Pages the system will not move together (here: a mapping split in two by
// different protections, as pieces of different origins stay apart on some
// systems) are copied instead: the grown mapping still holds the bytes in
// use and reads zero past them.
TEST(MappedPagesTest, PagesThatCannotMoveTogetherAreCopied) {
    CMappedPages pages;
    const size_t page = CMappedPages::PageBytes();
    size_t fresh = 0;
    unsigned char* mapping = pages.Map(4 * page, &fresh);
    ASSERT_NE(mapping, nullptr);
    for (size_t i = 0; i < 4 * page; ++i) mapping[i] = static_cast<unsigned char>(i * 5 + 2);
    ASSERT_EQ(mprotect(mapping + 2 * page, 2 * page, PROT_READ), 0);

    const size_t used = 3 * page + 100;
    unsigned char* grown = pages.Grow(mapping, 4 * page, 8 * page, used, &fresh);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, mapping);
    EXPECT_EQ(fresh, used);
    for (size_t i = 0; i < used; ++i)
        ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 5 + 2)) << "byte " << i;
    for (size_t i = used; i < 8 * page; ++i) ASSERT_EQ(grown[i], 0) << "byte " << i;
    std::memset(grown, 0x77, 8 * page);  // all of it writable
}

// Freed mappings are kept for later ones only up to the reserve's bound;
// the rest goes back to the system.
TEST(MappedPagesTest, TheReserveKeepsNoMoreThanItsBound) {
    CMappedPages pages;
    const size_t big = CMappedPages::kMaxReserveBytes / 3 + CMappedPages::PageBytes();
    std::vector<unsigned char*> mappings;
    size_t fresh = 0;
    for (int i = 0; i < 4; ++i) mappings.push_back(pages.Map(big, &fresh));
    for (unsigned char* m : mappings) {
        ASSERT_NE(m, nullptr);
        pages.Unmap(m, big);
        EXPECT_LE(pages.ReserveBytes(), CMappedPages::kMaxReserveBytes);
    }
    EXPECT_EQ(pages.ReserveBytes(), 2 * big);

    // A kept run is handed out again with the bytes it held.
    unsigned char* again = pages.Map(big, &fresh);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(fresh, big);
    EXPECT_EQ(pages.ReserveBytes(), big);
    pages.Unmap(again, big);

    const size_t small = CMappedPages::PageBytes();
    std::vector<unsigned char*> smalls;
    for (int i = 0; i < 2 * CMappedPages::kMaxRuns; ++i) smalls.push_back(pages.Map(small, &fresh));
    pages.Unmap(pages.Map(2 * big, &fresh), 2 * big);
    for (unsigned char* m : smalls) pages.Unmap(m, small);
    EXPECT_LE(pages.ReserveBytes(), CMappedPages::kMaxReserveBytes);
}

}  // namespace
