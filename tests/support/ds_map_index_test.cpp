// The ds map's hash index: a probe gives every used slot with its hash's tag,
// in probe order from the hash's home, home first, and stops at the first
// free slot, wherever the run crosses a tag word or the end of the table,
// also after removals have pulled slots back across that end.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/ds_map_index.h"

namespace {

// A new index takes 16 slots, and keeps them up to 12 hashes.
constexpr uint32_t kIndexSlots = 16;

uint32_t IndexHome(uint32_t hash) {
    return (hash * 0x9E3779B9u) >> 28;
}

// Hashes with a chosen home among 16 slots and a chosen tag (the hash's top
// seven bits), a new one on each call for the same pair.
class HashMaker {
public:
    uint32_t Make(uint32_t home, uint32_t tag) {
        uint32_t& next = m_next[{home, tag}];
        for (uint32_t low = next;; ++low) {
            const uint32_t hash = (tag << 25) | low;
            if (IndexHome(hash) != home) continue;
            next = low + 1;
            return hash;
        }
    }

private:
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_next;
};

struct ProbeCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> stored;  // (home, tag), in insertion order
    std::vector<size_t> removed = {};                   // positions in stored, in removal order
};

using Model = std::array<const DsMapNode*, kIndexSlots>;

// Empties a model slot and pulls back each later slot of its run whose home
// does not lie after the hole, as a removal from a linear-probing table must.
void RemoveFromModel(Model& model, const DsMapNode* node) {
    uint32_t hole = 0;
    while (model[hole] != node) ++hole;
    for (uint32_t j = (hole + 1) % kIndexSlots; model[j]; j = (j + 1) % kIndexSlots) {
        const uint32_t home = IndexHome(model[j]->indexHash);
        // The distance from the home to j is less than that from the hole to j:
        // the slot stays.
        if ((j - home + kIndexSlots) % kIndexSlots < (j - hole + kIndexSlots) % kIndexSlots)
            continue;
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
    ASSERT_LE(c.stored.size(), 12u);
    HashMaker maker;
    std::vector<DsMapNode> nodes(c.stored.size());
    DsMapIndex index;
    // The table as linear probing fills it: the node in each slot.
    Model model{};
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto [home, tag] = c.stored[i];
        nodes[i].indexHash = maker.Make(home, tag);
        nodes[i].key = RValue::Real(static_cast<double>(i));
        ASSERT_TRUE(index.Insert(&nodes[i]));
        uint32_t at = home;
        while (model[at]) at = (at + 1) % kIndexSlots;
        model[at] = &nodes[i];
    }
    std::vector<bool> gone(nodes.size(), false);
    for (size_t r : c.removed) {
        index.Remove(&nodes[r]);
        RemoveFromModel(model, &nodes[r]);
        gone[r] = true;
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(index.First(nodes[i].indexHash), gone[i] ? nullptr : &nodes[i])
            << c.name << ": node " << i;

    // Every home with every tag stored and one that is not.
    for (uint32_t home = 0; home < kIndexSlots; ++home) {
        for (uint32_t tag : {1u, 2u, 3u, 4u, 77u}) {
            const uint32_t hash = maker.Make(home, tag);
            std::vector<const DsMapNode*> expected;
            for (uint32_t at = home; model[at]; at = (at + 1) % kIndexSlots)
                if (model[at]->indexHash >> 25 == tag) expected.push_back(model[at]);
            std::vector<const DsMapNode*> given;
            DsMapIndex::Probe probe(index, hash);
            for (const DsMapIndex::Slot* s = probe.First(); s && given.size() <= kIndexSlots;
                 s = probe.Next())
                given.push_back(s->Node());
            EXPECT_EQ(given, expected) << c.name << ": home " << home << ", tag " << tag;
            EXPECT_EQ(index.First(hash), nullptr) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DsMapIndexProbe,
    ::testing::Values(
        ProbeCase{"one at its home", {{9, 1}}},
        ProbeCase{"a run across the tag words' boundary", {{5, 1}, {5, 2}, {5, 1}, {5, 3}, {5, 1}}},
        ProbeCase{"a run wrapping the table's end", {{14, 1}, {14, 1}, {15, 1}, {14, 2}}},
        ProbeCase{"homes on a word's last slot", {{7, 4}, {7, 4}, {8, 4}, {15, 4}, {15, 4}}},
        ProbeCase{"a free slot ends the run", {{3, 1}, {5, 1}, {6, 1}, {6, 1}}},
        ProbeCase{"three quarters full",
                  {{0, 1}, {2, 2}, {2, 1}, {4, 3}, {6, 1}, {7, 1}, {7, 2}, {9, 4}, {12, 1},
                   {13, 1}, {15, 3}, {15, 1}}},
        ProbeCase{"a removal pulls a wrapped run back over the end",
                  {{14, 1}, {14, 1}, {14, 2}, {15, 1}, {0, 3}},
                  {0}},
        ProbeCase{"removals empty the first slots behind a wrapped run",
                  {{13, 1}, {15, 1}, {15, 2}, {15, 1}, {1, 1}, {1, 4}, {2, 1}},
                  {1, 4, 2}},
        ProbeCase{"three quarters full, then a third removed",
                  {{0, 1}, {2, 2}, {2, 1}, {4, 3}, {6, 1}, {7, 1}, {7, 2}, {9, 4}, {12, 1},
                   {13, 1}, {15, 3}, {15, 1}},
                  {10, 0, 6, 11}}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return "Case" + std::to_string(info.index); });

// InWord reads the word of eight tags from the home, across the table's end
// too, and gives the first slot of the hash's tag before a free one where
// that slot keeps the asked real bits; a key behind another of its tag,
// further than eight slots from its home, or whose slot was emptied, is left
// to the probe (null). It tells a hash absent only where a free slot ends the
// word before any slot of the hash's tag.
struct InWordCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> stored;  // (home, tag) of one real key each
    size_t removed;                                     // a position in stored, or stored.size()
};

TEST(DsMapIndexInWord, GivesTheFirstSlotOfTheTagInTheHomesWord) {
    const std::vector<InWordCase> cases = {
        {"at its home", {{4, 5}}, 1},
        {"one past its home", {{4, 5}, {4, 6}}, 2},
        {"two past its home", {{4, 5}, {4, 6}, {4, 7}}, 3},
        {"behind a slot of the same tag", {{4, 5}, {4, 5}, {4, 5}}, 3},
        {"the last slot's neighbours are the first", {{15, 5}, {15, 6}, {15, 7}}, 3},
        {"a neighbour of another home", {{6, 5}, {7, 6}, {6, 7}}, 3},
        {"an emptied home pulls the next one back", {{9, 5}, {9, 6}, {9, 7}}, 0},
        {"an emptied neighbour", {{2, 5}, {2, 6}, {3, 7}}, 1},
        {"nine past its home, beyond the word",
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}},
         10},
    };
    for (const InWordCase& c : cases) {
        SCOPED_TRACE(c.name);
        HashMaker maker;
        std::vector<DsMapNode> nodes(c.stored.size());
        DsMapIndex index;
        Model model{};
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto [home, tag] = c.stored[i];
            nodes[i].indexHash = maker.Make(home, tag);
            nodes[i].key = RValue::Real(100.0 + static_cast<double>(i));
            nodes[i].value = RValue::Real(static_cast<double>(i));
            ASSERT_TRUE(index.Insert(&nodes[i]));
            uint32_t at = home;
            while (model[at]) at = (at + 1) % kIndexSlots;
            model[at] = &nodes[i];
        }
        if (c.removed < nodes.size()) {
            index.Remove(&nodes[c.removed]);
            RemoveFromModel(model, &nodes[c.removed]);
        }
        // The first used slot of a hash's tag among the eight from its home,
        // before a free one, or null; and whether a free one comes first.
        auto firstOfTag = [&model](uint32_t hash, bool* absent) -> const DsMapNode* {
            const uint32_t home = IndexHome(hash);
            for (uint32_t k = 0; k < 8; ++k) {
                const DsMapNode* n = model[(home + k) % kIndexSlots];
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
            const DsMapIndex::Slot* s = index.InWord(nodes[i].indexHash, bits, &absent);
            ASSERT_EQ(s != nullptr, first) << "node " << i;
            EXPECT_FALSE(absent) << "node " << i;
            if (s) {
                EXPECT_EQ(s->Node(), &nodes[i]);
                EXPECT_EQ(s->value.val, static_cast<double>(i));
            }
        }
        // A hash that no node has, from every home: absent exactly where a
        // free slot comes before any slot of its tag within the word.
        for (uint32_t home = 0; home < kIndexSlots; ++home) {
            const uint32_t hash = maker.Make(home, 5);
            bool expectAbsent = false;
            const DsMapNode* n = firstOfTag(hash, &expectAbsent);
            bool absent = !expectAbsent;
            EXPECT_EQ(index.InWord(hash, 0, &absent), nullptr) << "home " << home;
            EXPECT_EQ(absent, expectAbsent && !n) << "home " << home;
        }
    }
}

// A slot answers for a real key only where it keeps a real: a text's slot
// keeps its bytes' address and count and an int32's keeps nothing, and
// neither is taken for a real whose bits happen to equal what the slot holds.
TEST(DsMapIndexInWord, KeepsOnlyARealKeysBits) {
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
        const DsMapIndex::Slot* s = index.InWord(node.indexHash, bits, &absent);
        EXPECT_EQ(s != nullptr, c.kept);
        EXPECT_FALSE(absent);
        EXPECT_EQ(index.First(node.indexHash), &node);
    }
}

}  // namespace
