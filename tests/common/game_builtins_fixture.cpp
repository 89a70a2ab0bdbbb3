/*
 * Prepares the fixture game so that Game family functions can be called on instances a test places
 * by hand. Options are reset before and after each test. A test adds its objects first, then calls
 * LoadGame, then Make, which relies on the sprite index LoadGame stores.
 */
#include "tests/common/game_builtins_fixture.h"

#include <cstdio>

#include "engine/builtins/game/game_builtins.h"
#include "engine/data/options.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_functions.h"

void GameBuiltinsTest::SetUp() {
    RecordErrorsTest::SetUp();
    Options_ResetAll();
}

void GameBuiltinsTest::TearDown() {
    Options_ResetAll();
    game.Reset();
    RecordErrorsTest::TearDown();
}

void GameBuiltinsTest::LoadGame() {
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    // Empties the table first, so that only the family registered next can be called.
    FreeBuiltinFunctions();
    InitGameFunctions();
    sprite = Sprite_AddNew();
    CSprite* s = Sprite_Data(sprite);
    s->m_width = s->m_height = 16;
    // The box edges are inclusive: 0 to 15 spans 16 pixels.
    s->m_bbox = {0, 0, 15, 15};
    s->m_numb = 1;
}

CInstance* GameBuiltinsTest::Make(int object, float x, float y, bool solid) {
    CInstance* i = game.Spawn(object, x, y);
    i->SetSpriteIndex(sprite);
    i->i_solid = solid;
    return i;
}

std::string PositionText(const CInstance* instance) {
    char text[64];
    // Adding 0.0f turns -0 into +0, which %g prints without a sign.
    std::snprintf(text, sizeof text, "%g,%g", instance->i_x + 0.0f, instance->i_y + 0.0f);
    return text;
}
