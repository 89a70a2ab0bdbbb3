// The primitives the rooms' creation codes are made of. The codes themselves
// are generated from the room tables (assets/rooms/make_room_code.py) as
// short lists of these calls; a code that fits no family is written by hand
// in codes_<room>.cpp beside this file, from the same primitives.
//
// When they run: an instance's code right after its own create event, with
// the instance as self and other; the room's code after every instance code
// and after the destroyed instances have left, before any room start event.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"

class CInstance;

// Range boxes ---------------------------------------------------------------
enum class RoomEdge { Left, Right, Top, Bottom };
// range_x_left / _x_right / _y_top / _y_bottom = value.
void RoomBox_Set(CInstance* self, RoomEdge edge, double value);
// The edge from the instance's own position: x - n, x + n, y - n, y + n.
void RoomBox_Relative(CInstance* self, RoomEdge edge, double n);
// Room code: every zombie's four edges move by `by`, left, right, top,
// bottom in that order (boxes set by codes and whole-room boxes alike).
void RoomBox_ShiftZombies(CInstance* self, CInstance* other, double by);
// Room code: every enemy's box becomes x -/+ n by y -/+ n.
void RoomBox_RelativeEnemies(CInstance* self, CInstance* other, double n);

// Layout variants -----------------------------------------------------------
// The test forms over room_randomizer (r), with the values' epsilon e:
//   Equal a: r is a number and |r - a| <= e        NotEqual a: not Equal a
//   Clamp a b: clamp(r, a, b) equals r within e     NotClamp a b: unequal
//   Below t: r - t < -e     AtMost t: r - t <= e
//   Above t: r - t > e      AtLeast t: r - t >= -e
// A value that is not a number equals nothing: Equal and Clamp fail,
// NotEqual and NotClamp hold, and the threshold forms (which have no
// ordering to go by) fail, so such a value never walls off or removes by
// a threshold.
enum class RoomTest { Equal, NotEqual, Clamp, NotClamp, Below, AtMost, Above, AtLeast };
bool RoomLayout_TestValue(const RValue& r, RoomTest form, double a, double b);
// The test on the global room_randomizer.
bool RoomLayout_Test(RoomTest form, double a, double b);
// instance_destroy() on self. An instance already destroyed stays as it is.
void RoomLayout_Remove(CInstance* self, CInstance* other);
// instance_create(x, y, obj_block) at self's position (single precision),
// then the destroy; RemoveThenBlock destroys first and then places the block
// at the position the destroyed instance still holds.
void RoomLayout_BlockThenRemove(CInstance* self, CInstance* other);
void RoomLayout_RemoveThenBlock(CInstance* self, CInstance* other);

// Facing and others ---------------------------------------------------------
// direction through its setter (which wraps into [0, 360)).
void RoomFacing_Direction(CInstance* self, double degrees);
// direction_aim of a placed player.
void RoomFacing_Aim(CInstance* self, double degrees);
// turret of the placed HUD: the turrets unlocked at the start.
void RoomFacing_Turret(CInstance* self, double count);

// Menu buttons --------------------------------------------------------------
// scr_select_by_default on the button.
void RoomMenu_SelectByDefault(CInstance* self, CInstance* other);
// The settings screen's pair: the first without a touch screen (has_touch
// 0.5 or less), the second with one (above 0.5); exactly one of them holds.
void RoomMenu_SelectWithoutTouch(CInstance* self, CInstance* other);
void RoomMenu_SelectWithTouch(CInstance* self, CInstance* other);
// The game-over screen: no default after a failed mission (game_mode 0 and
// mission_complete, truncated, 0 or less); the default otherwise.
void RoomMenu_SelectUnlessMissionFailed(CInstance* self, CInstance* other);
void RoomMenu_SlotNumber(CInstance* self, double slot);
void RoomMenu_Letter(CInstance* self, const char* text);
void RoomMenu_NavUp(CInstance* self, double object);
void RoomMenu_NavDown(CInstance* self, double object);
void RoomMenu_IsSpace(CInstance* self, double flag);
void RoomMenu_IsBackspace(CInstance* self, double flag);
