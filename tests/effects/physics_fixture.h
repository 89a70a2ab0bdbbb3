// A physics world in the fixture game's room (10 pixels to the metre) and
// boxes and balls bound to new instances, for the physics tests.
#pragma once

#include <string>

#include "engine/effects/physics/physics_adapter.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/script/object_lists.h"
#include "tests/common/game_test.h"

class PhysicsTest : public GameTest {
protected:
    static constexpr float kScale = 0.1f;

    void TearDown() override {
        delete game.room.m_pPhysicsWorld;
        game.room.m_pPhysicsWorld = nullptr;
        GameTest::TearDown();
    }

    // Loads the game's objects with their collision pairs (as physics reads
    // them, whatever the collision index keeps) and gives its room, made the
    // current one, a world without gravity.
    CPhysicsWorld* Start(int32_t updateSpeed = 60) {
        RunRooms.current = &game.room;
        std::string error;
        EXPECT_TRUE(game.Load(&error)) << error;
        Object_BuildCollisionPairs(false);
        world = CPhysicsWorld::Create(updateSpeed, kScale);
        world->SetGravity(0, 0);
        game.room.m_pPhysicsWorld = world;
        return world;
    }

    // A new instance of the object at (x, y) pixels with a box of half-size
    // (hx, hy) pixels; a density above 0 makes it dynamic.
    CInstance* Box(int object, float x, float y, float hx, float hy, float density = 1.0f,
                   bool sensor = false) {
        CInstance* instance = game.Spawn(object, x, y);
        CPhysicsFixture fixture(0);
        fixture.SetBoxShape(hx * kScale, hy * kScale);
        fixture.m_definition.density = density;
        fixture.m_definition.isSensor = sensor;
        EXPECT_EQ(world->CreateBody(&fixture, instance, 0, 0), 0);
        return instance;
    }

    // Deletes a spawned instance as the room's sweep does.
    static void Delete(CInstance* instance) {
        InstanceIdMap().Delete(instance->i_id, instance);
        delete instance;
    }

    static b2Body* Body(const CInstance* instance) {
        return instance->i_physicsbody ? instance->i_physicsbody->m_body : nullptr;
    }

    CPhysicsWorld* world = nullptr;
};
