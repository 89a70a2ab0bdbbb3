// Posing skeletons with the kit: bone world transforms under each
// inheritance rule, attachments placed in the room, the easing of keys,
// events passed at a loop's wrap, and cross-fades between animations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_json.h"
#include "engine/effects/skeleton/skeleton_pose.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/effects/skeleton/skeleton_state.h"
#include "tests/common/skeleton_fixture.h"

namespace {

std::shared_ptr<SkSkeletonData> ReadDocument(const std::string& json) {
    SkAtlas atlas;
    std::string error;
    const std::string text = skeleton_fixture::Atlas();
    EXPECT_TRUE(SkAtlas_Read(text.data(), text.size(), nullptr, &atlas, &error)) << error;
    auto data = std::make_shared<SkSkeletonData>();
    EXPECT_TRUE(SkJson_Read(json.data(), json.size(), atlas, data.get(), &error)) << error;
    return data;
}

TEST(SkeletonPose, TheSetupPosePlacesTheLimbInRoomPixels) {
    SkSkeleton s(ReadDocument(skeleton_fixture::Json()));
    s.x = 100, s.y = 200;
    s.UpdateWorldTransform();
    float corners[8];
    s.RegionVertices(s.slots[1], *s.slots[1].attachment, corners);
    // Bottom-left, top-left, top-right, bottom-right: the limb leaves the
    // body's top (24 above the root) to the right, 8 pixels thick; room y
    // grows downwards.
    const float expected[8] = {100, 180, 100, 172, 132, 172, 132, 180};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;
    // Flipped horizontally the limb points left.
    s.flipX = true;
    s.UpdateWorldTransform();
    s.RegionVertices(s.slots[1], *s.slots[1].attachment, corners);
    EXPECT_NEAR(corners[4], 68, 1e-4);
}

// A weighted vertex is the weighted sum of its bones' placements of it.
TEST(SkeletonPose, WeightedVerticesBlendTheirBones) {
    std::string json = skeleton_fixture::Json();
    const std::string plain = "[0, -6, 24, -6, 24, 6, 0, 6]";
    json.replace(json.find(plain), plain.size(),
                 "[2, 1, 0, -6, 0.5, 0, 0, 0, 0.5, 1, 1, 24, -6, 1, 1, 1, 24, 6, 1, "
                 "1, 1, 0, 6, 1]");
    SkSkeleton s(ReadDocument(json));
    s.x = 100, s.y = 200;
    s.UpdateWorldTransform();
    float p[8];
    s.VertexPositions(s.slots[0], *s.slots[0].attachment, p);
    // The body's (0, -6) lies at (6, 0) of the root: half of it is (3, 0).
    EXPECT_NEAR(p[0], 103, 1e-4);
    EXPECT_NEAR(p[1], 200, 1e-4);
    EXPECT_NEAR(p[2], 106, 1e-4);
    EXPECT_NEAR(p[3], 176, 1e-4);
}

// A parent turned 90 degrees and scaled by 2 hands its child each share of
// its transform the rule allows; the child's position always follows it.
TEST(SkeletonPose, EachInheritanceRuleTakesItsShareOfTheParent) {
    const struct {
        const char* rule;
        float ax, ay;  // the child's x axis in the world
    } cases[] = {
        {"normal", 0, 2},
        {"onlyTranslation", 1, 0},
        {"noRotationOrReflection", 2, 0},
        {"noScale", 0, 1},
        {"noScaleOrReflection", 0, 1},
    };
    for (const auto& c : cases) {
        const std::string json =
            std::string("{\"bones\": [{\"name\": \"root\"}, {\"name\": \"p\", \"parent\": "
                        "\"root\", \"rotation\": 90, \"scaleX\": 2, \"scaleY\": 2}, "
                        "{\"name\": \"c\", \"parent\": \"p\", \"x\": 10, \"transform\": \"") +
            c.rule + "\"}]}";
        SkSkeleton s(ReadDocument(json));
        s.UpdateWorldTransform();
        const SkBone& child = s.bones[2];
        EXPECT_NEAR(child.a, c.ax, 1e-5) << c.rule;
        EXPECT_NEAR(child.c, c.ay, 1e-5) << c.rule;
        EXPECT_NEAR(child.worldX, 0, 1e-5) << c.rule;
        EXPECT_NEAR(child.worldY, 20, 1e-5) << c.rule;
    }
}

TEST(SkeletonPose, CurvesEaseBetweenKeys) {
    SkCurve stepped;
    stepped.kind = SkCurve::Stepped;
    EXPECT_EQ(stepped.Apply(0.9f), 0);
    EXPECT_FLOAT_EQ(SkCurve{}.Apply(0.3f), 0.3f);
    SkCurve ease;
    ease.kind = SkCurve::Bezier;
    ease.cx1 = 0.25f, ease.cy1 = 0, ease.cx2 = 0.75f, ease.cy2 = 1;
    EXPECT_NEAR(ease.Apply(0.5f), 0.5f, 1e-4);
    EXPECT_LT(ease.Apply(0.2f), 0.2f);
    EXPECT_GT(ease.Apply(0.8f), 0.8f);
}

// "wave" keys its event at 0.5 s of 1 s.
TEST(SkeletonPose, EventsAreReportedOnceAsTheirTimeIsPassed) {
    const auto data = ReadDocument(skeleton_fixture::Json());
    const SkAnimation& wave = *data->FindAnimation("wave");
    const struct {
        float last, now;
        bool loop, started;
        size_t events;
    } cases[] = {
        {0, 0, true, false, 0},   {0.4f, 0.6f, true, true, 1}, {0.5f, 0.9f, true, true, 0},
        {0.9f, 1.6f, true, true, 1}, {0.9f, 1.4f, true, true, 0}, {0.6f, 0.4f, true, true, 0},
        {0.4f, 5.0f, false, true, 1}, {0.6f, 5.0f, false, true, 0},
    };
    for (const auto& c : cases) {
        std::vector<const SkEvent*> out;
        SkAnimation_Events(wave, c.last, c.now, c.loop, c.started, &out);
        EXPECT_EQ(out.size(), c.events) << c.last << " -> " << c.now;
    }
}

TEST(SkeletonPose, ACrossFadeBlendsTheAnimationsOverTheMixTime) {
    const auto data = ReadDocument(skeleton_fixture::Json());
    const SkAnimation* wave = data->FindAnimation("wave");
    const SkAnimation* idle = data->FindAnimation("idle");
    SkMixTable mixes;
    mixes.Set(wave, idle, 0.5f);
    SkSkeleton s(data), alone(data);
    SkAnimationState state(&mixes);
    state.SetAnimation(0, wave, true);
    state.Update(0.5f);  // the arm at 90 degrees
    state.SetAnimation(0, idle, true);
    state.Update(0.25f);
    state.Apply(s);
    SkAnimation_Apply(*idle, alone, 0.25f, true, 1);
    const float from = -90 + 90 * 0.5f;  // wave at 0.75 s, over the arm's setup -90
    EXPECT_NEAR(s.bones[2].rotation, from + (alone.bones[2].rotation - from) * 0.5f, 1e-3);
    state.Update(0.5f);
    state.Apply(s);
    SkAnimation_Apply(*idle, alone, 0.75f, true, 1);
    EXPECT_NEAR(s.bones[2].rotation, alone.bones[2].rotation, 1e-4);
    EXPECT_EQ(state.Track(0)->mixingFrom, nullptr);
}

}  // namespace
