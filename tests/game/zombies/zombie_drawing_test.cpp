// What the zombies and their remains draw, read from the recorded
// draw_sprite_ext calls (sprite, sub-image, x, y, scales, rotation, colour,
// alpha; the colour of shaded bodies is the shade script's and is not
// compared): bodies at their kinds' scales turned by direction + wiggle,
// the ranged zombie's blobs and the crawler's web while a throw is near,
// the bomb's tremble, the corpse and a drop.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

using Draw = std::vector<double>;

class ZombieDrawingTest : public ZombieFixture {
protected:
    std::vector<Draw> Drawn(void (*draw)(CInstance*, CInstance*), CInstance* self) {
        HarnessAnswers.calls.clear();
        draw(self, self);
        std::vector<Draw> out;
        for (const std::string& call : HarnessAnswers.calls) {
            if (call.rfind("draw_sprite_ext ", 0) != 0) continue;
            std::istringstream in(call.substr(16));
            Draw d;
            for (double v; in >> v;) d.push_back(v);
            out.push_back(d);
        }
        return out;
    }
    // The instance facing 40 degrees with a sway of 2.
    CInstance* Facing(const char* object) {
        CInstance* i = Create(object, 300, 300);
        SetVar(i, "direction", RValue::Real(40));
        SetVar(i, "wiggle", RValue::Real(2));
        return i;
    }
};

void ExpectDraw(const Draw& got, const Draw& want, bool colour, const char* what) {
    ASSERT_EQ(got.size(), 9u) << what;
    for (size_t k = 0; k < 9; ++k) {
        if (k == 7 && !colour) continue;
        EXPECT_NEAR(got[k], want[k], 1e-4) << what << " argument " << k;
    }
}

TEST_F(ZombieDrawingTest, Bodies) {
    const struct {
        const char* object;
        void (*draw)(CInstance*, CInstance*);
        double scale;
    } cases[] = {
        {"obj_zombie", vtl_Object_obj_zombie_Draw_0, 1},
        {"obj_zombie_ranged", vtl_Object_obj_zombie_ranged_Draw_0, 0.95},
        {"obj_zombie_crawling", vtl_Object_obj_zombie_crawling_Draw_0, 0.85 * 0.888},
        {"obj_zombie_explosive", vtl_Object_obj_zombie_explosive_Draw_0, 0.85 * 0.85},
    };
    for (const auto& c : cases) {
        CInstance* z = Facing(c.object);
        SetVar(z, "zombie_sprite", RValue::Real(63));
        SetVar(z, "shoot_alarm", RValue::Real(90));
        const std::vector<Draw> drawn = Drawn(c.draw, z);
        ASSERT_EQ(drawn.size(), 1u) << c.object;
        ExpectDraw(drawn[0], {63, -1, 0, 0, c.scale, c.scale, 42, 0, 1}, false, c.object);
    }
}

// Blobs in the last 14 steps of the reload: 17 from the centre, 37.57
// degrees to either side; the first turned by direction, the second by the
// drawn facing.
TEST_F(ZombieDrawingTest, RangedBlobsAndCrawlerWeb) {
    CInstance* ranged = Facing("obj_zombie_ranged");
    SetVar(ranged, "shoot_alarm", RValue::Real(15));
    EXPECT_EQ(Drawn(vtl_Object_obj_zombie_ranged_Draw_0, ranged).size(), 1u);
    SetVar(ranged, "shoot_alarm", RValue::Real(14));
    std::vector<Draw> drawn = Drawn(vtl_Object_obj_zombie_ranged_Draw_0, ranged);
    ASSERT_EQ(drawn.size(), 3u);
    ExpectDraw(drawn[1], {55, 0, 0, 0, 0.3, 0.3, 40, 16777215, 1}, true, "blob 1");
    ExpectDraw(drawn[2], {55, 0, 0, 0, 0.3, 0.3, 42, 16777215, 1}, true, "blob 2");

    CInstance* crawler = Facing("obj_zombie_crawling");
    SetVar(crawler, "shoot_alarm", RValue::Real(14));
    drawn = Drawn(vtl_Object_obj_zombie_crawling_Draw_0, crawler);
    ASSERT_EQ(drawn.size(), 2u);
    const double r = 42 * M_PI / 180;
    ExpectDraw(drawn[1], {76, 0, 22 * std::cos(r), -22 * std::sin(r), 1, 1, 42, 16777215, 1}, true,
               "web");
}

// Within 60 and unpaused (the pause flag's whole part below 1) the bomb
// trembles by up to one unit.
TEST_F(ZombieDrawingTest, BombTrembles) {
    CInstance* bomb = Create("obj_zombie_bomb", 300, 300);
    SetVar(bomb, "direction", RValue::Real(10));
    // The pause's whole part counts here: 0.7 trembles.
    for (double pause : {0.0, 1.0, 0.7}) {
        SetGlobal("pause", pause);
        SetVar(bomb, "shake", RValue::Real(1));
        Force({1.5, 0.25});
        const std::vector<Draw> drawn = Drawn(vtl_Object_obj_zombie_bomb_Draw_0, bomb);
        ASSERT_EQ(drawn.size(), 1u);
        const double dx = pause >= 1 ? 0 : 0.5, dy = pause >= 1 ? 0 : -0.75;
        ExpectDraw(drawn[0], {62, -1, dx, dy, 1, 1, 10, 0, 1}, false, "bomb");
        HarnessAnswers.forcedRandom.clear();
    }
}

TEST_F(ZombieDrawingTest, CorpseAndDrop) {
    CInstance* corpse = Create("obj_dead_zombie", 300, 300);
    SetVar(corpse, "image_angle", RValue::Real(33));
    SetVar(corpse, "image_alpha", RValue::Real(0.5));
    std::vector<Draw> drawn = Drawn(vtl_Object_obj_dead_zombie_Draw_0, corpse);
    ASSERT_EQ(drawn.size(), 1u);
    ExpectDraw(drawn[0], {70, 0, 0, 0, 1, 1, 33, 0, 0.5}, false, "corpse");

    Force({0, 123, 0});
    CInstance* drop = Create("obj_blood", 300, 300);
    drawn = Drawn(vtl_Object_obj_blood_Draw_0, drop);
    ASSERT_EQ(drawn.size(), 1u);
    ExpectDraw(drawn[0], {55, 0, 0, 0, 0.3, 0.3, 123, 16777215, 1}, true, "blood");
}

}  // namespace

namespace {

// The recorded calls of a draw event with the given prefix, as numbers.
std::vector<Draw> CallsOf(const std::string& prefix) {
    std::vector<Draw> out;
    for (const std::string& call : HarnessAnswers_Calls(prefix + " ")) {
        std::istringstream in(call.substr(prefix.size() + 1));
        Draw d;
        for (double v; in >> v;) d.push_back(v);
        out.push_back(d);
    }
    return out;
}

void ExpectPlace(const Draw& got, double x, double y, double z, const char* what) {
    ASSERT_EQ(got.size(), 3u) << what;
    EXPECT_NEAR(got[0], x, 1e-4) << what;
    EXPECT_NEAR(got[1], y, 1e-4) << what;
    EXPECT_NEAR(got[2], z, 1e-4) << what;
}

// Where each flat sprite is laid: the world translation of every draw (a
// body's height plus its z, the corpse and the drops less their depth).
TEST_F(ZombieDrawingTest, HeightsOfTheFlatSprites) {
    HarnessAnswers_RecordRendering();
    const struct {
        const char* object;
        void (*draw)(CInstance*, CInstance*);
        double height;  // with z 0.25
        bool lessDepth;
    } cases[] = {
        {"obj_zombie", vtl_Object_obj_zombie_Draw_0, 23.25, false},
        {"obj_zombie_ranged", vtl_Object_obj_zombie_ranged_Draw_0, 23.25, false},
        {"obj_zombie_crawling", vtl_Object_obj_zombie_crawling_Draw_0, 23.25, false},
        {"obj_zombie_explosive", vtl_Object_obj_zombie_explosive_Draw_0, 24.25, false},
        {"obj_zombie_bomb", vtl_Object_obj_zombie_bomb_Draw_0, 24, false},
        {"obj_mother_zombie", vtl_Object_obj_mother_zombie_Draw_0, 104, false},
        {"obj_dead_zombie", vtl_Object_obj_dead_zombie_Draw_0, 7.25, true},
        {"obj_blood", vtl_Object_obj_blood_Draw_0, 18, true},
        {"obj_web", vtl_Object_obj_web_Draw_0, 18, true},
    };
    for (const auto& c : cases) {
        CInstance* i = Create(c.object, 300, 310);
        SetVar(i, "z", RValue::Real(0.25));
        SetVar(i, "shoot_alarm", RValue::Real(90));
        SetVar(i, "depth", RValue::Real(-3));
        const double depth = Real(i, "depth");
        HarnessAnswers.calls.clear();
        c.draw(i, i);
        const std::vector<Draw> places = CallsOf("d3d_transform_set_translation");
        ASSERT_EQ(places.size(), 1u) << c.object;
        ExpectPlace(places[0], 300, 310, c.height - (c.lessDepth ? depth : 0), c.object);
        Destroy(i);
    }
}

// The ranged zombie's blobs lie 17 from its centre, 37.57 degrees to either
// side of its drawn facing, and the crawler's web is laid one unit below
// its body, all within one stretch of lighting off; the corpse lowers the
// alpha test to 1 for its sprite alone.
TEST_F(ZombieDrawingTest, BlobWebAndCorpsePlaces) {
    HarnessAnswers_RecordRendering();
    CInstance* ranged = Facing("obj_zombie_ranged");
    SetVar(ranged, "z", RValue::Real(0.5));
    SetVar(ranged, "shoot_alarm", RValue::Real(0));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_zombie_ranged_Draw_0(ranged, ranged);
    std::vector<Draw> places = CallsOf("d3d_transform_set_translation");
    ASSERT_EQ(places.size(), 3u);
    for (int side : {0, 1}) {
        const double o = std::atan2(10.0, 13.0) * 180 / M_PI * (side == 0 ? -1 : 1);
        const double r = (42 + o) * M_PI / 180;
        ExpectPlace(places[1 + side], 300 + std::cos(r) * 17, 300 - std::sin(r) * 17, 22.5,
                    side == 0 ? "blob 1" : "blob 2");
    }

    CInstance* crawler = Facing("obj_zombie_crawling");
    SetVar(crawler, "z", RValue::Real(0.5));
    SetVar(crawler, "shoot_alarm", RValue::Real(0));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_zombie_crawling_Draw_0(crawler, crawler);
    places = CallsOf("d3d_transform_set_translation");
    ASSERT_EQ(places.size(), 2u);
    ExpectPlace(places[1], 300, 300, 22.5, "web");
    const struct {
        CInstance* zombie;
        void (*draw)(CInstance*, CInstance*);
    } bodies[] = {{ranged, vtl_Object_obj_zombie_ranged_Draw_0},
                  {crawler, vtl_Object_obj_zombie_crawling_Draw_0}};
    for (const auto& b : bodies) {
        for (double alarm : {0.0, 90.0}) {
            SetVar(b.zombie, "shoot_alarm", RValue::Real(alarm));
            HarnessAnswers.calls.clear();
            b.draw(b.zombie, b.zombie);
            EXPECT_EQ(HarnessAnswers_Calls("d3d_set_lighting"),
                      (std::vector<std::string>{"d3d_set_lighting 0", "d3d_set_lighting 1"}))
                << alarm;
        }
    }

    CInstance* corpse = Create("obj_dead_zombie", 300, 300);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_dead_zombie_Draw_0(corpse, corpse);
    std::vector<std::string> order;  // each call's name and first argument
    for (const std::string& call : HarnessAnswers.calls)
        if (call.rfind("draw_set_alpha_test_ref_value", 0) == 0 ||
            call.rfind("draw_sprite_ext", 0) == 0)
            order.push_back(call.substr(0, call.find(' ', call.find(' ') + 1)));
    EXPECT_EQ(order, (std::vector<std::string>{"draw_set_alpha_test_ref_value 1", "draw_sprite_ext 70",
                                               "draw_set_alpha_test_ref_value 128"}));
}

// The mother turns by direction - 90 at full scale; the spawn animation lies
// at 3.5 with its frame, scales and angle.
TEST_F(ZombieDrawingTest, MotherAndSpawnAnimation) {
    HarnessAnswers_RecordRendering();
    CInstance* mother = Create("obj_mother_zombie", 300, 300);
    SetVar(mother, "direction", RValue::Real(100));
    std::vector<Draw> drawn = Drawn(vtl_Object_obj_mother_zombie_Draw_0, mother);
    ASSERT_EQ(drawn.size(), 1u);
    ExpectDraw(drawn[0], {Real(mother, "sprite_index"), -1, 0, 0, 1, 1, 10, 0, 1}, false,
               "mother");

    Fresh(1);
    Create("obj_zombie", 300, 320);
    CInstance* animation = First("obj_zombie_spawned");
    ASSERT_NE(animation, nullptr);
    SetVar(animation, "image_index", RValue::Real(2));
    SetVar(animation, "image_xscale", RValue::Real(1.5));
    SetVar(animation, "image_angle", RValue::Real(30));
    drawn = Drawn(vtl_Object_obj_zombie_spawned_Draw_0, animation);
    ASSERT_EQ(drawn.size(), 1u);
    ExpectDraw(drawn[0], {Real(animation, "sprite_index"), 2, 0, 0, 1.5, 1, 30, 0, 1}, false,
               "animation");
    const std::vector<Draw> places = CallsOf("d3d_transform_set_translation");
    ASSERT_EQ(places.size(), 1u);
    ExpectPlace(places[0], 300, 320, 3.5, "animation");
}

// The portal's model: a random yaw, built at its room start into a world
// matrix 2 above the floor, set as the world matrix and drawn as a
// triangle list.
TEST_F(ZombieDrawingTest, PortalModel) {
    HarnessAnswers_RecordRendering();
    Force({123});
    CInstance* portal = Create("obj_spawner", 300, 320);
    EXPECT_EQ(Real(portal, "image_angle"), 123);
    vtl_Object_obj_spawner_Other_4(portal, portal);
    const double a = 123 * M_PI / 180;
    EXPECT_NEAR(Real(portal, "my_matrix", 12), 300, 1e-4);
    EXPECT_NEAR(Real(portal, "my_matrix", 13), 320, 1e-4);
    EXPECT_NEAR(Real(portal, "my_matrix", 14), 2, 1e-4);
    EXPECT_NEAR(Real(portal, "my_matrix", 0), std::cos(a), 1e-4);
    EXPECT_NEAR(std::fabs(Real(portal, "my_matrix", 1)), std::fabs(std::sin(a)), 1e-4);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_spawner_Draw_0(portal, portal);
    EXPECT_EQ(HarnessAnswers_Calls("matrix_set 2 array").size(), 1u);
    const std::vector<Draw> submits = CallsOf("vertex_submit");
    ASSERT_EQ(submits.size(), 1u);
    ASSERT_EQ(submits[0].size(), 3u);
    EXPECT_EQ(submits[0][1], 4);
}

}  // namespace
