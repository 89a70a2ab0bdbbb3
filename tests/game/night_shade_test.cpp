// Night shading of world sprites: a white sprite fades with the distance to
// the nearest player (white touching one, mid grey at 200, black from 400 on
// and with no player at all); other weathers, other colours and old macOS
// keep the sprite's own colour.
#include <gtest/gtest.h>

#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/play_fixture.h"

namespace {

constexpr double kWhite = 16777215;

class NightShadeTest : public PlayFixture {
protected:
    double Shade(CInstance* self) {
        RValue r;
        CallScript(vtl_Script_scr_get_shade, self, self, r);
        return ValueToReal(&r);
    }
    double Gap(CInstance* self) {
        RValue r;
        CallBuiltin(bf::distance_to_object, self, self, r, RValue::Real(res::obj_player));
        return ValueToReal(&r);
    }
    // A turret standing the given gap left of player 1's box.
    CInstance* AtGap(double gap) {
        CInstance* t = Thing("obj_turret_ak", 0, 360);
        SetVar(t, "x", RValue::Real(Real(t, "x") + Gap(t) - gap));
        EXPECT_NEAR(Gap(t), gap, 1e-9);
        SetVar(t, "color", RValue::Real(kWhite));
        return t;
    }
};

TEST_F(NightShadeTest, AWhiteSpriteFadesWithItsDistanceAtNight) {
    SetGlobal("weather", 2);
    const struct {
        double gap;
        int grey;
    } rows[] = {{0, 255}, {200, 127}, {400, 0}, {700, 0}};
    for (const auto& row : rows) {
        CInstance* t = AtGap(row.gap);
        EXPECT_EQ(Shade(t), row.grey | row.grey << 8 | row.grey << 16) << row.gap;
    }
    // No player at all: the distance is a million, black.
    CInstance* t = AtGap(100);
    RValue r;
    CallBuiltin(bf::instance_destroy, player, player, r);
    EXPECT_EQ(Shade(t), 0);
}

TEST_F(NightShadeTest, OtherWeathersColoursAndOldMacKeepTheColour) {
    CInstance* t = AtGap(200);
    for (const double weather : {0.0, 1.0}) {
        SetGlobal("weather", weather);
        EXPECT_EQ(Shade(t), kWhite) << weather;
    }
    SetGlobal("weather", 2);
    SetVar(t, "color", RValue::Real(255));
    EXPECT_EQ(Shade(t), 255);
    SetVar(t, "color", RValue::Real(kWhite));
    HarnessAnswers.osType = 1;  // macOS 10.6.8
    HarnessAnswers.osVersion = 167796744;
    EXPECT_EQ(Shade(t), kWhite);
    HarnessAnswers.osVersion = 167796745;  // anything later is shaded
    EXPECT_EQ(Shade(t), 127 | 127 << 8 | 127 << 16);
}

}  // namespace
