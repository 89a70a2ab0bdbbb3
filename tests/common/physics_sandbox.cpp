// The physics sandbox game (prepared_games.h): a physics room of boxes and
// balls falling onto a floor past a sensor.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/common/prepared_games.h"

namespace vttest {

namespace {

using Points = std::vector<std::pair<float, float>>;

// The corners of a w x h box around the origin, clockwise on screen.
Points BoxPoints(float w, float h) {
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
    static std::set<int32_t> landed;
    return landed;
}

void LogRest(CInstance* self) {
    char line[96];
    std::snprintf(line, sizeof line, "rest %d %.2f %.2f %.2f", self->i_id, self->i_x, self->i_y,
                  self->i_imageangle);
    EventLog_Add(line);
}

}  // namespace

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
    g.Place(room, sensor, 210, 150);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {40, 60}, {80, 120}, {80, 90}, {120, 30}, {260, 100}})
        g.Place(room, box, x, y);
    g.Place(room, ball, 204, 40);
    g.Place(room, ball, 160, 80);
}

}  // namespace vttest
