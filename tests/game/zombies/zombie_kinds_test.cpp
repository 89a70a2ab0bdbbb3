// What every zombie kind does alike, one table per rule with a row per
// kind: the freeze while paused, the animation speed by mode and state, the
// red mark cleared in the next begin step, the grow-in to each kind's size,
// the separation and contact events, and the visibility kept up to date
// while paused.
#include <string>
#include <vector>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

class ZombieKindsTest : public ZombieFixture {
protected:
    // Out of its spawn animation's hold.
    CInstance* Released(const char* kind, float x, float y) {
        CInstance* z = Create(kind, x, y);
        SetVar(z, "finished_spawning", RValue::Real(1));
        for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
        return z;
    }
    // A mission zombie whose range box no player is in.
    CInstance* Idle(const char* kind, float x, float y) {
        CInstance* z = Create(kind, x, y);
        SetVar(z, "range_x_right", RValue::Real(1));
        SetVar(z, "range_y_bottom", RValue::Real(1));
        return z;
    }
    // (zombie_speed + attack) / 10 with the HUD's speed of this step.
    double Animation(double attack) const { return (Real(hud, "zombie_speed") + attack) / 10; }
};

const char* const kWalkers[] = {"obj_zombie", "obj_zombie_ranged", "obj_zombie_crawling",
                                "obj_zombie_explosive"};

bool Stands(const std::string& kind) {
    return kind == "obj_zombie_ranged" || kind == "obj_zombie_crawling";
}

// Paused, a zombie stops its motion and animation and does nothing else: no
// death, no step, no reload, no alert and no sway.
TEST_F(ZombieKindsTest, PausedZombiesFreeze) {
    for (const char* kind : kWalkers) {
        Fresh(0);
        Player(300, 300);
        CInstance* dying = Create(kind, 380, 300);
        SetVar(dying, "attack", RValue::Real(1));
        SetVar(dying, "hp", RValue::Real(-1));
        SetVar(dying, "speed", RValue::Real(3));
        SetVar(dying, "image_speed", RValue::Real(0.7));
        SetVar(dying, "shoot_alarm", RValue::Real(50));
        CInstance* hurt = Idle(kind, 900, 900);
        SetVar(hurt, "hp", RValue::Real(70));
        SetVar(hurt, "wiggle", RValue::Real(2));
        SetGlobal("pause", 1);
        Step(1);
        ASSERT_EQ(Count(kind), 2u) << kind;
        EXPECT_EQ(Count("obj_blood"), 0u) << kind;
        EXPECT_EQ(Real(dying, "speed"), 0) << kind;
        EXPECT_EQ(Real(dying, "image_speed"), 0) << kind;
        EXPECT_EQ(Real(dying, "x"), 380) << kind;
        EXPECT_EQ(Real(dying, "y"), 300) << kind;
        if (Stands(kind)) {
            EXPECT_EQ(Real(dying, "shoot_alarm"), 50) << kind;
        }
        EXPECT_EQ(Real(hurt, "attack"), 0) << kind;
        EXPECT_EQ(Real(hurt, "wiggle"), 2) << kind;
    }
}

// The begin step's animation speed: (zombie_speed + attack) / 10 in an arena
// and once alerted, 0 for an idle mission zombie; a ranged or crawling
// zombie that stands close to its target stops its animation, the others
// keep it. An alert in the end step sets it at once.
TEST_F(ZombieKindsTest, AnimationSpeedByState) {
    const struct {
        double mode, attack, tooClose;
        bool alertedInTheStep;
    } cases[] = {{1, 0, 0, false}, {1, 1, 0, false}, {1, 1, 1, false},
                 {0, 0, 0, false}, {0, 0, 0, true}};
    for (const char* kind : kWalkers) {
        for (const auto& c : cases) {
            Fresh(c.mode);
            Player(300, 300);
            CInstance* z = c.mode > 0 ? Released(kind, 900, 900) : Idle(kind, 900, 900);
            if (c.alertedInTheStep) SetVar(z, "hp", RValue::Real(1));
            SetVar(z, "attack", RValue::Real(c.attack));
            SetVar(z, "too_close", RValue::Real(c.tooClose));
            if (c.mode > 0) SetVar(z, "image_speed", RValue::Real(0.7));
            Step(1);
            double want = Animation(c.attack);
            if (c.mode == 0) want = c.alertedInTheStep ? Animation(1) : 0;
            if (c.tooClose > 0 && Stands(kind)) want = 0;
            EXPECT_NEAR(Real(z, "image_speed"), want, 1e-6)
                << kind << " mode " << c.mode << " attack " << c.attack << " close "
                << c.tooClose << " alerted " << c.alertedInTheStep;
        }
    }
}

// A hit's red mark lasts until the next unpaused begin step.
TEST_F(ZombieKindsTest, RedMarkClearedInTheNextBeginStep) {
    std::vector<const char*> kinds(std::begin(kWalkers), std::end(kWalkers));
    kinds.push_back("obj_zombie_bomb");
    kinds.push_back("obj_mother_zombie");
    for (const char* kind : kinds) {
        for (double pause : {0.0, 1.0}) {
            Fresh(0);
            CInstance* z = Idle(kind, 300, 300);
            SetVar(z, "color", RValue::Real(255));
            SetGlobal("pause", pause);
            Step(1);
            EXPECT_EQ(Real(z, "color"), pause > 0 ? 255 : 16777215) << kind << " " << pause;
        }
    }
}

// Held by its animation an arena zombie grows by 0.05 a step from its first
// size to its kind's full size, and stands.
TEST_F(ZombieKindsTest, GrowInToTheKindsSize) {
    const struct {
        const char* kind;
        double first, full;
    } cases[] = {{"obj_zombie", 0.6, 1},
                 {"obj_zombie_ranged", 0.6, 0.95},
                 {"obj_zombie_crawling", 0.5, 0.85},
                 {"obj_zombie_explosive", 0.6, 0.85}};
    for (const auto& c : cases) {
        Fresh(1);
        Player(600, 300);
        CInstance* z = Create(c.kind, 300, 300);
        EXPECT_NEAR(Real(z, "image_xscale"), c.first, 1e-6) << c.kind;
        Step(1);
        EXPECT_NEAR(Real(z, "image_xscale"), c.first + 0.05, 1e-6) << c.kind;
        EXPECT_NEAR(Real(z, "image_yscale"), c.first + 0.05, 1e-6) << c.kind;
        Step(11);
        ASSERT_EQ(Real(z, "finished_spawning"), 0) << c.kind;
        EXPECT_NEAR(Real(z, "image_xscale"), c.full, 1e-6) << c.kind;
        EXPECT_NEAR(Real(z, "image_yscale"), c.full, 1e-6) << c.kind;
        EXPECT_EQ(Real(z, "x"), 300) << c.kind;
    }
}

// Every separation event: the higher id steps back from a zombie that moved
// on both axes, unless the game is paused.
TEST_F(ZombieKindsTest, EverySeparationEvent) {
    const struct {
        const char* self;
        const char* other;
        void (*event)(CInstance*, CInstance*);
    } cases[] = {
        {"obj_zombie", "obj_zombie", vtl_Object_obj_zombie_Collision_25},
        {"obj_zombie", "obj_zombie_ranged", vtl_Object_obj_zombie_Collision_26},
        {"obj_zombie_ranged", "obj_zombie", vtl_Object_obj_zombie_ranged_Collision_25},
        {"obj_zombie_ranged", "obj_zombie_ranged", vtl_Object_obj_zombie_ranged_Collision_26},
        {"obj_zombie_crawling", "obj_zombie", vtl_Object_obj_zombie_crawling_Collision_25},
        {"obj_zombie_crawling", "obj_zombie_ranged", vtl_Object_obj_zombie_crawling_Collision_26},
        {"obj_zombie_crawling", "obj_zombie_crawling",
         vtl_Object_obj_zombie_crawling_Collision_27},
        {"obj_zombie_explosive", "obj_zombie_explosive",
         vtl_Object_obj_zombie_explosive_Collision_29},
    };
    for (const auto& c : cases) {
        for (double pause : {0.0, 1.0}) {
            Fresh(0);
            CInstance* other = Create(c.other, 300, 300);
            CInstance* self = Create(c.self, 302, 302);
            SetVar(self, "xprevious", RValue::Real(290));
            SetVar(self, "yprevious", RValue::Real(291));
            SetVar(other, "xprevious", RValue::Real(299));
            SetVar(other, "yprevious", RValue::Real(299));
            SetGlobal("pause", pause);
            c.event(self, other);
            EXPECT_EQ(Real(self, "x"), pause > 0 ? 302 : 290) << c.self << " " << c.other;
            EXPECT_EQ(Real(self, "y"), pause > 0 ? 302 : 291) << c.self << " " << c.other;
        }
    }
}

// Touching a player stops a zombie's own motion, unless paused.
TEST_F(ZombieKindsTest, ContactWithAPlayerStops) {
    const struct {
        const char* kind;
        void (*event)(CInstance*, CInstance*);
    } cases[] = {{"obj_zombie", vtl_Object_obj_zombie_Collision_0},
                 {"obj_zombie_ranged", vtl_Object_obj_zombie_ranged_Collision_0},
                 {"obj_zombie_crawling", vtl_Object_obj_zombie_crawling_Collision_0}};
    for (const auto& c : cases) {
        for (double pause : {0.0, 1.0}) {
            Fresh(0);
            CInstance* p = Player(300, 300);
            CInstance* z = Create(c.kind, 310, 300);
            SetVar(z, "speed", RValue::Real(4));
            SetGlobal("pause", pause);
            c.event(z, p);
            EXPECT_EQ(Real(z, "speed"), pause > 0 ? 4 : 0) << c.kind;
        }
    }
}

// Paused or not, every zombie, corpse, portal and spawn animation keeps its
// visibility by its distance to the players.
TEST_F(ZombieKindsTest, VisibilityKeptWhilePaused) {
    std::vector<const char*> kinds(std::begin(kWalkers), std::end(kWalkers));
    for (const char* kind : {"obj_zombie_bomb", "obj_mother_zombie", "obj_dead_zombie",
                             "obj_spawner", "obj_zombie_spawned"})
        kinds.push_back(kind);
    for (const char* kind : kinds) {
        for (bool near : {false, true}) {
            Fresh(1);
            Player(near ? 400 : 3000, near ? 300 : 3000);
            CInstance* z = nullptr;
            if (std::string(kind) == "obj_zombie_spawned") {
                Create("obj_zombie", 300, 300);
                z = First(kind);
            } else {
                z = Create(kind, 300, 300);
            }
            ASSERT_NE(z, nullptr) << kind;
            SetVar(z, "visible", RValue::Real(near ? 0 : 1));
            SetGlobal("pause", 1);
            Step(1);
            EXPECT_EQ(Real(z, "visible"), near ? 1 : 0) << kind;
        }
    }
}

}  // namespace
