// The ds map's hash index: a probe gives every used slot with one of its
// hash's tags, in probe order from the hash's home, home first, and stops at
// the first free slot, wherever the run crosses a group of tags or the end of
// the table, also after removals have pulled slots back across that end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/ds_map_index.h"

namespace {

// The home of a hash in an index of 2^bits slots. A new index takes 16
// slots, and keeps them up to 12 hashes; its 13th doubles it.
uint32_t IndexHome(uint32_t hash, uint32_t bits = 4) {
    return (hash * 0x9E3779B9u) >> (32 - bits);
}

// Hashes with a chosen home among 2^bits slots (16 unless given) and a
// chosen tag (the hash's top seven bits), a new one on each call for the
// same pair.
class HashMaker {
public:
    explicit HashMaker(uint32_t bits = 4) : m_bits(bits) {}
    uint32_t Make(uint32_t home, uint32_t tag) {
        uint32_t& next = m_next[{home, tag}];
        for (uint32_t low = next;; ++low) {
            const uint32_t hash = (tag << 25) | low;
            if (IndexHome(hash, m_bits) != home) continue;
            next = low + 1;
            return hash;
        }
    }

private:
    uint32_t m_bits;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_next;
};

constexpr uint32_t kGrownBits = 5;
constexpr uint32_t kGrownSlots = 1u << kGrownBits;

// Grows a new index to 32 slots, all of them free again.
void GrowToThirtyTwoSlots(DsMapIndex& index) {
    std::vector<DsMapNode> filler(13);
    HashMaker maker;
    for (size_t i = 0; i < filler.size(); ++i) {
        filler[i].indexHash = maker.Make(static_cast<uint32_t>(i), 1);
        filler[i].key = RValue::Real(static_cast<double>(i));
        ASSERT_TRUE(index.Insert(&filler[i]));
    }
    for (DsMapNode& n : filler) index.Remove(&n);
}

struct ProbeCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> stored;  // (home, tag), in insertion order
    std::vector<size_t> removed = {};                   // positions in stored, in removal order
    uint32_t bits = 4;                                  // the index's 2^bits slots: 16 or 32
};

// Empties a model slot and pulls back each later slot of its run whose home
// does not lie after the hole, as a removal from a linear-probing table of
// 2^bits slots must.
template <typename Slots>
void RemoveFromModel(Slots& model, const DsMapNode* node, uint32_t bits = 4) {
    const uint32_t size = 1u << bits;
    uint32_t hole = 0;
    while (model[hole] != node) ++hole;
    for (uint32_t j = (hole + 1) % size; model[j]; j = (j + 1) % size) {
        const uint32_t home = IndexHome(model[j]->indexHash, bits);
        // The distance from the home to j is less than that from the hole to j:
        // the slot stays.
        if ((j - home + size) % size < (j - hole + size) % size) continue;
        model[hole] = model[j];
        hole = j;
    }
    model[hole] = nullptr;
}

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class DsMapIndexProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DsMapIndexProbe, GivesTheTagsMatchesFromHomeToTheFirstFreeSlot) {
    const ProbeCase& c = GetParam();
    const uint32_t size = 1u << c.bits;
    ASSERT_LE(c.stored.size(), size / 4 * 3);
    HashMaker maker(c.bits);
    std::vector<DsMapNode> nodes(c.stored.size());
    DsMapIndex index;
    if (c.bits == kGrownBits) {
        ASSERT_NO_FATAL_FAILURE(GrowToThirtyTwoSlots(index));
    }
    // The table as linear probing fills it: the node in each slot.
    std::vector<const DsMapNode*> model(size, nullptr);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto [home, tag] = c.stored[i];
        nodes[i].indexHash = maker.Make(home, tag);
        // Every third key is no real, so that its slot's tag is the other
        // of its hash's two.
        nodes[i].key = i % 3 == 2 ? RValue::Int32(static_cast<int32_t>(i))
                                  : RValue::Real(static_cast<double>(i));
        ASSERT_TRUE(index.Insert(&nodes[i]));
        uint32_t at = home;
        while (model[at]) at = (at + 1) % size;
        model[at] = &nodes[i];
    }
    std::vector<bool> gone(nodes.size(), false);
    for (size_t r : c.removed) {
        index.Remove(&nodes[r]);
        RemoveFromModel(model, &nodes[r], c.bits);
        gone[r] = true;
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(index.First(nodes[i].indexHash), gone[i] ? nullptr : &nodes[i])
            << c.name << ": node " << i;

    // Every home with every tag stored and one that is not.
    for (uint32_t home = 0; home < size; ++home) {
        for (uint32_t tag : {1u, 2u, 3u, 4u, 77u}) {
            const uint32_t hash = maker.Make(home, tag);
            std::vector<const DsMapNode*> expected;
            for (uint32_t at = home; model[at]; at = (at + 1) % size)
                if (model[at]->indexHash >> 25 == tag) expected.push_back(model[at]);
            std::vector<const DsMapNode*> given;
            DsMapIndex::Probe probe(index, hash);
            for (int64_t at = probe.First(); at >= 0 && given.size() <= size; at = probe.Next())
                given.push_back(index.NodeAt(at));
            EXPECT_EQ(given, expected) << c.name << ": home " << home << ", tag " << tag;
            EXPECT_EQ(index.First(hash), nullptr) << c.name;
        }
    }
}

// Runs of 32 slots longer than a group of tags.
std::vector<std::pair<uint32_t, uint32_t>> LongRun(uint32_t home, uint32_t length) {
    std::vector<std::pair<uint32_t, uint32_t>> run;
    for (uint32_t k = 0; k < length; ++k) run.push_back({home, 1 + k % 4});
    return run;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DsMapIndexProbe,
    ::testing::Values(
        ProbeCase{"one at its home", {{9, 1}}},
        ProbeCase{"a run across the table's middle", {{5, 1}, {5, 2}, {5, 1}, {5, 3}, {5, 1}}},
        ProbeCase{"a run wrapping the table's end", {{14, 1}, {14, 1}, {15, 1}, {14, 2}}},
        ProbeCase{"homes on the middle's last slot", {{7, 4}, {7, 4}, {8, 4}, {15, 4}, {15, 4}}},
        ProbeCase{"a free slot ends the run", {{3, 1}, {5, 1}, {6, 1}, {6, 1}}},
        ProbeCase{"three quarters full",
                  {{0, 1},
                   {2, 2},
                   {2, 1},
                   {4, 3},
                   {6, 1},
                   {7, 1},
                   {7, 2},
                   {9, 4},
                   {12, 1},
                   {13, 1},
                   {15, 3},
                   {15, 1}}},
        ProbeCase{"a removal pulls a wrapped run back over the end",
                  {{14, 1}, {14, 1}, {14, 2}, {15, 1}, {0, 3}},
                  {0}},
        ProbeCase{"removals empty the first slots behind a wrapped run",
                  {{13, 1}, {15, 1}, {15, 2}, {15, 1}, {1, 1}, {1, 4}, {2, 1}},
                  {1, 4, 2}},
        ProbeCase{"three quarters full, then a third removed",
                  {{0, 1},
                   {2, 2},
                   {2, 1},
                   {4, 3},
                   {6, 1},
                   {7, 1},
                   {7, 2},
                   {9, 4},
                   {12, 1},
                   {13, 1},
                   {15, 3},
                   {15, 1}},
                  {10, 0, 6, 11}},
        ProbeCase{"a run longer than a group", LongRun(3, 21), {}, kGrownBits},
        ProbeCase{"a run longer than a group wrapping the end", LongRun(25, 20), {}, kGrownBits},
        ProbeCase{
            "removals in a run longer than a group", LongRun(20, 24), {0, 17, 5}, kGrownBits}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) {
        return "Case" + std::to_string(info.index);
    });

// FindReal reads the group of sixteen tags from the home, across the
// table's end too, and gives the first slot of the hash's real tag before a
// free one where that slot keeps the asked real bits; a key behind another
// of its tag, further than sixteen slots from its home, or whose slot was
// emptied, is left to the probe (null). It tells a hash absent only where a
// free slot ends the group before any slot of the hash's tags. The cases
// run in an index grown to 32 slots, so that a group is half the table.
struct FindRealCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> stored;  // (home, tag) of one real key each
    size_t removed;                                     // a position in stored, or stored.size()
};

TEST(DsMapIndexFindReal, GivesTheFirstSlotOfTheRealTagInTheHomesGroup) {
    std::vector<std::pair<uint32_t, uint32_t>> pastTheGroup;
    for (uint32_t tag = 1; tag <= 18; ++tag) pastTheGroup.push_back({0, tag});
    const std::vector<FindRealCase> cases = {
        {"at its home", {{4, 5}}, 1},
        {"one past its home", {{4, 5}, {4, 6}}, 2},
        {"two past its home", {{4, 5}, {4, 6}, {4, 7}}, 3},
        {"behind a slot of the same tag", {{4, 5}, {4, 5}, {4, 5}}, 3},
        {"the last slot's neighbours are the first", {{31, 5}, {31, 6}, {31, 7}}, 3},
        {"a neighbour of another home", {{6, 5}, {7, 6}, {6, 7}}, 3},
        {"an emptied home pulls the next one back", {{9, 5}, {9, 6}, {9, 7}}, 0},
        {"an emptied neighbour", {{2, 5}, {2, 6}, {3, 7}}, 1},
        {"sixteen and seventeen past its home, beyond the group", pastTheGroup,
         pastTheGroup.size()},
    };
    for (const FindRealCase& c : cases) {
        SCOPED_TRACE(c.name);
        HashMaker maker(kGrownBits);
        std::vector<DsMapNode> nodes(c.stored.size());
        DsMapIndex index;
        ASSERT_NO_FATAL_FAILURE(GrowToThirtyTwoSlots(index));
        std::vector<const DsMapNode*> model(kGrownSlots, nullptr);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto [home, tag] = c.stored[i];
            nodes[i].indexHash = maker.Make(home, tag);
            nodes[i].key = RValue::Real(100.0 + static_cast<double>(i));
            nodes[i].value = RValue::Real(static_cast<double>(i));
            ASSERT_TRUE(index.Insert(&nodes[i]));
            uint32_t at = home;
            while (model[at]) at = (at + 1) % kGrownSlots;
            model[at] = &nodes[i];
        }
        if (c.removed < nodes.size()) {
            index.Remove(&nodes[c.removed]);
            RemoveFromModel(model, &nodes[c.removed], kGrownBits);
        }
        // The first used slot of a hash's tag among the sixteen from its
        // home, before a free one, or null; and whether a free one comes first.
        auto firstOfTag = [&model](uint32_t hash, bool* absent) -> const DsMapNode* {
            const uint32_t home = IndexHome(hash, kGrownBits);
            for (uint32_t k = 0; k < 16; ++k) {
                const DsMapNode* n = model[(home + k) % kGrownSlots];
                *absent = n == nullptr;
                if (!n) return nullptr;
                if (n->indexHash >> 25 == hash >> 25) return n;
            }
            return nullptr;
        };
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (i == c.removed) continue;
            uint64_t bits;
            std::memcpy(&bits, &nodes[i].key.val, sizeof bits);
            bool expectAbsent = false;
            const bool first = firstOfTag(nodes[i].indexHash, &expectAbsent) == &nodes[i];
            bool absent = true;
            const DsMapIndex::Slot* s = index.FindReal(nodes[i].indexHash, bits, &absent);
            ASSERT_EQ(s != nullptr, first) << "node " << i;
            EXPECT_FALSE(absent) << "node " << i;
            if (s) {
                EXPECT_EQ(index.NodeOf(s), &nodes[i]);
                EXPECT_EQ(s->value.val, static_cast<double>(i));
            }
            EXPECT_EQ(index.First(nodes[i].indexHash), &nodes[i]) << "node " << i;
        }
        // A hash that no node has, from every home: absent exactly where a
        // free slot comes before any slot of its tag within the group.
        for (uint32_t home = 0; home < kGrownSlots; ++home) {
            const uint32_t hash = maker.Make(home, 5);
            bool expectAbsent = false;
            const DsMapNode* n = firstOfTag(hash, &expectAbsent);
            bool absent = !expectAbsent;
            EXPECT_EQ(index.FindReal(hash, 0, &absent), nullptr) << "home " << home;
            EXPECT_EQ(absent, expectAbsent && !n) << "home " << home;
        }
    }
}

// A slot answers for a real key only where it keeps a real: a text's slot
// keeps its bytes' address and count and an int32's keeps nothing, and
// neither is taken for a real whose bits happen to equal what the slot holds,
// nor is the real's hash told absent while such a slot has it.
TEST(DsMapIndexFindReal, KeepsOnlyARealKeysBits) {
    struct KeptCase {
        const char* name;
        RValue key;
        bool kept;
    };
    const KeptCase cases[] = {
        {"a real", RValue::Real(2.5), true},
        {"a text", RValue::Text("abc"), false},
        {"an int32", RValue::Int32(0), false},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        DsMapNode node;
        node.indexHash = HashMaker().Make(3, 9);
        node.key = c.key;
        node.value = RValue::Real(7.0);
        DsMapIndex index;
        ASSERT_TRUE(index.Insert(&node));
        // The bits of the key's payload: the double's, the record's address, 0.
        const uint64_t bits = c.key.Kind() == VALUE_INT32 ? 0 : static_cast<uint64_t>(c.key.v64);
        bool absent = true;
        const DsMapIndex::Slot* s = index.FindReal(node.indexHash, bits, &absent);
        EXPECT_EQ(s != nullptr, c.kept);
        EXPECT_FALSE(absent);
        EXPECT_EQ(index.First(node.indexHash), &node);
    }
}

}  // namespace

// In a table of more than kFetchedHomeSlots slots a real key's lookup tries
// its home slot on its tag first: there too it gives a key's own slot or
// null, and never the home slot of another key that has the asked key's tag.
TEST(DsMapIndexFindReal, GivesOnlyTheAskedKeysSlotInALargeTable) {
    // Enough hashes that the table outgrows kFetchedHomeSlots: a table of
    // 2^18 slots keeps at most three quarters of them.
    constexpr size_t kStored = DsMapIndex::kFetchedHomeSlots / 4 * 3 + 4096;
    std::vector<DsMapNode> nodes(kStored);
    DsMapIndex index;
    auto bitsOf = [](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const double key = 0.5 * static_cast<double>(i);
        nodes[i].key = RValue::Real(key);
        nodes[i].value = RValue::Real(static_cast<double>(i));
        nodes[i].indexHash = index.HashBits(bitsOf(key));
        ASSERT_TRUE(index.Insert(&nodes[i]));
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        bool absent = true;
        const DsMapIndex::Slot* s =
            index.FindReal(nodes[i].indexHash, bitsOf(nodes[i].key.val), &absent);
        if (s) {
            ASSERT_EQ(index.NodeOf(s), &nodes[i]) << "key " << nodes[i].key.val;
            ASSERT_EQ(s->value.val, nodes[i].value.val);
        } else {
            ASSERT_FALSE(absent) << "key " << nodes[i].key.val;
        }
    }
    // Removed keys: a home slot emptied by a removal keeps its old bytes.
    for (size_t i = 0; i < nodes.size(); i += 7) index.Remove(&nodes[i]);
    for (size_t i = 0; i < nodes.size(); ++i) {
        bool absent = false;
        const DsMapIndex::Slot* s =
            index.FindReal(nodes[i].indexHash, bitsOf(nodes[i].key.val), &absent);
        if (i % 7 == 0) {
            ASSERT_EQ(s, nullptr) << "removed key " << nodes[i].key.val;
        } else if (s) {
            ASSERT_EQ(index.NodeOf(s), &nodes[i]) << "key " << nodes[i].key.val;
        }
    }
    // Keys between the stored ones: many have a home that holds a stored
    // key of their tag.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint64_t bits = bitsOf(0.5 * static_cast<double>(i) + 0.25);
        bool absent = false;
        ASSERT_EQ(index.FindReal(index.HashBits(bits), bits, &absent), nullptr)
            << "key " << 0.5 * static_cast<double>(i) + 0.25;
    }
}
