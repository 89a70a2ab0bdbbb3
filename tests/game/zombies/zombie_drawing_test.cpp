// What the zombies and their remains draw, read from the recorded
// draw_sprite_ext calls (sprite, sub-image, x, y, scales, rotation, colour,
// alpha; the colour of shaded bodies is the shade script's and is not
// compared): bodies at their kinds' scales turned by direction + wiggle,
// the ranged zombie's blobs and the crawler's web while a throw is near,
// the bomb's tremble, the corpse and a drop.
#include <cmath>
#include <sstream>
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

// Within 60 and unpaused the bomb trembles by up to one unit.
TEST_F(ZombieDrawingTest, BombTrembles) {
    CInstance* bomb = Create("obj_zombie_bomb", 300, 300);
    SetVar(bomb, "direction", RValue::Real(10));
    for (double pause : {0.0, 1.0}) {
        SetGlobal("pause", pause);
        SetVar(bomb, "shake", RValue::Real(1));
        Force({1.5, 0.25});
        const std::vector<Draw> drawn = Drawn(vtl_Object_obj_zombie_bomb_Draw_0, bomb);
        ASSERT_EQ(drawn.size(), 1u);
        const double dx = pause > 0 ? 0 : 0.5, dy = pause > 0 ? 0 : -0.75;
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
