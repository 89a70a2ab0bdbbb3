// What a ds map gives for a key: FindValue reads a found key's value from
// the lookup index where the index keeps the key, so it must give the value
// the entry's node holds after every add, set, replace, value written in
// place, delete and growth, for keys that share a stored hash too; and keys
// of every number kind meet as the map's matching rule says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/runtime/string_values.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "tests/common/crc_twins.h"

namespace {

class DsMapValues : public ::testing::Test {
protected:
    void TearDown() override { DS_FreeAll(); }
};

std::string Describe(const RValue* v) {
    if (!v) return "absent";
    if (v->Kind() == VALUE_STRING) return "text " + std::string(v->pString ? v->pString->Text() : "");
    if (v->Kind() == VALUE_UNDEFINED) return "undefined";
    char buf[64];
    std::snprintf(buf, sizeof buf, "kind %u %.17g", v->Kind(), v->val);
    return buf;
}

RValue RealOfBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return RValue::Real(d);
}

// A text of n bytes, zero bytes among them kept.
RValue TextOfBytes(const char* bytes, int32_t n) {
    RValue v;
    SetStringValueBytes(&v, bytes, n);
    return v;
}

// Both lookups against the model: FindValue gives the node's own value.
void ExpectFound(const CDS_Map& map, const RValue& key, const std::string& wanted) {
    const DsMapNode* node = map.Find(&key);
    const RValue* value = map.FindValue(&key);
    EXPECT_EQ(Describe(value), wanted) << Describe(&key);
    EXPECT_EQ(Describe(node ? &node->value : nullptr), wanted) << Describe(&key);
}

// Random adds, sets, replaces, values written in place and deletes of keys of several kinds, two
// pairs of them sharing a stored hash, with text and number values, checked
// against a model after every step; the index grows from 16 slots to 1024
// and empties slots, pulling later ones back.
TEST_F(DsMapValues, FoundValuesFollowEveryChangeOfTheMap) {
    std::vector<RValue> keys;
    for (int i = 0; i < 1500; ++i)
        keys.push_back(i % 2 ? RValue::Real(i * 0.25)
                             : RValue::Text(("key" + std::to_string(i)).c_str()));
    // Texts of one CRC-32, and reals of one CRC-32 (bits apart by the CRC
    // polynomial): each pair is one slot and a chain of two nodes.
    keys.push_back(RValue::Text("plumless"));
    keys.push_back(RValue::Text("buckeroo"));
    keys.push_back(RValue::Real(1.0));
    keys.push_back(RealOfBits(0x3ff00001db710641ull));
    keys.push_back(RValue());  // undefined: stored hash 0
    ASSERT_EQ(CDS_Map::HashKey(&keys[1500]), CDS_Map::HashKey(&keys[1501]));
    ASSERT_EQ(CDS_Map::HashKey(&keys[1502]), CDS_Map::HashKey(&keys[1503]));

    CDS_Map map;
    std::vector<std::string> model(keys.size(), "absent");
    std::mt19937 rng(11);
    for (int step = 0; step < 12000; ++step) {
        // The colliding keys are drawn a hundred times as often as the rest.
        const size_t k = rng() % 2 ? rng() % keys.size() : 1500 + rng() % 5;
        const RValue value = step % 2 ? RValue::Real(step)
                                      : RValue::Text(("value" + std::to_string(step)).c_str());
        switch (rng() % 5) {
            case 0:
                EXPECT_EQ(map.Add(&keys[k], &value), model[k] == "absent");
                if (model[k] == "absent") model[k] = Describe(&value);
                break;
            case 1:
                map.Set(&keys[k], &value);
                model[k] = Describe(&value);
                break;
            case 2:
                EXPECT_EQ(map.Replace(&keys[k], &value), model[k] != "absent");
                model[k] = Describe(&value);
                break;
            case 3:
                // A found entry's value written in place, as the network
                // events' refill and the debugger write it.
                if (const DsMapNode* node = map.Find(&keys[k])) {
                    map.SetValue(node, value);
                    model[k] = Describe(&value);
                }
                break;
            default:
                EXPECT_EQ(map.Delete(&keys[k]), model[k] != "absent");
                model[k] = "absent";
                break;
        }
        ExpectFound(map, keys[k], model[k]);
        for (size_t c = 1500; c < keys.size(); ++c) ExpectFound(map, keys[c], model[c]);
        if (::testing::Test::HasFailure()) FAIL() << "step " << step;
    }
    for (size_t k = 0; k < keys.size(); ++k) ExpectFound(map, keys[k], model[k]);
    // A copy's index is its own: its values are its nodes'.
    CDS_Map copy;
    copy.Copy(&map);
    for (size_t k = 0; k < keys.size(); ++k) ExpectFound(copy, keys[k], model[k]);
}

struct KeyCase {
    const char* name;
    RValue stored;
    RValue asked;
    bool same;  // the asked key finds the stored one
};

// One entry per stored key; the asked key finds it or nothing, by Find and
// FindValue alike, before and after the stored entry's value is replaced.
TEST_F(DsMapValues, KeyKindsMeetAsTheMatchingRuleSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RValue shared = RValue::Text("shared");
    const std::vector<KeyCase> cases = {
        {"real 1, int32 1", RValue::Real(1), RValue::Int32(1), true},
        {"int32 1, real 1", RValue::Int32(1), RValue::Real(1), true},
        {"real 1, int64 1", RValue::Real(1), RValue::Int64(1), true},
        {"int64 1, real 1", RValue::Int64(1), RValue::Real(1), true},
        {"real 1, bool true", RValue::Real(1), RValue::Bool(true), true},
        {"bool true, int32 1", RValue::Bool(true), RValue::Int32(1), true},
        {"int64 -7, int32 -7", RValue::Int64(-7), RValue::Int32(-7), true},
        {"real 2^53, int64 2^53", RValue::Real(9007199254740992.0), RValue::Int64(1ll << 53), true},
        {"real 1, real 2", RValue::Real(1), RValue::Real(2), false},
        // Bits apart by the CRC polynomial: one stored hash, and within any
        // precision of 0, yet two keys: numbers are one key only as one
        // double, so that keys made to share a CRC cannot pile onto one.
        {"0, the denormal of 0's CRC-32", RValue::Real(0.0), RealOfBits(0x00000001db710641ull),
         false},
        {"int64 2^53 + 1, int64 2^53 (one double, unequal)", RValue::Int64((1ll << 53) + 1),
         RValue::Int64(1ll << 53), false},
        {"0.1 + 0.2, 0.3 (other bits, other hash)", RValue::Real(0.1 + 0.2), RValue::Real(0.3),
         false},
        {"0, -0 (other bits, other hash)", RValue::Real(0.0), RValue::Real(-0.0), false},
        {"-0, -0", RValue::Real(-0.0), RValue::Real(-0.0), true},
        {"NaN, the same NaN", RValue::Real(nan), RValue::Real(nan), true},
        {"NaN, 0", RValue::Real(nan), RValue::Real(0.0), false},
        {"NaN, a NaN of other bits", RValue::Real(nan), RealOfBits(0x7ff8000000000001ull), false},
        {"infinity, infinity", RValue::Real(std::numeric_limits<double>::infinity()),
         RValue::Real(std::numeric_limits<double>::infinity()), true},
        {"text, the same text", RValue::Text("door"), RValue::Text("door"), true},
        {"text, another text", RValue::Text("door"), RValue::Text("doors"), false},
        {"text 1, real 1", RValue::Text("1"), RValue::Real(1), false},
        {"empty text, empty text", RValue::Text(""), RValue::Text(""), true},
        {"text, the same record", shared, shared, true},
        {"text, a shorter text", RValue::Text("doors"), RValue::Text("door"), false},
        // Four bytes that leave the CRC-32 as it was: one stored hash, one
        // text the other's start.
        {"text, its start of one CRC-32",
         RValue::Text("door"
                      "I;"
                      "\x8a"
                      "\xf8"),
         RValue::Text("door"), false},
        {"text, it and more of one CRC-32", RValue::Text("door"),
         RValue::Text("door"
                      "I;"
                      "\x8a"
                      "\xf8"),
         false},
        // Texts are keys up to their first zero byte, as they compare.
        {"text, the text with bytes after a zero byte", RValue::Text("ab"), TextOfBytes("ab\0c", 4),
         true},
        {"bytes after a zero byte, the text", TextOfBytes("ab\0c", 4), RValue::Text("ab"), true},
        {"other bytes after a zero byte", TextOfBytes("ab\0c", 4), TextOfBytes("ab\0d", 4), true},
        {"a zero byte first, empty text", TextOfBytes("\0x", 2), RValue::Text(""), true},
        {"plumless, buckeroo (one CRC-32)", RValue::Text("plumless"), RValue::Text("buckeroo"),
         false},
        {"undefined, undefined", RValue(), RValue(), true},
        {"undefined, real 0", RValue(), RValue::Real(0), false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int before = 0; before < 2; ++before) {
            CDS_Map map;
            // Other entries first or after, so the stored key's slot is not
            // always the index's only one.
            std::vector<RValue> others;
            for (int i = 0; i < 40; ++i) others.push_back(RValue::Real(1000.5 + i));
            if (before)
                for (const RValue& o : others) map.Add(&o, &o);
            const RValue first = RValue::Text("first value"), second = RValue::Real(42);
            ASSERT_TRUE(map.Add(&c.stored, &first));
            if (!before)
                for (const RValue& o : others) map.Add(&o, &o);
            ExpectFound(map, c.stored, Describe(&first));
            ExpectFound(map, c.asked, c.same ? Describe(&first) : "absent");
            EXPECT_EQ(map.Add(&c.asked, &second), !c.same);
            EXPECT_EQ(map.Size(), c.same ? 41 : 42);
            map.Replace(&c.asked, &second);
            ExpectFound(map, c.asked, Describe(&second));
            ExpectFound(map, c.stored, c.same ? Describe(&second) : Describe(&first));
            for (const RValue& o : others) ExpectFound(map, o, Describe(&o));
        }
    }
}

// The keys order of a map, as First and Next give it.
std::vector<std::string> Order(const CDS_Map& map) {
    std::vector<std::string> order;
    for (const DsMapNode* n = map.First(); n; n = map.Next(n)) order.push_back(Describe(&n->key));
    return order;
}

// Keys made to share one CRC (a linear solve) lie in one bucket, in the
// order they were added, and each finds its own entry, through deletes and
// adds again, as keys of random CRCs do.
TEST_F(DsMapValues, KeysOfOneCrcKeepTheirOrderAndEntries) {
    std::vector<RValue> reals, texts;
    for (double d : crc_twins::Reals(600)) reals.push_back(RValue::Real(d));
    for (const std::string& t : crc_twins::Texts(600)) texts.push_back(RValue::Text(t.c_str()));
    for (const std::vector<RValue>* keys : {&reals, &texts}) {
        ASSERT_EQ(CDS_Map::HashKey(&keys->front()), CDS_Map::HashKey(&keys->back()));
        CDS_Map map;
        std::vector<std::string> order;
        for (size_t i = 0; i < keys->size(); ++i) {
            const RValue value = RValue::Real(static_cast<double>(i));
            ASSERT_TRUE(map.Add(&(*keys)[i], &value));
            order.push_back(Describe(&(*keys)[i]));
        }
        EXPECT_EQ(Order(map), order);
        // Every third key goes, and comes back at the end of the order.
        std::vector<std::string> kept, back;
        for (size_t i = 0; i < keys->size(); ++i) {
            (i % 3 == 0 ? back : kept).push_back(order[i]);
            if (i % 3 == 0) {
                EXPECT_TRUE(map.Delete(&(*keys)[i]));
            }
        }
        for (size_t i = 0; i < keys->size(); ++i) {
            const RValue value = RValue::Real(static_cast<double>(i));
            ExpectFound(map, (*keys)[i], i % 3 == 0 ? "absent" : Describe(&value));
        }
        for (size_t i = 0; i < keys->size(); i += 3) {
            const RValue value = RValue::Real(-static_cast<double>(i));
            ASSERT_TRUE(map.Add(&(*keys)[i], &value));
        }
        kept.insert(kept.end(), back.begin(), back.end());
        EXPECT_EQ(Order(map), kept);
        for (size_t i = 0; i < keys->size(); ++i) {
            const RValue value = RValue::Real(i % 3 == 0 ? -static_cast<double>(i) : static_cast<double>(i));
            ExpectFound(map, (*keys)[i], Describe(&value));
        }
    }
}

// Equal keys share one chain: the older text form appends a repeated key,
// and the first in order answers until it is deleted. Unequal keys share one
// too where int64s round to one double (2^54 + 0, 1 and 2): each finds its
// own, whichever of them goes first.
TEST_F(DsMapValues, KeysOfOneChainAnswerInOrderThroughDeletes) {
    CDS_Map map;
    // "k" three times, with 1, 2 and 3.
    ASSERT_TRUE(map.Read("1:6B:3FF0000000000000,1:6B:4000000000000000,1:6B:4008000000000000"));
    ASSERT_EQ(map.Size(), 3);
    const RValue k = RValue::Text("k");
    for (double wanted : {1.0, 2.0, 3.0}) {
        const RValue value = RValue::Real(wanted);
        ExpectFound(map, k, Describe(&value));
        EXPECT_TRUE(map.Delete(&k));
    }
    ExpectFound(map, k, "absent");

    const std::vector<RValue> same = {RValue::Int64(1ll << 54), RValue::Int64((1ll << 54) + 1),
                                      RValue::Int64((1ll << 54) + 2)};
    const std::vector<std::vector<size_t>> deleteOrders = {
        {0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
    for (const std::vector<size_t>& deletes : deleteOrders) {
        CDS_Map chain;
        for (size_t i = 0; i < same.size(); ++i) {
            const RValue value = RValue::Real(static_cast<double>(i));
            ASSERT_TRUE(chain.Add(&same[i], &value));
        }
        std::vector<bool> gone(same.size(), false);
        for (size_t d : deletes) {
            EXPECT_TRUE(chain.Delete(&same[d]));
            gone[d] = true;
            for (size_t i = 0; i < same.size(); ++i) {
                const RValue value = RValue::Real(static_cast<double>(i));
                ExpectFound(chain, same[i], gone[i] ? "absent" : Describe(&value));
            }
            // A key added again joins the end of the chain and is found.
            const RValue extra = RValue::Real(99);
            if (d == deletes.front()) {
                ASSERT_TRUE(chain.Add(&same[d], &extra));
                ExpectFound(chain, same[d], Describe(&extra));
                EXPECT_TRUE(chain.Delete(&same[d]));
            }
        }
        EXPECT_TRUE(chain.Empty());
    }
}

}  // namespace
