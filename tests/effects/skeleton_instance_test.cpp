// Skeleton instances of the test skeleton: frames and the time they stand
// for, the events posing performs on the instance and the sprite changes
// their scripts may make, flips, bounds, copies, bone maps, attachments made
// from sprites and the precise collision tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/texture_table.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "tests/common/game_test.h"
#include "tests/common/skeleton_fixture.h"

namespace {

// Tests posing, reading and colliding skeleton instances built on the fixture skeleton. Tests of
// plain posing build a CSkeletonInstance straight from loaded data and drive it with Update, while
// tests that run scripts go through a spawned instance whose sprite sits in the sprite table.
// Update takes a placement with a frame number, and the frame rate hook turns frames into time, so
// the hook is held at 30 and the frame numbers below rest on that. The hooks are global state,
// saved in SetUp and put back in TearDown.
class SkeletonInstanceTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        saved = Skeletons.hooks;
        // At 30 frames a second the one-second "wave" has 30 frames and the two-second "idle" has
        // 60. A test that replaces this hook has to set 30 again before it relies on those counts.
        Skeletons.hooks.frameRate = [] { return 30.0; };
    }
    void TearDown() override {
        // Put back before the base class tears the game down, the reverse of the order in SetUp,
        // so no later test inherits the fixed rate.
        Skeletons.hooks = saved;
        GameTest::TearDown();
    }
    // A skeleton sprite of the test skeleton in the sprite table.
    static int32_t SkeletonSprite() {
        const int32_t index = Sprite_AddNew();
        CSprite* s = Sprite_Data(index);
        s->m_kind = SPRITE_KIND_SKELETON;
        s->m_numb = kSkeletonFrameCount;
        // The loaded skeleton leaves its unique_ptr here and the sprite becomes its only owner, so
        // the pointer must not be kept or freed elsewhere.
        s->m_pSkeletonSprite.reset(skeleton_fixture::Load().release());
        return index;
    }
    // Each call adds another sprite and loads the skeleton again, so two instances built from two
    // calls share no setup data. The tests that compare a changed instance with an untouched one
    // depend on this.
    static std::shared_ptr<SkSkeletonData> Data() {
        return Sprite_Data(SkeletonSprite())->m_pSkeletonSprite.get()->Data();
    }
    // An instance of a new object showing a new skeleton sprite.
    CInstance* Showing(int object) {
        CInstance* i = game.Spawn(object);
        i->SetSpriteIndex(SkeletonSprite());
        return i;
    }

    CSkeletonHooks saved;
};

SkeletonPlacement At(int32_t frame, float x = 0, float y = 0, float xs = 1, float ys = 1) {
    return {frame, x, y, xs, ys, 0};
}

TEST_F(SkeletonInstanceTest, AnAnimationHasRateTimesDurationFrames) {
    CSkeletonInstance s(Data());
    EXPECT_EQ(s.GetFrames("wave"), 30);
    EXPECT_EQ(s.GetFrames("idle"), 60);
    EXPECT_EQ(s.FrameCount(0), 30);
    // Nothing plays on track 1 yet, and an empty track counts as 0 frames.
    EXPECT_EQ(s.FrameCount(1), 0);
    // The same instance answers differently after the hook changes, so the rate is read at each
    // call and not kept from construction.
    Skeletons.hooks.frameRate = [] { return 25.0; };
    EXPECT_EQ(s.GetFrames("wave"), 25);
    Skeletons.hooks.frameRate = [] { return 29.5; };  // rate x duration rounded half up
    EXPECT_EQ(s.GetFrames("wave"), 30);
    Skeletons.hooks.frameRate = [] { return 30.0; };
    EXPECT_EQ(s.FrameAtTime(0.49f), 15);  // 14.7 + 0.5
    ClearLog();
    EXPECT_EQ(s.GetFrames("run"), 0);
    EXPECT_EQ(s.GetDuration("run"), 0);
    // GetFrames and GetDuration each log the missing name once, which makes two lines, and both
    // answer 0.
    EXPECT_EQ(CountLines("WARNING: Could not find animation \"run\""), 2);
}

// Track 1 plays the 60-frame "idle", so its frame shows every step the
// frames of track 0's 30-frame "wave" made.
TEST_F(SkeletonInstanceTest, FramesStepTheAnimationForwardAcrossTheWrapAndBackOtherwise) {
    const struct {
        std::vector<int32_t> frames;
        double track1;
    } cases[] = {
        {{29, 0}, 30},  // the end of the cycle to its start: one frame on
        {{10, 5}, 5},   // five frames back
        {{-1}, 29},     // a negative frame wraps into range
        {{45}, 15},
        {{10, 10}, 10},
    };
    for (const auto& c : cases) {
        CSkeletonInstance s(Data());
        s.SetAnimationExt("idle", 1);
        // Each pose moves all tracks by the difference from the frame before. For 29 then 0 that
        // is 29 + 1 = 30 on track 1. For 10 then 5 it is 10 - 5 = 5; read as a wrap it would have
        // been 10 + 25 = 35. Frame 45 is first brought into range as 45 - 30 = 15, so track 1
        // shows 15 too, although "idle" is long enough to show 45.
        for (const int32_t f : c.frames) s.Update(At(f), nullptr);
        EXPECT_NEAR(s.GetFrame(1), c.track1, 1e-3) << c.frames.front();
    }
}

TEST_F(SkeletonInstanceTest, PosingTwiceAlikePerformsAnimationUpdateTwiceWithoutAdvancing) {
    const int obj = game.AddObject("obj_hero");
    game.On(obj, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE, "update");
    ASSERT_TRUE(game.Load());
    CInstance* i = Showing(obj);
    CSkeletonInstance* s = i->GetSkeletonInstance();
    ASSERT_NE(s, nullptr);
    s->SetAnimationExt("idle", 1);
    s->Update(At(7), i);
    s->Update(At(7), i);
    // Without an instance the skeleton is still posed but there is nobody to perform the event, so
    // the log stays at two lines.
    s->Update(At(7), nullptr);
    const std::string line = "update " + std::to_string(i->i_id);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{line, line}));
    EXPECT_NEAR(s->GetFrame(1), 7, 1e-3);
}

TEST_F(SkeletonInstanceTest, ANegativeXScaleFlipsAndKeepsTheRootScalePositive) {
    CSkeletonInstance s(Data());
    s.Update(At(0, 100, 200, -2, 1), nullptr);
    const SkSkeleton& k = *s.Skeleton();
    EXPECT_EQ(k.bones[0].scaleX, 2);
    EXPECT_TRUE(k.flipX);
    EXPECT_FALSE(k.flipY);
    float corners[8];
    k.RegionVertices(k.slots[1], *k.slots[1].attachment, corners);
    // The corners are x, y pairs, so index 4 is the x of the third corner. The limb ends 32 from
    // the root, the scale of 2 makes that 64, and the flip takes it off the root's 100, giving 36.
    EXPECT_NEAR(corners[4], 100 - 64, 1e-3);  // the limb's far end, to the left
    // The angle turns the root.
    s.Update({0, 100, 200, 1, 1, 90}, nullptr);
    EXPECT_EQ(k.bones[0].rotation, 90);
    EXPECT_FALSE(k.flipX);
}

// Setting an animation on track 0 starts its frames again; setting a frame
// makes the next pose recompute; asking for the animation already on track 0
// changes nothing; frames read back wrap into the animation.
TEST_F(SkeletonInstanceTest, AnimationsAndFramesSetThePoseAfresh) {
    CSkeletonInstance s(Data());
    s.Update(At(10), nullptr);
    s.SetAnimation("idle");
    s.Update(At(3), nullptr);  // three frames into "idle", not seven back
    EXPECT_NEAR(s.GetFrame(0), 3, 1e-3);
    s.UseAnimation("idle");  // the same: kept where it is
    EXPECT_NEAR(s.GetFrame(0), 3, 1e-3);
    // Another name than the current one does switch, and the new animation starts from frame 0.
    s.UseAnimation("wave");
    EXPECT_EQ(s.GetAnimation(0), "wave");
    EXPECT_NEAR(s.GetFrame(0), 0, 1e-3);

    CSkeletonInstance w(Data());
    w.Update(At(0), nullptr);
    const float rest = w.Skeleton()->bones[2].rotation;
    w.SetFrame(0, 15);  // the arm turned up, shown at the same frame index
    w.Update(At(0), nullptr);
    EXPECT_GT(std::fabs(w.Skeleton()->bones[2].rotation - rest), 45);
    // From the frame 15 set above, the step from 0 to 29 adds 29 and the wrap from 29 to 0 adds 1.
    // The track has then run to 45, which reads back as 45 - 30 = 15.
    w.Update(At(29), nullptr);
    w.Update(At(0), nullptr);  // a whole cycle on: frame 15 again, not 45
    EXPECT_NEAR(w.GetFrame(0), 15, 1e-3);

    w.SetAnimationExt(nullptr, 1);  // the first animation only on track 0
    EXPECT_EQ(w.GetAnimation(1), "");
    w.SetSkin("blue");
    w.UseSkin(nullptr);  // no name: the default skin
    EXPECT_EQ(w.GetSkin(), "default");
}

TEST_F(SkeletonInstanceTest, OnlyABoundingBoxAttachmentGivesABox) {
    CSkeletonInstance s(Data());
    tagZKRECT box{1, 2, 3, 4};
    // A failed call must leave the caller's rectangle as it was, which the next line checks
    // through the old left of 1.
    EXPECT_FALSE(s.GetBoundingBox(&box, At(0, 50, 80), nullptr));
    EXPECT_EQ(box.left, 1);
    float minX, minY, maxX, maxY;
    EXPECT_FALSE(s.GetMinMax(&minX, &minY, &maxX, &maxY));
    s.SetAttachment("body", "hitbox", false);
    EXPECT_EQ(s.GetNumBounds(), 1);
    // No Update comes before this: GetBoundingBox poses the skeleton at the placement it is given.
    ASSERT_TRUE(s.GetBoundingBox(&box, At(0, 50, 80), nullptr));
    // The body's box: 16 wide, 40 up from the root.
    EXPECT_EQ(box.left, 42);
    EXPECT_EQ(box.right, 58);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.bottom, 80);
    SkeletonBoundsInfo info;
    ASSERT_TRUE(s.GetBounds(0, &info));
    EXPECT_EQ(info.name, "hitbox");
    // Four corners stored as x, y pairs.
    EXPECT_EQ(info.points.size(), 8u);
    EXPECT_FALSE(s.GetBounds(1, &info));
}

// "wave" passes its name-only event "step" at frame 15.
TEST_F(SkeletonInstanceTest, AnAnimationEventGivesEventDataItsMapForTheEvent) {
    const int obj = game.AddObject("obj_hero");
    // Static because the handler captures nothing and can reach only variables with static
    // storage. They outlive one run of the test, hence the clear below.
    static std::string seen;
    static int32_t handle;
    seen.clear();
    game.On(obj, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT, "event", [](CInstance*) {
        handle = RunState.eventDataMap;
        CDS_Map* map = Ds.maps.Get(handle);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->Size(), 5);
        for (const char* key : {"name", "track", "integer", "float", "string"}) {
            const RValue k = RValue::Text(key);
            const DsMapNode* n = map->Find(&k);
            ASSERT_NE(n, nullptr) << key;
            seen += std::string(key) + "=" +
                    (n->value.Kind() == VALUE_STRING ? std::string(n->value.pString->Text())
                                                      : std::to_string(n->value.val)) +
                    " ";
        }
    });
    ASSERT_TRUE(game.Load());
    CInstance* i = Showing(obj);
    CSkeletonInstance* s = i->GetSkeletonInstance();
    {
        // Update gets no instance here, so the scope is what names the one that performs the
        // animation event.
        SkeletonOwnerScope owner(i);
        s->Update(At(10), nullptr);
        EXPECT_TRUE(EventLog().empty());
        // Going from frame 10 to 20 passes the event at 15, while the pose at 10 stopped short of
        // it.
        s->Update(At(20), nullptr);
    }
    ASSERT_EQ(EventLog().size(), 1u);
    EXPECT_EQ(seen, "name=step track=0.000000 integer=0.000000 float=0.000000 string= ");
    // The map lives only as long as the event: afterwards the global handle is back to -1 and the
    // handle noted by the handler finds nothing.
    EXPECT_EQ(RunState.eventDataMap, -1);
    EXPECT_EQ(Ds.maps.Get(handle), nullptr);

    // An event with values of its own, its text from the definition, on
    // track 1.
    std::string json = skeleton_fixture::Json();
    // The first replacement gives the event's definition a text, the second gives its key on the
    // timeline a number of each kind. The handler must then see values merged from both places.
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\"step\": {}", "\"step\": {\"string\": \"stomp\"}"},
          {"{\"time\": 0.5, \"name\": \"step\"}",
           "{\"time\": 0.5, \"name\": \"step\", \"int\": 7, \"float\": 2.5}"}}) {
        const size_t at = json.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        json.replace(at, from.size(), to);
    }
    const std::unique_ptr<CSkeletonSprite> valued = skeleton_fixture::Load(json);
    ASSERT_TRUE(valued->IsValid());
    CSkeletonInstance k(valued->Data());
    // "idle" takes track 0 so that "wave" can run on track 1 and the event reports that track.
    // Both tracks advance by the same frames, so 10 to 20 still passes 15.
    k.SetAnimation("idle");
    k.SetAnimationExt("wave", 1);
    seen.clear();
    EventLog().clear();
    {
        SkeletonOwnerScope owner(i);
        k.Update(At(10), nullptr);
        k.Update(At(20), nullptr);
    }
    ASSERT_EQ(EventLog().size(), 1u);
    EXPECT_EQ(seen, "name=step track=1.000000 integer=7.000000 float=2.500000 string=stomp ");
}

// The scripts of both events may give the instance another sprite: the
// skeleton being posed stays alive until posing returns.
TEST_F(SkeletonInstanceTest, ASpriteChangeInsideAnAnimationEventWaitsForThePoseToReturn) {
    for (const int32_t subtype : {EVENT_OTHER_ANIMATION_UPDATE, EVENT_OTHER_ANIMATION_EVENT}) {
        game.Reset();
        const int obj = game.AddObject("obj_hero");
        static int32_t next;
        next = -1;
        game.On(obj, EVENT_OTHER, subtype, "swap", [](CInstance* self) {
            self->SetSpriteIndex(next);
            next = -1;
        });
        ASSERT_TRUE(game.Load());
        CInstance* i = Showing(obj);
        CSkeletonInstance* first = i->GetSkeletonInstance();
        next = SkeletonSprite();
        {
            SkeletonOwnerScope owner(i);
            // One pose reaches both events: the instance passed in performs the update event, and
            // the scope supplies the owner for the event at frame 15.
            first->Update(At(20), i);
        }
        ASSERT_NE(i->i_skeleton, nullptr) << subtype;
        // The first skeleton may already be gone here, so its pointer is only compared and must
        // not be followed.
        EXPECT_NE(i->i_skeleton, first) << subtype;
        EXPECT_EQ(next, -1) << subtype;
    }
}

TEST_F(SkeletonInstanceTest, ACopyTakesAnimationSkinAttachmentsMixesAndPose) {
    CSkeletonInstance source(Data());
    source.SetAnimation("idle");
    source.SetSkin("blue");
    source.SetAttachment("body", "hitbox", false);
    source.drawCollision = true;
    source.SetMix("idle", "wave", 1);
    source.Update(At(20, 30, 40, -1, 1), nullptr);
    CSkeletonInstance copy(source);
    EXPECT_EQ(copy.GetAnimation(0), "idle");
    EXPECT_EQ(copy.GetSkin(), "blue");
    EXPECT_EQ(copy.GetAttachment("body"), "hitbox");
    EXPECT_EQ(copy.GetAttachment("arm"), "limb");
    EXPECT_TRUE(copy.drawCollision);
    EXPECT_NEAR(copy.GetFrame(0), 20, 1e-3);
    for (size_t b = 0; b < 3; ++b) {
        EXPECT_FLOAT_EQ(copy.Skeleton()->bones[b].rotation, source.Skeleton()->bones[b].rotation);
        EXPECT_FLOAT_EQ(copy.Skeleton()->bones[b].worldX, source.Skeleton()->bones[b].worldX);
    }
    EXPECT_TRUE(copy.Skeleton()->flipX);
    // The mix times came along: both fade from "idle" into "wave" alike.
    CSkeletonInstance unmixed(Data());
    unmixed.SetAnimation("idle");
    unmixed.Update(At(20), nullptr);
    for (CSkeletonInstance* k : {&source, &copy, &unmixed}) {
        k->SetAnimation("wave");
        // Frame 8 is about 0.27 s into "wave", well inside the mix of 1 s, so source and copy are
        // still between the two animations while the unmixed one already shows "wave" alone.
        k->Update(At(8, 30, 40, -1, 1), nullptr);
    }
    EXPECT_FLOAT_EQ(copy.Skeleton()->bones[2].rotation, source.Skeleton()->bones[2].rotation);
    EXPECT_GT(std::fabs(unmixed.Skeleton()->bones[2].rotation - source.Skeleton()->bones[2].rotation),
              1);
}

TEST_F(SkeletonInstanceTest, BoneMapsReadAndWriteSetupAndPose) {
    CSkeletonInstance s(Data());
    s.Update(At(0, 10, 100), nullptr);
    const int32_t map = CreateDsMapFromPairs(nullptr, 0);
    auto number = [&](const char* key) {
        const RValue k = RValue::Text(key);
        const DsMapNode* n = Ds.maps.Get(map)->Find(&k);
        // A value no bone has, so a missing key fails the comparison instead of following a null
        // node.
        return n ? n->value.val : -12345.0;
    };
    auto has = [&](const char* key) {
        const RValue k = RValue::Text(key);
        return Ds.maps.Get(map)->Find(&k) != nullptr;
    };
    ASSERT_TRUE(s.GetBoneData("root", map));
    EXPECT_FALSE(has("parent"));
    ASSERT_TRUE(s.GetBoneData("arm", map));
    for (const char* key : {"length", "x", "y", "angle", "xscale", "yscale", "parent"})
        EXPECT_TRUE(has(key)) << key;
    EXPECT_EQ(number("x"), 24);
    EXPECT_EQ(number("angle"), -90);
    EXPECT_TRUE(has("parent"));
    ASSERT_TRUE(s.GetBoneState("arm", map));
    for (const char* key : {"x", "y", "angle", "xscale", "yscale", "worldX", "worldY", "worldAngleX",
                            "worldAngleY", "worldScaleX", "worldScaleY", "appliedAngle", "worldSignX",
                            "worldSignY", "parent"})
        EXPECT_TRUE(has(key)) << key;
    // Exactly the 15 keys listed above. The "length" that GetBoneData left in the map is gone, so
    // the state replaces the old contents and does not add to them.
    EXPECT_EQ(Ds.maps.Get(map)->Size(), 15);
    EXPECT_NEAR(number("worldX"), 10, 1e-4);
    // The body points up from the root at y 100 and the arm sits 24 along it: 100 - 24 = 76. The
    // body's 90 degrees and the arm's -90 cancel to the world angle 0.
    EXPECT_NEAR(number("worldY"), 76, 1e-4);
    EXPECT_NEAR(number("worldAngleX"), 0, 1e-4);
    EXPECT_EQ(number("worldSignX"), 1);
    // Keys the map lacks leave their values.
    Ds.maps.Get(map)->Clear();
    DsMapAddKeyValue(Ds.maps.Get(map), "x", nullptr, 30);
    ASSERT_TRUE(s.SetBoneState("body", map));
    EXPECT_EQ(s.Skeleton()->bones[1].x, 30);
    EXPECT_EQ(s.Skeleton()->bones[1].rotation, 90);
    ASSERT_TRUE(s.SetBoneData("body", map));
    EXPECT_EQ(s.Skeleton()->Data().bones[1].x, 30);
    EXPECT_EQ(s.Skeleton()->Data().bones[1].length, 24);
    DsMapAddKeyValue(Ds.maps.Get(map), "length", nullptr, 28);
    DsMapAddKeyValue(Ds.maps.Get(map), "angle", nullptr, 45);
    // Length belongs to the setup only, while the angle can be written to both the setup and the
    // pose, as the next call shows.
    ASSERT_TRUE(s.SetBoneData("body", map));
    EXPECT_EQ(s.Skeleton()->Data().bones[1].length, 28);
    ASSERT_TRUE(s.SetBoneState("body", map));
    EXPECT_EQ(s.Skeleton()->bones[1].rotation, 45);
    EXPECT_FALSE(s.GetBoneData("tail", map));
    EXPECT_FALSE(s.GetBoneData("root", map + 1));
    DS_DestroyMap(map);
}

TEST_F(SkeletonInstanceTest, AttachmentsMadeFromSpritesFillSlotsByName) {
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    const int32_t page = GR_Texture_Create_From_Pixels(16, 16, pixels.data(), pixels.size());
    // Static because the sprite keeps this entry's address. The page number is filled in below,
    // once the texture exists.
    static ZKTPageEntry entry{0, 0, 8, 4, 1, 2, 8, 4, 8, 4, 0};
    entry.texturePage = static_cast<int16_t>(page);
    const int32_t bitmap = Sprite_AddNew();
    CSprite* b = Sprite_Data(bitmap);
    b->m_numb = 1;
    b->m_ppTPE = {&entry};
    CSkeletonInstance s(Data());
    EXPECT_FALSE(s.FindAttachment("arm", "patch"));
    // The sprite has a single frame, yet an index of -3 is accepted. The position (5, 6) less the
    // entry's offsets of 1 and 2 gives the (4, 4) checked below.
    ASSERT_TRUE(s.CreateAttachmentFromSprite("patch", b, -3, 5, 6, 1, 1, 30));
    EXPECT_TRUE(s.FindAttachment("arm", "patch"));
    s.SetAttachment("arm", "patch", true);
    EXPECT_EQ(s.GetAttachment("arm"), "patch");
    const SkAttachment* made = s.Skeleton()->slots[1].attachment;
    EXPECT_EQ(made->width, 8);
    EXPECT_EQ(made->x, 4);  // less the frame's crop offset
    EXPECT_EQ(made->y, 4);
    EXPECT_EQ(made->rotation, 30);
    EXPECT_EQ(made->region.texture, page);
    EXPECT_FLOAT_EQ(made->region.u2, 8.0f / 16);
    EXPECT_FLOAT_EQ(made->region.v2, 4.0f / 16);
    // An unknown name leaves the slot as it was, whereas a null name empties it.
    s.SetAttachment("arm", "missing", false);
    EXPECT_EQ(s.GetAttachment("arm"), "patch");
    s.SetAttachment("arm", nullptr, false);
    EXPECT_EQ(s.GetAttachment("arm"), "");
    ClearLog();
    const int32_t skeleton = SkeletonSprite();
    EXPECT_FALSE(s.CreateAttachmentFromSprite("x", Sprite_Data(skeleton), 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(CountLines(std::string("ERROR: Sprite '") + Sprite_GetName(skeleton) +
                         "' is not valid for use as an attachment"),
              1);
}

// The hitbox at (50, 80) covers x 42 .. 58, y 40 .. 80.
TEST_F(SkeletonInstanceTest, PreciseTestsUseTheBoundingPolygons) {
    CSkeletonInstance s(Data());
    s.SetAttachment("body", "hitbox", false);
    const SkeletonPlacement at = At(0, 50, 80);
    EXPECT_TRUE(s.PointCollision(nullptr, at, 50, 60));
    EXPECT_FALSE(s.PointCollision(nullptr, at, 60, 60));
    // Both ends lie outside the box, at x 30 and 70, so the hit comes from crossing its edges and
    // not from an end point inside.
    EXPECT_TRUE(s.LineCollision(nullptr, at, 30, 60, 70, 60));
    EXPECT_FALSE(s.LineCollision(nullptr, at, 30, 30, 70, 30));
    EXPECT_TRUE(s.RectangleCollision(nullptr, at, 55, 50, 70, 55));
    EXPECT_FALSE(s.RectangleCollision(nullptr, at, 60, 50, 70, 55));
    // This ellipse reaches left to x 56, two inside the box's edge at 58. The one below starts at
    // 59 and misses.
    EXPECT_TRUE(s.EllipseCollision(nullptr, at, {56, 50, 66, 60}));
    EXPECT_FALSE(s.EllipseCollision(nullptr, at, {59, 42, 69, 46}));
    CSkeletonInstance other(Data());
    other.SetAttachment("body", "hitbox", false);
    // The other box is centred on x 60 and covers 52 .. 68 by 30 .. 70, overlapping this one from
    // 52 to 58. Moved to x 90 it starts at 82 and misses.
    EXPECT_TRUE(s.CollisionWithSkeleton(nullptr, at, nullptr, &other, At(0, 60, 70)));
    EXPECT_FALSE(s.CollisionWithSkeleton(nullptr, at, nullptr, &other, At(0, 90, 70)));
    // A 4 x 4 sprite without a mask at (56, 60) overlaps the box's right edge.
    const int32_t plain = Sprite_AddNew();
    Sprite_Data(plain)->m_numb = 1;
    Sprite_Data(plain)->m_width = Sprite_Data(plain)->m_height = 4;
    Sprite_Data(plain)->m_precise = false;
    EXPECT_TRUE(
        s.CollisionWithSprite(nullptr, at, Sprite_Data(plain), {56, 60, 59, 63}, At(0, 56, 60)));
    EXPECT_FALSE(
        s.CollisionWithSprite(nullptr, at, Sprite_Data(plain), {60, 60, 63, 63}, At(0, 60, 60)));
    // Without a mask every point of the other's box counts, also where the
    // box reaches past the sprite's image (a box set larger than the image).
    EXPECT_TRUE(
        s.CollisionWithSprite(nullptr, at, Sprite_Data(plain), {50, 50, 53, 53}, At(0, 70, 70)));
}

}  // namespace
