// The physics games (prepared_games.h): the sandbox, a physics room of boxes
// and balls falling onto a floor past a sensor; the pendulum, a bob on a
// revolute joint beside a box of liquid particles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "tests/common/builtin_call.h"
#include "tests/common/prepared_games.h"

namespace vttest {

namespace {

using Points = std::vector<std::pair<float, float>>;

// The corners of a w x h box around the origin, clockwise on screen.
Points BoxPoints(float w, float h) {
    // With w = h = 16 the corners run (-8, -8), (8, -8), (8, 8), (-8, 8). The origin is the
    // middle, as Sprite sets it for the image, so shape and picture cover the same pixels.
    return {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
}

int Sprite(FixtureGame& g, const std::string& name, int w, int h, uint8_t r, uint8_t gr,
           uint8_t b) {
    const int s = g.file.AddSolidSprite(name, w, h, r, gr, b);
    g.file.sprites[static_cast<size_t>(s)]->xOrigin = w / 2;
    g.file.sprites[static_cast<size_t>(s)]->yOrigin = h / 2;
    return s;
}

int PhysicsObject(FixtureGame& g, const std::string& name, int sprite, float density,
                  int32_t shape, Points points) {
    const int o = g.AddObject(name, -1, sprite);
    // Damping, friction and restitution are common to both games. The callers pass density 0 for
    // the pivot, walls, floors and sensor, and 1 for the bob, boxes and balls.
    vtwriter::PhysicsDesc& p = g.file.objects[static_cast<size_t>(o)]->physics;
    p.uses = true;
    p.shape = shape;
    p.density = density;
    p.restitution = 0;
    p.friction = 0.5f;
    p.linearDamping = 0;
    p.angularDamping = 0.1f;
    p.points = std::move(points);
    return o;
}

std::set<int32_t>& Landed() {
    // A static in a function lives as long as the process, so MakePhysicsSandbox empties it before
    // each game.
    static std::set<int32_t> landed;
    return landed;
}

void LogRest(CInstance* self) {
    char line[96];
    std::snprintf(line, sizeof line, "rest %d %.2f %.2f %.2f", self->i_id, self->i_x, self->i_y,
                  self->i_imageangle);
    EventLog_Add(line);
}

// The liquid's particles read back through physics_particle_get_data (flag
// 2: x, y of each): "<what> <count> <centre y> <top y> <bottom y> <left x>
// <right x>" (%.2f).
void LogParticles(const char* what) {
    const double count = CallBuiltin("physics_particle_count").val;
    // Eight bytes hold one particle's x and y as floats; the buffer is of the growing kind, so it
    // can take more particles than that.
    const int32_t buffer = static_cast<int32_t>(
        CallBuiltin("buffer_create", {N(8), N(buffer_grow), N(1)}).val);
    CallBuiltin("physics_particle_get_data", {N(buffer), N(2)});
    const IBuffer* b = GetBuffer(buffer);
    // Each bound starts far beyond the positions in these rooms, so the first particle replaces
    // all four. With no particle the starting values themselves are logged.
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    for (int32_t i = 0; b && i < static_cast<int32_t>(count); ++i) {
        float xy[2];
        // Particle i starts at byte 8 * i, so the third is at 16; memcpy reads the floats without
        // asking for aligned memory.
        std::memcpy(xy, b->m_pData + 8 * i, sizeof xy);
        left = std::min(left, xy[0]), right = std::max(right, xy[0]);
        top = std::min(top, xy[1]), bottom = std::max(bottom, xy[1]);
    }
    // b belongs to the buffer being deleted, so it must not be read after this; the bounds are
    // already copied out.
    CallBuiltin("buffer_delete", {N(buffer)});
    const double centre = CallBuiltin("physics_particle_group_get_centre_y", {N(0)}).val;
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %.2f %.2f %.2f %.2f %.2f", what,
                  static_cast<int>(count), centre, top, bottom, left, right);
    EventLog_Add(line);
}

}  // namespace

void MakePhysicsPendulum(FixtureGame& g) {
    g.file.header.windowWidth = 320;
    g.file.header.windowHeight = 240;
    // A circle's two points are its centre and a point whose x is the radius, here 2 for a sprite
    // 4 pixels wide.
    const int pivot = PhysicsObject(g, "obj_pivot", Sprite(g, "spr_pivot", 4, 4, 128, 128, 128),
                                    0, OBJECT_SHAPE_CIRCLE, {{0, 0}, {2, 0}});
    const int bob = PhysicsObject(g, "obj_bob", Sprite(g, "spr_bob", 16, 16, 255, 0, 0), 1,
                                  OBJECT_SHAPE_CIRCLE, {{0, 0}, {8, 0}});
    const int wall = PhysicsObject(g, "obj_wall", Sprite(g, "spr_wall", 10, 90, 128, 128, 128),
                                   0, OBJECT_SHAPE_BOX, BoxPoints(10, 90));
    const int floor = PhysicsObject(g, "obj_floor", Sprite(g, "spr_floor", 130, 10, 128, 128, 128),
                                    0, OBJECT_SHAPE_BOX, BoxPoints(130, 10));
    const int drop = Sprite(g, "spr_drop", 4, 4, 255, 255, 255);
    const int liquid = g.AddObject("obj_liquid");

    // The bob's angle from the vertical below the pivot, and its distance.
    g.On(bob, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance* self) {
        const float dx = self->i_x - kPendulumPivotX, dy = self->i_y - kPendulumPivotY;
        char line[64];
        // The arguments of atan2 are swapped to measure from straight down, as y grows downwards:
        // a bob at its starting place, dx = 60 and dy = 0, gives 90.00 and 60.00, and one right
        // below the pivot gives 0.00. The factor turns radians into degrees.
        std::snprintf(line, sizeof line, "pendulum %.2f %.2f",
                      std::atan2(dx, dy) * 57.29578f, std::hypot(dx, dy));
        EventLog_Add(line);
    });
    // drop is captured by value because the handler runs after this function has returned.
    g.On(liquid, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [drop](CInstance*) {
        CallBuiltin("physics_particle_draw", {N(0), N(0), N(drop), N(0)});
    });
    g.On(liquid, EVENT_OTHER, EVENT_OTHER_GAME_END, "", [](CInstance*) { LogParticles("end"); });

    const int room = g.file.AddRoom("rm_pendulum", 320, 240);
    vtwriter::RoomDesc& r = *g.file.rooms[static_cast<size_t>(room)];
    r.colour = 0x000000;
    r.physics = true;
    r.gravityX = 0;
    r.gravityY = 10;
    r.pixelsToMetres = 0.1f;
    const int32_t pivotId = g.Place(room, pivot, kPendulumPivotX, kPendulumPivotY);
    const int32_t bobId = g.Place(room, bob, kPendulumPivotX + 60, kPendulumPivotY);
    // The walls span x 180 to 190 and 300 to 310, y 105 to 195, and the floor's top is at y 195,
    // which leaves a basin 110 pixels wide.
    g.Place(room, wall, 185, 150);
    g.Place(room, wall, 305, 150);
    g.Place(room, floor, 245, 200);
    g.Place(room, liquid, 0, 0);
    // The joint at the pivot, the bodies not colliding; the liquid a block
    // of 60 x 30 pixels above the floor, blue, with 2-pixel particles.
    g.RoomCode(room, "", [pivotId, bobId](CInstance*) {
        CallBuiltin("physics_joint_revolute_create",
                    {N(pivotId), N(bobId), N(kPendulumPivotX), N(kPendulumPivotY), N(0), N(0),
                     N(0), N(0), N(0), N(0), N(0)});
        CallBuiltin("physics_particle_set_radius", {N(2)});
        CallBuiltin("physics_particle_group_begin", {N(0), N(0), N(245), N(120), N(0), N(0), N(0),
                                                     N(0), N(0xFF0000), N(1), N(1), N(0)});
        // The box takes half sizes: 30 and 15 around (245, 120) fill x 215 to 275 and y 105 to
        // 135, clear of both walls.
        CallBuiltin("physics_particle_group_box", {N(30), N(15), N(0)});
        CallBuiltin("physics_particle_group_end");
        LogParticles("start");
    });
}

void MakePhysicsSandbox(FixtureGame& g) {
    Landed().clear();
    g.file.header.windowWidth = 320;
    g.file.header.windowHeight = 240;
    const int floor = PhysicsObject(g, "obj_floor", Sprite(g, "spr_floor", 300, 16, 128, 128, 128),
                                    0, OBJECT_SHAPE_BOX, BoxPoints(300, 16));
    const int box = PhysicsObject(g, "obj_box", Sprite(g, "spr_box", 16, 16, 255, 0, 0), 1,
                                  OBJECT_SHAPE_BOX, BoxPoints(16, 16));
    // A circle: centre (0, 0), radius 8.
    const int ball = PhysicsObject(g, "obj_ball", Sprite(g, "spr_ball", 16, 16, 0, 255, 0), 1,
                                   OBJECT_SHAPE_CIRCLE, {{0, 0}, {8, 0}});
    const int sensor = PhysicsObject(g, "obj_sensor", Sprite(g, "spr_sensor", 40, 40, 0, 0, 255),
                                     0, OBJECT_SHAPE_BOX, BoxPoints(40, 40));
    g.file.objects[static_cast<size_t>(sensor)]->physics.sensor = true;
    g.file.objects[static_cast<size_t>(sensor)]->visible = false;

    g.On(box, EVENT_COLLISION, floor, "", [](CInstance* self) {
        // The event can come again while the box stays in contact; insert reports true only for an
        // id not yet in the set, so each box logs its landing once.
        if (Landed().insert(self->i_id).second) EventLog_Add("land " + std::to_string(self->i_id));
    });
    g.On(box, EVENT_COLLISION, box, "");
    g.On(box, EVENT_COLLISION, ball, "");
    g.On(ball, EVENT_COLLISION, floor, "");
    g.On(ball, EVENT_COLLISION, ball, "");
    g.On(ball, EVENT_COLLISION, sensor, "",
         [](CInstance* self) { EventLog_Add("sensor " + std::to_string(self->i_id)); });
    g.On(box, EVENT_OTHER, EVENT_OTHER_GAME_END, "", LogRest);
    g.On(ball, EVENT_OTHER, EVENT_OTHER_GAME_END, "", LogRest);

    const int room = g.file.AddRoom("rm_sandbox", 320, 240);
    vtwriter::RoomDesc& r = *g.file.rooms[static_cast<size_t>(room)];
    r.colour = 0x000000;
    r.physics = true;
    r.gravityX = 0;
    r.gravityY = 10;
    r.pixelsToMetres = 0.1f;
    g.Place(room, floor, 160, 220);
    // The sensor covers x 190 to 230, so the ball dropped at x 204 falls through it, while the one
    // at 160, whose edge is at 168, starts beside it.
    g.Place(room, sensor, 210, 150);
    // Two boxes share x 80 with centres 30 apart, so the upper one comes down on the lower. The
    // floor's top is at y 212, so a box lying flat on it has its centre at 204.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {40, 60}, {80, 120}, {80, 90}, {120, 30}, {260, 100}})
        g.Place(room, box, x, y);
    g.Place(room, ball, 204, 40);
    g.Place(room, ball, 160, 80);
}

}  // namespace vttest
