// The instance R-tree: the quadratic split, inclusive search, removal by
// data under a rectangle, re-insertion and the tree shortening.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "engine/room/rtree.h"

namespace {

using Tree = RTree<intptr_t, int32_t, float, 6, 2>;
using Rect = Tree::Rect;

bool Collect(intptr_t data, void* context) {
    static_cast<std::vector<intptr_t>*>(context)->push_back(data);
    return true;
}

std::set<intptr_t> Found(const Tree& t, const Rect& r) {
    std::vector<intptr_t> found;
    int32_t count = 0;
    t.Search(r, Collect, &found, &count);
    EXPECT_EQ(count, static_cast<int32_t>(found.size()));
    return {found.begin(), found.end()};
}

// Every node below the root holds between 2 and 6 branches, every branch's
// rectangle covers its child, and levels fall by one per step.
void CheckShape(const Tree::Node* node, bool root) {
    EXPECT_LE(node->count, 6);
    if (!root) {
        EXPECT_GE(node->count, 2);
    }
    if (node->IsLeaf()) return;
    for (int32_t i = 0; i < node->count; ++i) {
        const Tree::Node* child = node->branch[i].child;
        EXPECT_EQ(child->level, node->level - 1);
        for (int32_t k = 0; k < child->count; ++k) {
            const Rect& inner = child->branch[k].rect;
            const Rect& outer = node->branch[i].rect;
            EXPECT_TRUE(inner.minX >= outer.minX && inner.maxX <= outer.maxX &&
                        inner.minY >= outer.minY && inner.maxY <= outer.maxY);
        }
        CheckShape(child, false);
    }
}

TEST(RTree, TheSeventhEntrySplitsTheRootIntoTwoChildren) {
    Tree t;
    for (intptr_t i = 0; i < 6; ++i) t.Insert({int32_t(i * 10), 0, int32_t(i * 10 + 5), 5}, i);
    EXPECT_EQ(t.Root()->level, 0);
    EXPECT_EQ(t.Root()->count, 6);
    t.Insert({60, 0, 65, 5}, 6);
    const Tree::Node* root = t.Root();
    EXPECT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    EXPECT_GE(root->branch[0].child->count, 2);
    EXPECT_GE(root->branch[1].child->count, 2);
    EXPECT_EQ(root->branch[0].child->count + root->branch[1].child->count, 7);
    // The seeds are the two ends of the row (the pair wasting most area);
    // each other entry goes where it grows the cover least, the strongest
    // preference first: 1, 5, 2, 4 (a tie given to the smaller group), 3.
    std::set<intptr_t> groups[2];
    for (int g = 0; g < 2; ++g)
        for (int32_t k = 0; k < root->branch[g].child->count; ++k)
            groups[g].insert(root->branch[g].child->branch[k].data);
    EXPECT_EQ(groups[0], (std::set<intptr_t>{0, 1, 2, 3}));
    EXPECT_EQ(groups[1], (std::set<intptr_t>{4, 5, 6}));
    CheckShape(root, true);
}

TEST(RTree, SearchFindsRectanglesThatOnlyTouchTheQuery) {
    Tree t;
    t.Insert({0, 0, 9, 9}, 1);
    t.Insert({20, 20, 29, 29}, 2);
    EXPECT_EQ(Found(t, {9, 9, 19, 19}), (std::set<intptr_t>{1}));
    EXPECT_EQ(Found(t, {10, 10, 19, 19}), (std::set<intptr_t>{}));
    EXPECT_EQ(Found(t, {-5, 29, 100, 40}), (std::set<intptr_t>{2}));
    // A callback that answers false stops the whole search.
    int32_t count = 0;
    EXPECT_FALSE(t.Search(
        {0, 0, 30, 30}, [](intptr_t, void*) { return false; }, nullptr, &count));
    EXPECT_EQ(count, 1);
    // Without a callback it counts every entry it meets.
    count = 0;
    EXPECT_TRUE(t.Search({0, 0, 30, 30}, nullptr, nullptr, &count));
    EXPECT_EQ(count, 2);
    // Also when it stops in a leaf below the root of a taller tree.
    Tree tall;
    for (intptr_t i = 0; i < 20; ++i)
        tall.Insert({int32_t(i * 10), 0, int32_t(i * 10 + 5), 5}, i);
    ASSERT_GE(tall.Root()->level, 1);
    count = 0;
    EXPECT_FALSE(tall.Search(
        {0, 0, 200, 5}, [](intptr_t, void*) { return false; }, nullptr, &count));
    EXPECT_EQ(count, 1);
}

TEST(RTree, RemovalFindsTheEntryOnlyUnderARectangleThatReachesIt) {
    Tree t;
    for (intptr_t i = 0; i < 20; ++i) t.Insert({int32_t(i * 10), 0, int32_t(i * 10 + 5), 5}, i);
    // Entry 3 lies at 30..35: a rectangle away from it does not find it,
    // the root's cover does (the collision index's retry).
    EXPECT_FALSE(t.Remove({100, 100, 110, 110}, 3));
    EXPECT_EQ(Found(t, {30, 0, 35, 5}), (std::set<intptr_t>{3}));
    EXPECT_TRUE(t.Remove(t.Cover(), 3));
    EXPECT_EQ(Found(t, {30, 0, 35, 5}), (std::set<intptr_t>{}));
    EXPECT_FALSE(t.Remove(t.Cover(), 3));
    CheckShape(t.Root(), true);
}

TEST(RTree, RemovingDownToOneChildShortensTheTree) {
    Tree t;
    for (intptr_t i = 0; i < 7; ++i) t.Insert({int32_t(i * 10), 0, int32_t(i * 10 + 5), 5}, i);
    ASSERT_EQ(t.Root()->level, 1);
    for (intptr_t i = 0; i < 5; ++i) EXPECT_TRUE(t.Remove(t.Cover(), i));
    EXPECT_EQ(t.Root()->level, 0);
    EXPECT_EQ(Found(t, t.Cover()), (std::set<intptr_t>{5, 6}));
}

TEST(RTree, RandomInsertsAndRemovalsAnswerAsABruteForceList) {
    std::mt19937 rng(7);
    Tree t;
    std::vector<std::pair<Rect, intptr_t>> live;
    for (int round = 0; round < 3000; ++round) {
        if (live.empty() || rng() % 3 != 0) {
            const int32_t x = int32_t(rng() % 500), y = int32_t(rng() % 500);
            const Rect r{x, y, x + int32_t(rng() % 30), y + int32_t(rng() % 30)};
            t.Insert(r, round);
            live.push_back({r, round});
        } else {
            const size_t k = rng() % live.size();
            EXPECT_TRUE(t.Remove(live[k].first, live[k].second));
            live.erase(live.begin() + static_cast<long>(k));
        }
        if (round % 100 != 0) continue;
        const int32_t x = int32_t(rng() % 500), y = int32_t(rng() % 500);
        const Rect q{x, y, x + 60, y + 60};
        std::set<intptr_t> expected;
        for (const auto& [r, d] : live)
            if (!(r.minX > q.maxX || q.minX > r.maxX || r.minY > q.maxY || q.minY > r.maxY))
                expected.insert(d);
        EXPECT_EQ(Found(t, q), expected);
        CheckShape(t.Root(), true);
    }
}

}  // namespace
