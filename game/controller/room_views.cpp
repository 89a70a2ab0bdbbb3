// scr_resize_room_views(view w, view h, port w, port h): sizes the menu rooms
// to the view (the first room to the port) and lays out the views of every
// game room, one full view alone or two side-by-side halves in co-op. It
// changes room templates only, so a room takes it when next built.
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr int32_t kFirstRoom = 0;
// The other menu rooms, in the order they are sized.
constexpr int32_t kMenuRooms[] = {1, 2, 3, 4, 6, 7, 9, 8, 11, 12, 13, 14, 10, 5};
// The game rooms in the order their views are set: onslaught and defence
// arenas (31-46), the missions (15-30), then survival (47).
constexpr int32_t kGameRoomRanges[][2] = {{31, 46}, {15, 30}, {47, 47}};
constexpr int32_t kNoObject = -1;

RValue Real(double value) {
    return RValue::Real(value);
}

void SetView(CInstance* self, CInstance* other, int32_t room, int32_t view, double vw, double vh,
             double px, double pw, double ph) {
    RValue result;
    CallBuiltin(bf::room_set_view, self, other, result, Real(room), Real(view), Real(1), Real(0),
                Real(0), Real(vw), Real(vh), Real(px), Real(0), Real(pw), Real(ph), Real(0),
                Real(0), Real(0), Real(0), Real(kNoObject));
}

template <typename F>
void ForGameRooms(F each) {
    for (const auto& range : kGameRoomRanges)
        for (int32_t room = range[0]; room <= range[1]; ++room) each(room);
}

}  // namespace

RValue* vtl_Script_scr_resize_room_views(CInstance* self, CInstance* other, RValue* result,
                                         int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const double vw = Num(Arg(argc, args, 0)), vh = Num(Arg(argc, args, 1));
    const double pw = Num(Arg(argc, args, 2)), ph = Num(Arg(argc, args, 3));
    RValue ignored;
    frame.SetLine(1);
    CallBuiltin(bf::room_set_width, self, other, ignored, Real(kFirstRoom), Real(pw));
    CallBuiltin(bf::room_set_height, self, other, ignored, Real(kFirstRoom), Real(ph));
    for (int32_t room : kMenuRooms) {
        CallBuiltin(bf::room_set_width, self, other, ignored, Real(room), Real(vw));
        CallBuiltin(bf::room_set_height, self, other, ignored, Real(room), Real(vh));
    }
    frame.SetLine(2);
    if (Num(GlobalVar(uv::coop)) > 0.5) {
        ForGameRooms(
            [&](int32_t room) { SetView(self, other, room, 0, vw / 2, vh, 0, pw / 2, ph); });
        ForGameRooms(
            [&](int32_t room) { SetView(self, other, room, 1, vw / 2, vh, pw / 2, pw / 2, ph); });
    } else {
        frame.SetLine(3);
        ForGameRooms([&](int32_t room) { SetView(self, other, room, 0, vw, vh, 0, pw, ph); });
    }
    *result = Real(0);
    return result;
}
