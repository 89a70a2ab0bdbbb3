// The skeletal kit's readers: the atlas text and the skeleton JSON document,
// the test skeleton read whole, and each malformed text refused with its
// reason.
#include <gtest/gtest.h>

#include <string>

#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/effects/skeleton/skeleton_json.h"
#include "tests/common/skeleton_fixture.h"

namespace {

// Feeds text to the two skeleton readers and checks either the structures they fill or the wording
// of the error they return. The atlas comes first: SkJson_Read takes a finished atlas and looks up
// the images its attachments name there, so a document can fail because of what the atlas lacks.
// Documents with attachments are the fixture's JSON, whole or with one piece swapped by HeroWith,
// and the name tests also build lists by hand. Failures are matched by part of the message, so the
// readers may add context around the expected reason.
bool ReadAtlas(const std::string& text, SkAtlas* atlas, std::string* error) {
    return SkAtlas_Read(text.data(), text.size(), nullptr, atlas, error);
}

// The test skeleton's document with one piece replaced.
std::string HeroWith(const std::string& from, const std::string& to) {
    std::string json = skeleton_fixture::Json();
    // Only the first occurrence is replaced, so the piece passed in must be long enough to single
    // out its place in the document.
    const size_t at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A missing piece has already failed the test above without stopping it; the guard is needed
    // because replace throws std::out_of_range when given npos.
    if (at != std::string::npos) json.replace(at, from.size(), to);
    return json;
}

TEST(SkeletonReaders, TheTestAtlasGivesItsPageAndRegions) {
    SkAtlas atlas;
    std::string error;
    int loaded = 0;
    const std::string text = skeleton_fixture::Atlas();
    // The page callback runs while the atlas is read, and the texture it stores on the page must
    // reach the regions as well: the 7 set here is expected back from torso's region below. Other
    // tests pass nullptr, so the callback is optional.
    ASSERT_TRUE(SkAtlas_Read(
        text.data(), text.size(),
        [&](SkAtlasPage& page) {
            ++loaded;
            page.texture = 7;
        },
        &atlas, &error))
        << error;
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(atlas.pages.size(), 1u);
    EXPECT_EQ(atlas.pages[0].name, "hero.png");
    EXPECT_EQ(atlas.pages[0].width, 64);
    ASSERT_EQ(atlas.regions.size(), 3u);
    const SkAtlasRegion* torso = atlas.Find("torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->region.texture, 7);
    // Coordinates are fractions of the page: on a width of 64 pixels, 0.5 and 0.75 are pixels 32
    // and 48, making torso 16 pixels wide.
    EXPECT_FLOAT_EQ(torso->region.u, 0.5f);
    EXPECT_FLOAT_EQ(torso->region.u2, 0.75f);
    EXPECT_FLOAT_EQ(torso->region.v2, 0.5f);
}

// A region stored turned: its footprint is height x width, and the image's
// top-left corner is the stored rectangle's top-right.
TEST(SkeletonReaders, ATurnedRegionSwapsItsFootprintAndCorners) {
    SkAtlas atlas;
    std::string error;
    ASSERT_TRUE(ReadAtlas("p.png\nsize: 100, 100\nr\n  rotate: true\n  xy: 10, 20\n  size: 30, 10\n",
                          &atlas, &error))
        << error;
    SkAttachment a;
    a.region = atlas.regions[0].region;
    a.width = 30, a.height = 10;
    // Corner coordinates are derived from the region and the attachment's size, so both must be
    // set before this call.
    SkRegionAttachment_UpdateOffsets(a);
    EXPECT_FLOAT_EQ(a.region.u2, 0.2f);  // 10 + 10 pixels wide on the page
    EXPECT_FLOAT_EQ(a.region.v2, 0.5f);  // 20 + 30 pixels high
    // Top-left corner (index 1) takes the stored top-right's coordinates.
    EXPECT_FLOAT_EQ(a.quadUVs[2], 0.2f);
    // quadUVs holds a u, v pair for each corner, so corner 1 sits at indices 2 and 3. The stored
    // rectangle runs from (10, 20) to (20, 50), and its top-right (20, 20) on a 100-pixel page
    // gives 0.2 for both.
    EXPECT_FLOAT_EQ(a.quadUVs[3], 0.2f);
}

TEST(SkeletonReaders, MalformedAtlasesAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"size: 4,4\n", "line 1: a value before the first page"},
        {"p.png\nr\n  xy: 1, two\n", "line 3: a bad xy"},
        {"p.png\nr\n  xy: 1, 2\n", "a region without a size"},
        {"p.png\nr\n  rotate: 45\n", "line 3: a region turned other than 90 degrees"},
        {"p.png\nr\n  bounds: 1, 2, 3, 4, 5\n", "too many values"},
        {"p.png\nr\n  size: 12345678, 1\n", "a bad region size"},
        {"", "the atlas has no page"},
    };
    for (const auto& c : cases) {
        SkAtlas atlas;
        std::string error;
        EXPECT_FALSE(ReadAtlas(c.text, &atlas, &error)) << c.text;
        // Some rows include the line number and some only the reason; the search accepts either.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SkeletonReaders, TheTestSkeletonReadsWhole) {
    SkAtlas atlas;
    std::string error;
    ASSERT_TRUE(ReadAtlas(skeleton_fixture::Atlas(), &atlas, &error)) << error;
    SkSkeletonData data;
    const std::string json = skeleton_fixture::Json();
    ASSERT_TRUE(SkJson_Read(json.data(), json.size(), atlas, &data, &error)) << error;
    ASSERT_EQ(data.bones.size(), 3u);
    // Parents are kept as indices into the bone list, and a parent must come before its child:
    // bone 2 hangs from bone 1.
    EXPECT_EQ(data.bones[2].parent, 1);
    EXPECT_EQ(data.bones[1].rotation, 90);
    ASSERT_EQ(data.slots.size(), 2u);
    EXPECT_EQ(data.slots[1].attachment, "limb");
    ASSERT_EQ(data.skins.size(), 2u);
    // The default skin is a plain pointer to an entry the skins list owns, so it is valid only as
    // long as that entry.
    EXPECT_EQ(data.defaultSkin, data.skins[0].get());
    const SkAttachment* torso = data.defaultSkin->Find(0, "torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->kind, SkAttachmentKind::Mesh);
    // Three indices make a triangle, so the six here cut the mesh into two.
    EXPECT_EQ(torso->triangles.size(), 6u);
    EXPECT_EQ(data.defaultSkin->Find(0, "hitbox")->kind, SkAttachmentKind::BoundingBox);
    // A skin is searched by slot index and attachment name, while the image comes from the path:
    // the blue skin keeps the name "limb" but shows "limb_blue".
    EXPECT_EQ(data.FindSkin("blue")->Find(1, "limb")->path, "limb_blue");
    ASSERT_EQ(data.animations.size(), 2u);
    EXPECT_EQ(data.animations[0]->name, "wave");
    EXPECT_FLOAT_EQ(data.animations[0]->duration, 1.0f);
    EXPECT_FLOAT_EQ(data.FindAnimation("idle")->duration, 2.0f);
    ASSERT_EQ(data.events.size(), 1u);
    EXPECT_FALSE(data.events[0]->hasString);
}

// Names are found through an index kept as the lists grow: the first entry
// of a name wins, entries added after a look-up are found, and a list that
// changed under the index (renamed, emptied) is indexed afresh.
TEST(SkeletonReaders, NamesAreFoundByTheirFirstEntryAsTheListsGrow) {
    SkSkeletonData data;
    // Bones are pushed straight into the public list, so the data is not told of the change and
    // each look-up has to notice it.
    const auto bone = [&](const char* name) {
        SkBoneData b;
        b.name = name;
        data.bones.push_back(b);
    };
    bone("a");
    bone("b");
    EXPECT_EQ(data.FindBone("b"), 1);
    EXPECT_EQ(data.FindBone("c"), -1);
    // "c" was just looked up and missed; the miss must not be remembered once the bone exists. The
    // list becomes a, b, c, b, so "b" is at 1 and 3 and must still give 1.
    bone("c");
    bone("b");
    EXPECT_EQ(data.FindBone("c"), 2);
    EXPECT_EQ(data.FindBone("b"), 1);
    // Renaming in place leaves the list's length unchanged, so comparing lengths alone would not
    // reveal a stale index.
    data.bones[0].name = "z";
    EXPECT_EQ(data.FindBone("a"), -1);
    EXPECT_EQ(data.FindBone("z"), 0);
    data.bones.clear();
    bone("q");
    EXPECT_EQ(data.FindBone("q"), 0);
    EXPECT_EQ(data.FindBone("z"), -1);

    SkAtlas atlas;
    std::string error;
    ASSERT_TRUE(ReadAtlas(skeleton_fixture::Atlas(), &atlas, &error)) << error;
    const SkAtlasRegion* limb = atlas.Find("limb");
    ASSERT_NE(limb, nullptr);
    // The region is copied before the list grows, since push_back may move the elements and leave
    // limb dangling. Later checks call Find again for the same reason.
    SkAtlasRegion twin = *limb;
    twin.index = 7;
    atlas.regions.push_back(twin);  // a second region of the name
    // The index tells the two regions apart: -1 is the original's and 7 the twin's.
    EXPECT_EQ(atlas.Find("limb")->index, -1);
    twin.name = "late";
    atlas.regions.push_back(twin);
    ASSERT_NE(atlas.Find("late"), nullptr);
    EXPECT_EQ(atlas.Find("late")->index, 7);
}

// A chain of 20,000 bones, each the parent of the next, and a slot on each:
// every bone and slot looks its names up while the lists grow.
TEST(SkeletonReaders, ALongChainOfBonesAndSlotsReads) {
    constexpr int kBones = 20000;
    std::string json = "{\"bones\": [{\"name\": \"b0\"}";
    // Finding each parent by a scan from the front would compare about 200 million names over the
    // whole chain (1 + 2 + ... + 19,999).
    for (int i = 1; i < kBones; ++i)
        json += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" +
                std::to_string(i - 1) + "\", \"length\": 1}";
    json += "], \"slots\": [";
    // Slots take the bones in reverse: s0 sits on the last bone, b19999, and s19999 on b0.
    for (int i = 0; i < kBones; ++i)
        json += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) +
                "\", \"bone\": \"b" + std::to_string(kBones - 1 - i) + "\"}";
    json += "]}";
    // An empty atlas is enough, as the document has no attachments to look up in it.
    SkAtlas atlas;
    SkSkeletonData data;
    std::string error;
    ASSERT_TRUE(SkJson_Read(json.data(), json.size(), atlas, &data, &error)) << error;
    ASSERT_EQ(data.bones.size(), static_cast<size_t>(kBones));
    EXPECT_EQ(data.bones[kBones - 1].parent, kBones - 2);
    EXPECT_EQ(data.slots[0].bone, kBones - 1);
    EXPECT_EQ(data.FindSlot("s19999"), kBones - 1);
}

// Positions in the reasons count from 0: in [0, 1, 2, 2, 3, 4] the value 4 stands at index 5, and
// the mesh's four vertices are 0 to 3. A weighted vertex is a bone count, then a bone, x, y and
// weight for each, so [3, 0, 0, 0, 1] promises twelve numbers and has four.
TEST(SkeletonReaders, MalformedDocumentsAreRefusedWithTheirReason) {
    const struct {
        std::string json;
        const char* reason;
    } cases[] = {
        {"{\"bones\": [", "the JSON text ends early"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "the skeleton has no bones"},
        {HeroWith("\"parent\": \"body\"", "\"parent\": \"arm\""),
         "bone arm: the parent is not an earlier bone"},
        {HeroWith("{\"name\": \"body\", \"parent\": \"root\",", "{\"name\": \"body\","),
         "bone body: only the first bone is a root"},
        {HeroWith("\"bone\": \"arm\"", "\"bone\": \"leg\""), "slot arm: no such bone"},
        {HeroWith("\"blue\": {\n      \"arm\"", "\"blue\": {\n      \"leg\""),
         "skin blue: no slot leg"},
        {HeroWith("\"path\": \"limb_blue\"", "\"path\": \"limb_green\""),
         "region limb_green is not in the atlas"},
        {HeroWith("[0, 1, 2, 2, 3, 0]", "[0, 1, 2, 2, 3, 4]"), "triangle index 5 names no vertex"},
        {HeroWith("[0, -8, 40, -8, 40, 8, 0, 8]", "[1, 7, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1]"),
         "vertex 0 names no bone"},
        {HeroWith("[0, -8, 40, -8, 40, 8, 0, 8]", "[3, 0, 0, 0, 1]"),
         "vertex 0 has a bad bone count"},
        {HeroWith("{\"time\": 0.5, \"angle\": 90}", "{\"time\": 1.5, \"angle\": 90}"),
         "key 2 is out of time order"},
        {HeroWith("{\"time\": 0.5, \"name\": \"step\"}", "{\"time\": 0.5, \"name\": \"hop\"}"),
         "an event names no event definition"},
        {HeroWith("\"x\": 16,", "\"x\": \"16\","), "\"x\" is not a number"},
        {HeroWith("\"events\": [\n", "\"drawOrder\": [{\"offsets\": [{\"slot\": \"arm\", "
                                     "\"offset\": 1}]}],\n      \"events\": [\n"),
         "a draw order offset leaves the slots"},
    };
    SkAtlas atlas;
    std::string error;
    ASSERT_TRUE(ReadAtlas(skeleton_fixture::Atlas(), &atlas, &error)) << error;
    for (const auto& c : cases) {
        SkSkeletonData data;
        // Cleared so that a reason left by the previous row cannot satisfy this one's search.
        error.clear();
        EXPECT_FALSE(SkJson_Read(c.json.data(), c.json.size(), atlas, &data, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << " -> " << error;
    }
}

// Offsets move the listed slots; the others keep their order in the places
// left.
TEST(SkeletonReaders, DrawOrderKeysMoveSlotsByTheirOffsets) {
    SkAtlas atlas;
    std::string error;
    ASSERT_TRUE(ReadAtlas(skeleton_fixture::Atlas(), &atlas, &error)) << error;
    const std::string json = HeroWith(
        "\"events\": [\n",
        "\"drawOrder\": [{\"time\": 0.25, \"offsets\": [{\"slot\": \"body\", \"offset\": 1}]},"
        " {\"time\": 0.75}],\n      \"events\": [\n");
    SkSkeletonData data;
    ASSERT_TRUE(SkJson_Read(json.data(), json.size(), atlas, &data, &error)) << error;
    const SkTimeline* order = nullptr;
    // An animation keeps its timelines of every kind in one list, so the draw order is picked out
    // by kind.
    for (const SkTimeline& t : data.animations[0]->timelines)
        if (t.kind == SkTimelineKind::DrawOrder) order = &t;
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->orders.size(), 2u);
    // Each entry is the slot drawn at that place. Body, slot 0, moves by 1 to place 1, and arm,
    // slot 1, fills the free place 0, giving {1, 0}. The second key lists no offsets and is kept
    // as an empty list, not as {0, 1}.
    EXPECT_EQ(order->orders[0], (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(order->orders[1].empty());
}

}  // namespace
