/*
 * Builds the sprites and instances the collision tests work on. MakeSprite fills a new sprite
 * table entry directly from a SpriteSpec, and the CollisionTest fixture owns the instances and
 * restores options and game around each test.
 */
#include "tests/room/collision_fixture.h"

int32_t MakeSprite(const SpriteSpec& spec) {
    const int32_t index = Sprite_AddNew();
    CSprite* s = Sprite_Data(index);
    s->m_width = spec.width;
    s->m_height = spec.height;
    s->m_bbox = spec.box;
    s->m_xorigin = spec.xorigin;
    s->m_yorigin = spec.yorigin;
    s->m_numb = spec.frames;
    s->m_precise = spec.precise;
    s->m_rotatedRect = spec.rotated;
    s->m_boundingRadius =
        Sprite_BoundingRadius(spec.width, spec.height, spec.xorigin, spec.yorigin);
    // One mask per frame, stored row by row: at width 16, column 3 of row 2 is cell 35. Cells a
    // short row leaves out stay 0.
    for (const auto& rows : spec.masks) {
        CMask mask(static_cast<size_t>(spec.width) * spec.height, 0);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                mask[y * spec.width + x] = rows[y][x] == '#' ? 1 : 0;
        s->m_masks.push_back(std::move(mask));
    }
    s->m_masksBuilt = !spec.masks.empty();
    return index;
}

void CollisionTest::SetUp() {
    RecordErrorsTest::SetUp();
    Options_ResetAll();
}

void CollisionTest::TearDown() {
    // Instances go first, while the game is still loaded.
    instances.clear();
    Options_ResetAll();
    game.Reset();
    RecordErrorsTest::TearDown();
}

CInstance* CollisionTest::NewInstance(int32_t sprite, float x, float y) {
    // Ids follow the count so far: 100001, then 100002.
    instances.push_back(std::make_unique<CInstance>(
        x, y, 100001 + static_cast<int32_t>(instances.size()), -1, false));
    CInstance* i = instances.back().get();
    i->SetSpriteIndex(sprite);
    return i;
}

void CollisionTest::SetRounding(bool collisionTree, bool boxRounding) {
    Options_SetBit(kOptionCollisionTree, collisionTree);
    Options_SetBit(kOptionBoxRounding, boxRounding);
}
